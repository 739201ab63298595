#pragma once
// The proof after a run: whether the 6.xx tables hold what a conversion of `from` makes of the old ones.
//
// It changes nothing: old tables are opened shared for reading, as the run does, and the 6.xx tables shared
// and read-only too, released when it ends. It walks every step of the plan as the run would, through the
// run's own evaluation of an assignment (evaluation.h), keeping only counts and the first few examples per
// column, so memory stays flat whatever the tables hold:
//   record copy          the same number of records in the same order; every destination column of every
//                        record reads as the assignment gives it (a source value through the text rules, a
//                        constant, no value where nothing is assigned, an autoincrement column numbered
//                        from 1 as the records were appended), blobs byte for byte;
//   bulk copy            every record byte for byte (record prefix included) and its blobs, or, where the
//                        two layouts differ, every column as the store copies it by name;
//   single-record update the first record's assigned columns only: what the rest held before the run cannot
//                        be known afterwards, so the report names the columns checked.
// Also reported, as what a run leaves behind by design: texts cut to fit their column and old columns no
// 6.xx column takes.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "store/table.h"

namespace shell {

inline constexpr std::size_t kVerifyExamples = 3;

struct VerifyExample {
  std::uint64_t record = 0;  // in natural order, from 1
  std::string expected;      // as read (not yet made printable)
  std::string found;
};

// The records of one column that do not hold what the run makes of the old table.
struct ColumnDifferences {
  std::string column;  // "destination column 7 'NAME'", or "the record count"
  std::uint64_t count = 0;
  std::vector<VerifyExample> examples;  // the first kVerifyExamples
};

struct CutTexts {
  std::string column;  // "destination column 7 'NAME'"
  std::uint64_t count = 0;
};

struct TableVerdict {
  std::string step;       // "FromBOLH -> ToBOLH"
  std::string component;  // the destination, "ToBOLH"
  std::string file;       // "BOLH.ADT"
  plans::StepKind kind = plans::StepKind::kRecordCopy;
  std::optional<std::string> unverified;  // why the table could not be compared
  std::uint64_t records = 0;              // records compared
  std::vector<ColumnDifferences> differences;
  std::vector<std::string> checkedColumns;  // single-record update: the column names compared
  std::vector<CutTexts> cut;
  std::vector<std::string> untaken;  // old columns no 6.xx column takes: "source column 5 'NAME'"

  std::uint64_t Differences() const;
};

struct VerifyReport {
  std::vector<std::string> stops;  // what kept the whole comparison from starting (a folder missing)
  std::vector<TableVerdict> tables;

  std::uint64_t Differences() const;
  std::size_t Unverified() const;  // tables (and stops) that could not be compared
  bool Verified() const { return Differences() == 0 && Unverified() == 0; }
};

// Never throws for what it finds in the folders: every failure becomes part of the report.
// A column the run fills by a byte move is first compared as bytes (what the move stores against what the
// field holds) and read as text only where they differ; `byteMoves` false reads every column as text, the
// reference the byte comparison answers to (for tests).
VerifyReport VerifyFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                           store::FileSystem& files, bool byteMoves = true);

// The report for a person, ending in one line to act on: "every table verified", "N differences" or
// "N tables could not be verified". Everything taken from a file is made printable.
void PrintVerifyReport(const VerifyReport& report, std::FILE* out);

}  // namespace shell
