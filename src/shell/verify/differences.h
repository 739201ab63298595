#pragma once
// What both comparisons of --verify share: the differences of one table as they are found, the bytes
// around the first that differs, the store's own reading of a column, and a destination opened only to read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/verify/verify.h"
#include "shell/verify/verify_counters.h"
#include "store/memo_format.h"
#include "store/table.h"
#include "store/table_format.h"

namespace shell {

// Differences of one table, by column in the order they were first met.
class Differences {
 public:
  explicit Differences(TableVerdict& verdict) : verdict_(verdict) {}

  // `key` tells the columns apart within the table (a column number; 0 for the record count).
  void Add(int key, const std::string& label, std::uint64_t record, std::string_view expected, std::string_view found,
           std::string bytes = {}) {
    auto at = std::find(keys_.begin(), keys_.end(), key);
    if (at == keys_.end()) {
      keys_.push_back(key);
      verdict_.differences.push_back({label, 0, {}, {}});
      at = keys_.end() - 1;
    }
    ColumnDifferences& d = verdict_.differences[static_cast<std::size_t>(at - keys_.begin())];
    ++d.count;
    if (d.examples.size() < kVerifyExamples) {
      d.examples.push_back({record, std::string(expected), std::string(found), std::move(bytes)});
    }
  }
  // The record prefix (before the first column) of the record `expected` against the one stored, a
  // difference of the table's own key when they differ.
  void AddPrefixIfDiffers(std::uint64_t record, std::span<const std::byte> expected, std::span<const std::byte> found);
  // The record counts of two tables that end apart, first among the differences; `firstUnmatched` is the
  // first record one side has and the other has not.
  void AddRecordCount(std::uint64_t firstUnmatched, std::uint64_t expectedCount, std::uint64_t foundCount) {
    Add(0, "the record count", firstUnmatched, std::to_string(expectedCount) + " records",
        std::to_string(foundCount) + " records");
    verdict_.differences.back().count = expectedCount > foundCount ? expectedCount - foundCount : foundCount - expectedCount;
    std::rotate(verdict_.differences.begin(), verdict_.differences.end() - 1, verdict_.differences.end());
    std::rotate(keys_.begin(), keys_.end() - 1, keys_.end());
  }
  // Counters of the headers, each its own entry after the columns.
  void AddCounters(const std::vector<CounterDifference>& counters) {
    for (const CounterDifference& c : counters) {
      verdict_.differences.push_back({c.what, 1, {{0, c.expected, c.found, {}}}, c.consequence});
    }
  }

 private:
  TableVerdict& verdict_;
  std::vector<int> keys_;
};


// The store's own reading of a column, for comparing columns copied by name between two layouts.
void StoredValue(const store::Table& t, int col, std::string& out);

store::memo::BlobPointer PointerIn(std::span<const std::byte> record, const store::ColumnInfo& c);

// "stored bytes differ from byte 12 of 40: expected ... 41 42 [20 20 ...] ..., found ... 41 42 [00 00 ...]
// ...": the bytes from two before the first that differs to eight from it, that one first in the brackets.
std::string ByteRun(std::string_view what, std::span<const std::byte> expected, std::span<const std::byte> found);

// A destination read like a source: shared and read-only, so nothing changes.
plans::TableComponent ReadOnly(const plans::TableComponent& c);

}  // namespace shell
