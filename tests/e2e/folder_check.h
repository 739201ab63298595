#pragma once
// Reading folders for the end-to-end checks: the folder snapshot, and every table's records as plain
// values read straight through the store (not through the programs' text rules, which are under test).

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/layout.h"
#include "folder_snapshot.h"
#include "plans/plan.h"
#include "store/table.h"

namespace e2e {

namespace fs = std::filesystem;

struct Value {
  enum Kind { kNull, kText, kWhole, kReal, kDate, kLogical, kBlob };
  Kind kind = kNull;
  std::string text;  // kText, kBlob
  std::int64_t whole = 0;
  double real = 0;
  std::int32_t date = 0;
  bool logical = false;

  static Value Text(std::string t) { return {kText, std::move(t)}; }
  static Value Whole(std::int64_t v) { return {kWhole, {}, v}; }
  static Value Real(double v) { return {kReal, {}, 0, v}; }
  static Value Logical(bool v) { return {kLogical, {}, 0, 0, 0, v}; }

  bool operator==(const Value&) const = default;
};
void PrintTo(const Value& v, std::ostream* os);
std::string Show(const Value& v);

// How to read a text column. The old releases' files may hold texts of blanks only, which the programs
// read as the empty text; a table the programs wrote must hold no value there instead.
enum class Reading { kLenient, kStrict };

struct TableRows {
  std::vector<store::ColumnInfo> columns;
  std::vector<std::vector<Value>> rows;  // natural order; one value per column
  int Find(std::string_view name) const;  // without regard to case; -1 when missing
};

TableRows ReadTable(const fs::path& dir, std::string_view file, Reading reading);

using testkit::ReadFolder;

// Puts `count` records with a value in every column (autoincrement columns aside) into every version 6.xx
// table of `dir`: what an installation in use holds before the conversion.
void FillWithOldRecords(const fs::path& dir, int count);

// Replaces a table of `dir` (and its memo file) by an empty one with the given layout.
void MakeEmpty(const fs::path& dir, std::string_view file, layouts::Layout layout);

bool SameName(std::string_view a, std::string_view b);

// A program's command line run in this process, as shell::RunCommandLine runs it, with what it printed.
struct Printed {
  int status;
  std::string out, err;
};
Printed CommandLine(const plans::Plan& plan, const std::vector<std::string>& args);

}  // namespace e2e
