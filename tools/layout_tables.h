#pragma once
// Creating table files from layouts: the bridge between the layout data (what a program expects a table
// to hold) and the store (what a file holds). Used by the tools that make sample folders and by tests.

#include <filesystem>
#include <vector>

#include "layouts/layout.h"
#include "store/table.h"

namespace tools {

// The store column type a layout type is written as. ftString is a Character column of the layout's
// size; ftBlob a Binary column (its memo file holds the content).
store::AdtType StoreType(layouts::FieldType type);

// One store column description per layout column, in layout order.
std::vector<store::ColumnSpec> ColumnSpecs(layouts::Layout layout);

// Creates `file` holding no records, with exactly the layout's columns. Fails (StoreError) when the
// file exists.
void CreateTable(const std::filesystem::path& file, layouts::Layout layout);

}  // namespace tools
