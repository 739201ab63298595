#include "shell/tables/table_names.h"

namespace shell {

std::string StepTables(std::string_view sourceFile, std::string_view destinationFile) {
  return std::string(sourceFile) + " -> " + std::string(destinationFile);
}

std::string StepTables(const plans::Step& step) { return StepTables(step.source->file, step.destination->file); }

std::string TableInFolder(const plans::TableComponent& table) {
  return std::string(table.file) + (table.side == plans::Side::kSource ? " (old folder)" : " (6.xx folder)");
}

}  // namespace shell
