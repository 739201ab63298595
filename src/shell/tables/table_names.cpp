#include "shell/tables/table_names.h"

#include "shell/tables/printable.h"

namespace shell {

std::string StepTables(std::string_view sourceFile, std::string_view destinationFile) {
  return std::string(sourceFile) + " -> " + std::string(destinationFile);
}

std::string StepTables(const plans::Step& step) { return StepTables(step.source->file, step.destination->file); }

std::string TableInFolder(const plans::TableComponent& table) {
  return std::string(table.file) + (table.side == plans::Side::kSource ? " (old folder)" : " (6.xx folder)");
}

std::string ColumnLabel(const AdsTable& table, int number) {
  std::string label = std::to_string(number);
  if (const AdsTable::Binding* b = table.FindBinding(number)) label += " '" + Printable(b->column->name) + "'";
  return label;
}

}  // namespace shell
