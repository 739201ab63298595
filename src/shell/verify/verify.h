#pragma once
// The proof after a run: whether the 6.xx tables hold what a conversion of `from` makes of the old ones.
//
// It changes nothing: old tables are opened shared for reading, as the run does, and the 6.xx tables shared
// and read-only too, released when it ends. It walks every step of the plan as the run would, keeping only
// counts and the first few examples per column, so memory stays flat whatever the tables hold:
//   record copy          the same number of records in the same order, and every record byte for byte as
//                        the run stores it: the run's own record transfer (record_transfer.h) builds each
//                        record, unstored, beside the stored one (the record prefix a writer gives, the
//                        autoincrement numbered from 1 as the records were appended, each blob's pointer
//                        where the store puts it); blobs byte for byte;
//   bulk copy            every record byte for byte (record prefix and blob pointers included) and its
//                        blobs, or, where the two layouts differ, every column as the store copies it by name;
//   single-record update the first record as the run's assignments leave it; what the rest held before the
//                        run cannot be known afterwards, so the report names the columns set.
// Every table's headers as well (verify_counters.h): the record count, the next autoincrement number, the
// memo file's next free block and length, and no two records' blobs in the same blocks.
// A field that differs is named with its value as text and its bytes from the first that differs; a
// counter with both values and what the 6.xx application would do with it.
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
  std::uint64_t record = 0;  // in natural order, from 1; 0 for a counter of a header
  std::string expected;      // as read (not yet made printable)
  std::string found;
  std::string bytes;         // where the field's stored bytes differ, from the first differing byte
};

// The records of one column that do not hold what the run makes of the old table.
struct ColumnDifferences {
  std::string column;  // "destination column 7 'NAME'", "the record count", "the header's record count"
  std::uint64_t count = 0;
  std::vector<VerifyExample> examples;  // the first kVerifyExamples
  std::string consequence;  // a counter: what the 6.xx application would do with what was found
};

struct CutTexts {
  std::string column;  // "destination column 7 'NAME'"
  std::uint64_t count = 0;
};

struct TableVerdict {
  std::string step;       // "BOLH.ADT -> BOLH.ADT", as table_names.h names it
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
// A record copy's records are built as the run builds them, with its byte moves; `byteMoves` false builds
// them by the text rules alone, the reference the moves answer to (for tests): the reports are the same.
VerifyReport VerifyFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                           store::FileSystem& files, bool byteMoves = true);

}  // namespace shell
