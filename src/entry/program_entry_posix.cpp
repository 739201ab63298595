#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "entry/program_entry.h"

namespace entry {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string Utf8FromSystemText(std::string_view bytes) { return std::string(bytes); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void PrepareConsole() {}

}  // namespace entry
