/*
 * Reads a bulk copy's source and destination in step and works out, record by record, what the
 * copy leaves behind. If the destination takes records whole, the expected record is built as
 * bytes; otherwise columns are paired by name once and compared as text. Both ways share one set
 * of counters, which is given each record before it is asked where that record's blobs belong, and
 * is finished after the last one. Differences go straight into the caller's verdict, so those
 * found before an exception stay there.
 */
#include "shell/verify/bulk_comparison.h"

#include <algorithm>
#include <memory>

#include "shell/tables/printable.h"
#include "shell/tables/table_names.h"
#include "shell/verify/differences.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

class BulkComparison {
 public:
  BulkComparison(const plans::Step& step, const AdsConnection& from, const AdsConnection& to,
                 store::FileSystem& files, TableVerdict& verdict)
      : source_(store::Table::Open(store::PathFromUtf8(from.ConnectPath()), step.source->file,
                                   store::OpenMode::kShared, step.source->name, files)),
        destination_(store::Table::Open(store::PathFromUtf8(to.ConnectPath()), step.destination->file,
                                        store::OpenMode::kShared, step.destination->name, files)),
        columns_(destination_->columns()),
        whole_(destination_->TakesRecordsWhole(*source_)),
        verdict_(verdict),
        differences_(verdict) {}

  void Compare() {
    if (!whole_) MapColumnsByName();
    counters_.emplace(*destination_, true);
    std::uint64_t record = 0;
    source_->First();
    destination_->First();
    // Ends with the shorter table, so surplus records are counted but not compared. With 5 live
    // records in the source and 3 in the destination, the loop runs 3 times, the first unmatched
    // record is 4 and the difference counts 2.
    for (; !source_->Eof() && !destination_->Eof(); source_->Next(), destination_->Next()) {
      ++record;
      const std::span<const std::byte> held = destination_->RecordBytes();
      counters_->Record(record, held);
      if (whole_) {
        CompareWholeRecord(record, held);
      } else {
        CompareByName(record, held);
      }
    }
    verdict_.records = record;
    if (!source_->Eof() || !destination_->Eof()) {
      differences_.AddRecordCount(record + 1, source_->LiveRecordCount(), destination_->LiveRecordCount());
    }
    // Has to come last: counter entries enter the verdict without a key, so a column first added
    // after them would be matched to the wrong entry.
    differences_.AddCounters(counters_->Finish(source_->LiveRecordCount()));
  }

