/*
 * Turns a layout into an empty table file. CreateTable has ColumnSpecs build one description per
 * layout column, ColumnSpecs asks StoreType for the type of each, and the finished list goes to
 * the store in a single call. Nothing here keeps state between calls.
 */
#include "tools/layout_tables.h"

#include <string>

namespace tools {

store::AdtType StoreType(layouts::FieldType type) {
  using layouts::FieldType;
  using store::AdtType;
  switch (type) {
    case FieldType::ftString: return AdtType::kCharacter;
    case FieldType::ftInteger: return AdtType::kInteger;
    case FieldType::ftSmallint: return AdtType::kShortInt;
    case FieldType::ftAutoInc: return AdtType::kAutoInc;
    case FieldType::ftFloat: return AdtType::kDouble;
    case FieldType::ftCurrency: return AdtType::kCurDouble;
    case FieldType::ftDate: return AdtType::kDate;
    case FieldType::ftBoolean: return AdtType::kLogical;
    case FieldType::ftBlob: return AdtType::kBinary;
  }
  // Reached only by a value that matches no case. The switch has no default, so a compiler can
  // warn when a new enumerator is left out.
  return AdtType::kCharacter;
}

std::vector<store::ColumnSpec> ColumnSpecs(layouts::Layout layout) {
  std::vector<store::ColumnSpec> specs;
  specs.reserve(layout.size());
  for (const layouts::Column& c : layout) {
    store::ColumnSpec column{std::string(c.name), StoreType(c.type)};
    // Only text columns take their width from the layout; the other types have a fixed width.
    if (c.type == layouts::FieldType::ftString) column.length = static_cast<std::uint16_t>(c.size);
    specs.push_back(std::move(column));
  }
  return specs;
}

void CreateTable(const std::filesystem::path& file, layouts::Layout layout) {
  const std::vector<store::ColumnSpec> specs = ColumnSpecs(layout);
  store::Table::Create(file, specs, store::FileSystem::System());
}

}  // namespace tools
