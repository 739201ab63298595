/*
 * Builds the one-line answer about which sources a program came from; without a commit it stops
 * early, leaving out the date and modified mark.
 */
#include "shell/console/source_version.h"

namespace shell {

std::string VersionLine(std::string_view program, const SourceVersion& source) {
  std::string line = std::string(program) + " " + std::string(source.version) + ", commit ";
  if (source.commit.empty()) return line + "unknown (built outside a git checkout)";
  line += std::string(source.commit) + " of " + std::string(source.date);
  if (source.modified) line += ", with changes not yet committed";
  return line;
}

}  // namespace shell