 private:
  // By destination column: the source column the store copies by name, or -1.
  void MapColumnsByName() {
    from_.assign(columns_.size(), -1);
    std::vector<bool> taken(source_->columns().size(), false);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const int j = source_->FindColumn(columns_[i].name);
      // An autoincrement column keeps -1 even when the source has its namesake, because its number
      // comes from the record's position; the namesake is then listed as untaken.
      if (j < 0 || columns_[i].type == store::AdtType::kAutoInc) continue;
      from_[i] = j;
      taken[static_cast<std::size_t>(j)] = true;
    }
    for (std::size_t j = 0; j < taken.size(); ++j) {
      if (!taken[j]) verdict_.untaken.push_back("source column " + std::to_string(j + 1) + " '" + source_->columns()[j].name + "'");
    }
  }

  std::string ColumnName(std::size_t i) const {
    return "destination column " + std::to_string(i + 1) + " '" + columns_[i].name + "'";
  }
  bool IsBlob(std::size_t i) const { return store::FamilyOf(columns_[i].type) == store::TypeFamily::kBlob; }

  // The record the store copies whole, with the blob pointers where the counters place the blobs.
  void CompareWholeRecord(std::uint64_t record, std::span<const std::byte> held) {
    destination_->WholeCopyOf(source_->RecordBytes(), static_cast<std::uint32_t>(record), expected_);
    // Blobs go before the byte test because their pointers in expected_ must be set first, and
    // because equal record bytes say nothing of the contents the pointers lead to.
    CompareWholeRecordBlobs(record, held);
    if (std::ranges::equal(expected_, held)) return;
    CompareWholeRecordBytes(record, held);
  }

  void CompareWholeRecordBlobs(std::uint64_t record, std::span<const std::byte> held) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!IsBlob(i)) continue;
      StoredValue(*source_, static_cast<int>(i), expectedText_);
      // Cuts the '=' that StoredValue puts before a value; a null and an empty blob both end with
      // size 0.
      if (!expectedText_.empty()) expectedText_.erase(0, 1);
      PlaceBlob(i, expectedText_, expected_);
      const auto pointer = held.subspan(columns_[i].offset, store::memo::kPointerSize);
      // A pointer that differs is left to CompareWholeRecordBytes, so the column is not counted
      // twice; contents are read only through a pointer the counters find readable.
      if (expectedText_.empty() || !std::equal(pointer.begin(), pointer.end(), expected_.begin() + columns_[i].offset) ||
          !counters_->Readable(PointerIn(held, columns_[i]))) {
        continue;
      }
      destination_->GetBlob(static_cast<int>(i), foundText_);
      if (foundText_ == expectedText_) continue;
      differences_.Add(static_cast<int>(i + 1), ColumnName(i), record, expectedText_, foundText_,
                       ByteRun("the blob's bytes", std::as_bytes(std::span(expectedText_)), std::as_bytes(std::span(foundText_))));
    }
  }

  void CompareWholeRecordBytes(std::uint64_t record, std::span<const std::byte> held) {
    const std::span<const std::byte> copy(expected_);
    differences_.AddPrefixIfDiffers(record, copy, held);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const store::ColumnInfo& c = columns_[i];
      const auto want = copy.subspan(c.offset, c.length), got = held.subspan(c.offset, c.length);
      if (std::ranges::equal(want, got)) continue;
      if (c.type == store::AdtType::kAutoInc) {
        // For record 7 the expected text is "=7", whatever number the source holds.
        expectedText_ = "=" + std::to_string(record);
      } else {
        StoredValue(*source_, static_cast<int>(i), expectedText_);
      }
      if (IsBlob(i)) {
        ReadBlob(i, foundText_);
      } else {
        StoredValue(*destination_, static_cast<int>(i), foundText_);
      }
      // Added whenever the bytes differ, even if both texts read alike; the byte run then shows
      // where.
      differences_.Add(static_cast<int>(i + 1), ColumnName(i), record, expectedText_, foundText_, ByteRun("stored bytes", want, got));
    }
  }

  // Two layouts that differ: every column as the store copies it by name, the autoincrement numbered anew.
  void CompareByName(std::uint64_t record, std::span<const std::byte> held) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].type == store::AdtType::kAutoInc) {
        expectedText_ = "=" + std::to_string(record);
      } else if (from_[i] < 0) {
        // No source column feeds this one, so null is expected: the empty text, which differs from
        // the lone "=" of an empty value.
        expectedText_.clear();
      } else {
        StoredValue(*source_, from_[i], expectedText_);
      }
      if (IsBlob(i)) {
        // The pointer too: the place the store gives the blob.
        std::array<std::byte, store::memo::kPointerSize> want{};
        // The size leaves out the '=' marker: "=abc" gives 3 and a lone "=" gives 0. Null is
        // handled apart, as size() - 1 would wrap on an empty text.
        counters_->Place(expectedText_.empty() ? 0 : static_cast<std::uint32_t>(expectedText_.size() - 1)).EncodeTo(want);
        const auto got = held.subspan(columns_[i].offset, want.size());
        if (!std::ranges::equal(want, got)) {
          ReadBlob(i, foundText_);
          differences_.Add(static_cast<int>(i + 1), ColumnName(i), record, expectedText_, foundText_, ByteRun("stored bytes", want, got));
          continue;
        }
        ReadBlob(i, foundText_);
      } else {
        StoredValue(*destination_, static_cast<int>(i), foundText_);
      }
      if (expectedText_ == foundText_) continue;
      differences_.Add(static_cast<int>(i + 1), ColumnName(i), record, expectedText_, foundText_);
    }
  }

  // The blob the store copies into column `i` is stored where the counters place it.
  void PlaceBlob(std::size_t i, const std::string& content, std::span<std::byte> record) {
    const store::memo::BlobPointer p = counters_->Place(static_cast<std::uint32_t>(content.size()));
    p.EncodeTo(record.subspan(columns_[i].offset));
  }

  void ReadBlob(std::size_t i, std::string& out) {
    out.clear();
    if (!counters_->Readable(PointerIn(destination_->RecordBytes(), columns_[i]))) {
      // Without a leading '=' this cannot equal an expected text from StoredValue, which is empty
      // or starts with one.
      out = "(outside the memo file)";
      return;
    }
    StoredValue(*destination_, static_cast<int>(i), out);
  }

  const std::unique_ptr<store::Table> source_;
  const std::unique_ptr<store::Table> destination_;
  // Refers into destination_, so it must be declared after it; whole_ likewise needs both tables
  // open.
  const std::vector<store::ColumnInfo>& columns_;  // the destination's
  const bool whole_;                               // the store copies the records whole
  TableVerdict& verdict_;
  Differences differences_;
  std::optional<StoredCounters> counters_;
  std::vector<int> from_;            // by destination column: the source column copied by name, or -1
  std::vector<std::byte> expected_;  // the record as the store copies it whole
  std::string expectedText_, foundText_;
};

}  // namespace

void CompareBulkCopy(const plans::Step& step, const AdsConnection& from, const AdsConnection& to,
                     store::FileSystem& files, TableVerdict& verdict) {
  BulkComparison(step, from, to, files, verdict).Compare();
}

}  // namespace shell
