/*
 * Builds table labels from file names; the Step form hands its two tables, whose pointers must be
 * set, to the other.
 */
#include "shell/table_names.h"

namespace shell {

std::string StepTables(const plans::TableComponent& source, const plans::TableComponent& destination) {
  return std::string(source.file) + " -> " + std::string(destination.file);
}

std::string StepTables(const plans::Step& step) { return StepTables(*step.source, *step.destination); }

std::string TableInFolder(const plans::TableComponent& table) {
  // Any side other than kSource reads as the 6.xx folder.
  return std::string(table.file) + (table.side == plans::Side::kSource ? " (old folder)" : " (6.xx folder)");
}

}  // namespace shell
