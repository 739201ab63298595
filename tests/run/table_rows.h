#pragma once
// Small tables for tests: create a table file for a layout, fill it with rows, read it back as rows.
//
// A row is one line of text, the columns' values separated by '|' in column order, "NULL" for a column
// without a value:   "ABC|12|2.5|2020-02-29|True|NULL"
// Values are written by column type: text and blob as given, whole numbers and floating numbers in decimal,
// dates as yyyy-mm-dd, logicals as True/False. AutoInc columns are numbered by the store, whatever the row
// says for them; reading gives their number.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/layout.h"
#include "store/table.h"
#include "tools/layout_tables.h"

namespace runtest {

inline constexpr std::string_view kNull = "NULL";

inline std::vector<std::string_view> SplitRow(std::string_view row) {
  std::vector<std::string_view> values;
  for (std::size_t start = 0;;) {
    const std::size_t bar = row.find('|', start);
    values.push_back(row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return values;
    start = bar + 1;
  }
}

template <typename T>
T ParseNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("test row holds a bad number: " + std::string(text));
  }
  return value;
}

// Appends rows to an existing table.
inline void AppendRows(const std::filesystem::path& file, const std::vector<std::string>& rows) {
  auto table = store::Table::Open(file.parent_path(), file.filename().string(), store::OpenMode::kExclusive,
                                  "test", store::FileSystem::System());
  const auto& columns = table->columns();
  for (const std::string& row : rows) {
    const auto values = SplitRow(row);
    if (values.size() != columns.size()) throw std::invalid_argument("test row has the wrong width: " + row);
    table->StartNew();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int col = static_cast<int>(i);
      const std::string_view v = values[i];
      if (v == kNull) continue;
      switch (store::FamilyOf(columns[i].type)) {
        case store::TypeFamily::kText: table->SetText(col, v); break;
        case store::TypeFamily::kBlob: table->SetBlob(col, v); break;
        case store::TypeFamily::kWhole:
          if (columns[i].type != store::AdtType::kAutoInc) table->SetInteger(col, ParseNumber<std::int64_t>(v));
          break;
        case store::TypeFamily::kFloating: table->SetDouble(col, ParseNumber<double>(v)); break;
        case store::TypeFamily::kDate: {
          int y = 0, m = 0, d = 0;
          if (std::sscanf(std::string(v).c_str(), "%d-%d-%d", &y, &m, &d) != 3) {
            throw std::invalid_argument("test row holds a bad date: " + std::string(v));
          }
          table->SetDate(col, store::JulianDay(y, m, d));
          break;
        }
        case store::TypeFamily::kLogical: table->SetLogical(col, v == "True"); break;
        default: throw std::invalid_argument("test rows do not write this column type");
      }
    }
    table->Post();
  }
}

// Creates `file` with the layout's columns and the given rows.
inline void CreateTable(const std::filesystem::path& file, layouts::Layout layout,
                        const std::vector<std::string>& rows = {}) {
  tools::CreateTable(file, layout);
  if (!rows.empty()) AppendRows(file, rows);
}

// Every live record of `file`, in natural order, in the row notation above.
inline std::vector<std::string> ReadRows(const std::filesystem::path& file) {
  auto table =
      store::Table::Open(file.parent_path(), file.filename().string(), store::OpenMode::kShared, "test", store::FileSystem::System());
  const auto& columns = table->columns();
  std::vector<std::string> rows;
  for (table->First(); !table->Eof(); table->Next()) {
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int col = static_cast<int>(i);
      if (i > 0) row += '|';
      const store::TypeFamily family = store::FamilyOf(columns[i].type);
      if (family != store::TypeFamily::kBlob && table->IsNull(col)) {
        row += kNull;
        continue;
      }
      switch (family) {
        case store::TypeFamily::kText: row += table->GetText(col); break;
        case store::TypeFamily::kBlob: {
          // An empty blob and one without a value are the same thing.
          std::string content;
          if (!table->IsNull(col)) table->GetBlob(col, content);
          row += content.empty() ? std::string(kNull) : content;
          break;
        }
        case store::TypeFamily::kWhole: row += std::to_string(table->GetInteger(col)); break;
        case store::TypeFamily::kFloating: {
          char buffer[64];
          const auto result = std::to_chars(buffer, buffer + sizeof buffer, table->GetDouble(col));
          row.append(buffer, result.ptr);
          break;
        }
        case store::TypeFamily::kDate: {
          int y = 0, m = 0, d = 0;
          store::CivilFromJulianDay(table->GetDate(col), y, m, d);
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
          row += buffer;
          break;
        }
        case store::TypeFamily::kLogical: row += table->GetLogical(col) ? "True" : "False"; break;
        default: row += '?'; break;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace runtest
