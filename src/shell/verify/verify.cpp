#include "shell/verify/verify.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "shell/tables/ads.h"
#include "shell/values/assignments.h"
#include "shell/values/evaluation.h"
#include "shell/tables/printable.h"
#include "shell/values/record_transfer.h"
#include "shell/tables/table_names.h"
#include "shell/verify/verify_counters.h"
#include "store/memo_format.h"
#include "store/table_format.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

constexpr std::size_t kPrefix = store::format::kRecordPrefixSize;

// The table by its file and folder, as the check and the run name it; the store's text says the rest.
std::string Why(const plans::Plan& plan, const store::StoreError& e) {
  const plans::TableComponent* table = ComponentOf(plan, e.what());
  if (table == nullptr) return std::string(FailureWords(e.kind())) + ": " + e.what();
  switch (e.kind()) {
    case store::StoreError::Kind::kInUse:
    case store::StoreError::Kind::kDamaged:
      return TableInFolder(*table) + ": " + std::string(FailureWords(e.kind())) + " (" + WithoutComponent(plan, e.what()) + ")";
    default: return ByFile(plan, e.what());
  }
}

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
void StoredValue(const store::Table& t, int col, std::string& out) {
  out.clear();
  if (t.IsNull(col)) return;
  out.push_back('=');
  switch (store::FamilyOf(t.columns()[static_cast<std::size_t>(col)].type)) {
    case store::TypeFamily::kText: out.append(t.GetText(col)); return;
    case store::TypeFamily::kWhole: out.append(std::to_string(t.GetInteger(col))); return;
    case store::TypeFamily::kFloating: {
      // The shortest text that reads back as the same double: every bit shows.
      char text[40];
      const auto end = std::to_chars(text, text + sizeof text, t.GetDouble(col)).ptr;
      out.append(text, end);
      return;
    }
    case store::TypeFamily::kDate: FormatDate(t.GetDate(col), out); return;
    case store::TypeFamily::kLogical: FormatLogical(t.GetLogical(col), out); return;
    case store::TypeFamily::kTime: out.append(std::to_string(t.GetTime(col))); return;
    case store::TypeFamily::kTimeStamp:
      FormatDate(t.GetDate(col), out);
      out.append(" " + std::to_string(t.GetTime(col)));
      return;
    case store::TypeFamily::kBlob: {
      std::string blob;
      t.GetBlob(col, blob);
      out.append(blob);
      return;
    }
    case store::TypeFamily::kUnknown: return;
  }
}

store::memo::BlobPointer PointerIn(std::span<const std::byte> record, const store::ColumnInfo& c) {
  store::memo::BlobPointer p;
  p.DecodeFrom(record.subspan(c.offset, store::memo::kPointerSize));
  return p;
}

std::string HexOf(std::span<const std::byte> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::byte b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(digits[static_cast<unsigned>(b) >> 4]);
    text.push_back(digits[static_cast<unsigned>(b) & 15]);
  }
  return text;
}

// "stored bytes differ from byte 12 of 40: expected ... 41 42 [20 20 ...] ..., found ... 41 42 [00 00 ...]
// ...": the bytes from two before the first that differs to eight from it, that one first in the brackets.
std::string ByteRun(std::string_view what, std::span<const std::byte> expected, std::span<const std::byte> found) {
  const std::size_t common = std::min(expected.size(), found.size());
  const std::size_t first = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common), found.begin()).first -
      expected.begin());
  const std::size_t from = first > 2 ? first - 2 : 0;
  auto side = [&](std::span<const std::byte> bytes) {
    const std::size_t to = std::min(bytes.size(), first + 8);
    std::string text = from > 0 ? "... " : "";
    text += HexOf(bytes.subspan(from, first - from));
    if (first > from) text += ' ';
    text += "[" + HexOf(bytes.subspan(first, to - first)) + "]";
    if (to < bytes.size()) text += " ...";
    return text;
  };
  std::string run = std::string(what) + " differ from byte " + std::to_string(first) + " of " + std::to_string(expected.size());
  if (found.size() != expected.size()) run += " (found " + std::to_string(found.size()) + ")";
  return run + ": expected " + side(expected) + ", found " + side(found);
}

// A destination read like a source: shared and read-only, so nothing changes.
plans::TableComponent ReadOnly(const plans::TableComponent& c) {
  plans::TableComponent copy = c;
  copy.side = plans::Side::kSource;
  return copy;
}

// A step the run does by assignments (a record copy or a single-record update) set beside the table it
// leaves: each record built by the run's own rules into the record buffer, never stored, and compared with
// the stored one byte for byte; a column is read as text only to name a difference.
class AssignmentsComparison {
 public:
  AssignmentsComparison(const plans::Step& step, AdsConnection& from, AdsConnection& to, bool byteMoves,
                        TableVerdict& verdict)
      : step_(step),
        destinationComponent_(ReadOnly(*step.destination)),
        source_(*step.source, from),
        destination_(destinationComponent_, to),
        copy_(step.kind == plans::StepKind::kRecordCopy),
        byteMoves_(byteMoves),
        verdict_(verdict),
        differences_(verdict) {}

  void Compare() {
    OpenTables();
    ExpandAssignments(step_.assignments, assignments_);
    MapAssignments();
    NoteUntakenColumns();
    cut_.assign(assignments_.size(), 0);
    counters_.emplace(*stored_, copy_);
    FindBlobColumns();
    if (step_.kind == plans::StepKind::kSingleRecordUpdate) {
      CompareUpdatedRecord();
    } else {
      CompareCopiedRecords();
    }
    NoteCutTexts();
    differences_.AddCounters(counters_->Finish(copy_ ? source_.RecordCount() : 0));
  }

 private:
  void OpenTables() {
    source_.Open();
    destination_.Open();
    stored_ = &destination_.Stored();
  }

  // By destination column: the assignment that gives it. Every column an assignment names must be there.
  void MapAssignments() {
    byColumn_.assign(static_cast<std::size_t>(destination_.ColumnCount()), -1);
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const Assignment& a = assignments_[i];
      if (destination_.FindBinding(a.destination) == nullptr) destination_.RequireColumn(a.destination);  // throws
      if (a.kind == plans::AssignRun::kSource) source_.RequireColumn(a.source);
      byColumn_[static_cast<std::size_t>(a.destination - 1)] = static_cast<int>(i);
    }
  }

  void NoteUntakenColumns() {
    std::vector<bool> taken(static_cast<std::size_t>(source_.ColumnCount()), false);
    for (const Assignment& a : assignments_) {
      if (a.kind == plans::AssignRun::kSource) taken[static_cast<std::size_t>(a.source - 1)] = true;
    }
    for (int n = 1; n <= source_.ColumnCount(); ++n) {
      if (source_.FindBinding(n) != nullptr && !taken[static_cast<std::size_t>(n - 1)]) {
        verdict_.untaken.push_back("source column " + ColumnLabel(source_, n));
      }
    }
  }

  const store::ColumnInfo& StoredColumn(int n) const { return stored_->columns()[static_cast<std::size_t>(n - 1)]; }
  bool IsBlob(int n) const { return store::FamilyOf(StoredColumn(n).type) == store::TypeFamily::kBlob; }

  void FindBlobColumns() {
    for (int n = 1; n <= destination_.ColumnCount(); ++n) {
      if (IsBlob(n)) blobColumns_.push_back(n);
    }
  }

  // The single-record update: the first record edited as it stands, the same assignments over a copy of it.
  void CompareUpdatedRecord() {
    source_.First();  // an empty source reads as empty texts, as in the run
    destination_.First();
    NameCheckedColumns();
    if (destination_.Eof()) {
      differences_.Add(0, "the record count", 1, "1 record", "0 records");
    } else {
      CompareFirstRecordEdited();
      verdict_.records = 1;
    }
    CountStoredRecords();
  }

  void NameCheckedColumns() {
    for (const Assignment& a : assignments_) {
      const AdsTable::Binding* b = destination_.FindBinding(a.destination);
      if (b->write) verdict_.checkedColumns.emplace_back(b->column->name);
    }
  }

  void CompareFirstRecordEdited() {
    const std::span<const std::byte> held = stored_->RecordBytes();
    expected_.assign(held.begin(), held.end());
    std::size_t cuts = 0;
    const bool built = Build(
        [&] {
          destination_.Append();
          std::ranges::copy(expected_, stored_->RecordBufferBytes().begin());
          for (const Assignment& a : assignments_) AssignByTextRules(a, source_, destination_, value_);
          return static_cast<std::size_t>(destination_.CutsInRecord());
        },
        1, cuts);
    if (!built) return;
    const std::span<const std::byte> buffer = stored_->RecordBufferBytes();
    expected_.assign(buffer.begin(), buffer.end());
    destination_.Cancel();
    CompareBlobsWhereStored();
    CompareRecord(1);
    if (cuts != 0) CountCuts();
  }

  // A blob set anew lands where the memo file has room: its place is the counters' to prove.
  void CompareBlobsWhereStored() {
    for (const int n : blobColumns_) {
      const store::ColumnInfo& c = StoredColumn(n);
      const std::span<const std::byte> now = stored_->RecordBytes().subspan(c.offset, c.length);
      std::ranges::copy(now, expected_.begin() + c.offset);
      if (byColumn_[static_cast<std::size_t>(n - 1)] >= 0) {
        ExpectedAsText(n, 1, expectedText_);
        CompareBlob(n, 1, expectedText_);
      }
    }
  }

  void CountStoredRecords() {
    std::uint64_t record = 0;
    for (destination_.First(); !destination_.Eof(); destination_.Next()) counters_->Record(++record, stored_->RecordBytes());
  }

  // The record copy: every record built by the run's own transfer beside the one stored in its place.
  void CompareCopiedRecords() {
    RecordTransfer transfer(assignments_, source_, destination_, byteMoves_);
    std::uint64_t record = 0;
    source_.First();
    destination_.First();
    for (; !source_.Eof() && !destination_.Eof(); source_.Next(), destination_.Next()) {
      CompareCopiedRecord(transfer, ++record);
    }
    verdict_.records = record;
    if (!source_.Eof() || !destination_.Eof()) {
      differences_.AddRecordCount(record + 1, source_.RecordCount(), destination_.RecordCount());
    }
  }

  void CompareCopiedRecord(RecordTransfer& transfer, std::uint64_t record) {
    std::size_t cuts = 0;
    const bool built = Build(
        [&] {
          const std::size_t n = transfer.BuildRecord();
          stored_->WholeCopyOf(stored_->RecordBufferBytes(), static_cast<std::uint32_t>(record), expected_);
          destination_.Cancel();
          return n;
        },
        record, cuts);
    counters_->Record(record, stored_->RecordBytes());
    PlaceCopiedBlobs(record, built);
    if (!built) return;
    CompareRecord(record);
    if (cuts != 0) CountCuts();
  }

  // Each blob the run stores takes the next place in the emptied memo file, even in a record that could not
  // be built; where the record was built, its pointer goes into the expected record and its content is
  // compared.
  void PlaceCopiedBlobs(std::uint64_t record, bool built) {
    for (const int n : blobColumns_) {
      const int index = byColumn_[static_cast<std::size_t>(n - 1)];
      std::uint32_t length = 0;
      if (index >= 0) {
        const Evaluation e = Evaluate(assignments_[static_cast<std::size_t>(index)], source_, destination_, value_);
        if (e.outcome == Evaluation::kStores && e.value.kind == FieldValue::kBlob) {
          length = static_cast<std::uint32_t>(e.value.text.size());
          expectedText_.assign(e.value.text);
        }
      }
      const store::memo::BlobPointer p = counters_->Place(length);
      if (!built) continue;
      p.EncodeTo(std::span(expected_).subspan(StoredColumn(n).offset));
      if (length != 0) CompareBlob(n, record, expectedText_);
    }
  }

  // Builds the record; false (the record buffer dropped) when a value is refused.
  template <typename Assign>
  bool Build(Assign&& assign, std::uint64_t record, std::size_t& cuts) {
    try {
      cuts = assign();
    } catch (const std::exception&) {
      destination_.Cancel();
      if (!ReportRefusals(record)) throw;
      return false;
    }
    return true;
  }

  // Where the run's rules refuse a value, the run stops: the stored record cannot be what it makes.
  bool ReportRefusals(std::uint64_t record) {
    bool any = false;
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const Evaluation e = Evaluate(assignments_[i], source_, destination_, value_);
      if (e.outcome != Evaluation::kRefused) continue;
      any = true;
      StoredAsText(assignments_[i].destination, foundText_);
      differences_.Add(assignments_[i].destination, ToLabel(assignments_[i], destination_), record,
                       "(refused: " + e.refusal + ")", foundText_);
    }
    return any;
  }

  // The record built by the run's rules (`expected_`) set beside the record stored, field by field.
  void CompareRecord(std::uint64_t record) {
    const std::span<const std::byte> held = stored_->RecordBytes();
    if (std::equal(expected_.begin(), expected_.end(), held.begin(), held.end())) return;
    const std::span<const std::byte> built(expected_);
    if (!std::equal(built.begin(), built.begin() + kPrefix, held.begin())) {
      differences_.Add(-1, "the record prefix", record, "", "", ByteRun("stored bytes", built.first(kPrefix), held.first(kPrefix)));
    }
    for (int n = 1; n <= destination_.ColumnCount(); ++n) {
      const store::ColumnInfo& c = StoredColumn(n);
      const auto want = built.subspan(c.offset, c.length), got = held.subspan(c.offset, c.length);
      if (std::equal(want.begin(), want.end(), got.begin())) continue;
      ExpectedAsText(n, record, expectedText_);
      StoredAsText(n, foundText_);
      differences_.Add(n, "destination column " + ColumnLabel(destination_, n), record, expectedText_, foundText_,
                       ByteRun("stored bytes", want, got));
    }
  }

  // A blob column: its content against what the run gives it, where the pointer is the one expected (one
  // that is not is a difference of the record's bytes, and what it points to tells nothing more).
  void CompareBlob(int n, std::uint64_t record, std::string_view want) {
    const store::ColumnInfo& c = StoredColumn(n);
    const std::span<const std::byte> held = stored_->RecordBytes().subspan(c.offset, store::memo::kPointerSize);
    if (want.empty() || !std::equal(held.begin(), held.end(), expected_.begin() + c.offset)) return;
    if (!counters_->Readable(PointerIn(stored_->RecordBytes(), c))) return;  // the counters tell
    stored_->GetBlob(n - 1, content_);
    if (content_ == want) return;
    differences_.Add(n, "destination column " + ColumnLabel(destination_, n), record, want, content_,
                     ByteRun("the blob's bytes", std::as_bytes(std::span(want)), std::as_bytes(std::span(content_))));
  }

  // What the run gives column `n` of the `record`-th record, as text.
  void ExpectedAsText(int n, std::uint64_t record, std::string& out) {
    out.clear();
    const AdsTable::Binding* b = destination_.FindBinding(n);
    const int index = byColumn_[static_cast<std::size_t>(n - 1)];
    if (b == nullptr) return;
    if (index >= 0) {
      const Evaluation e = Evaluate(assignments_[static_cast<std::size_t>(index)], source_, destination_, value_);
      if (e.outcome == Evaluation::kRefused) {
        out = "(refused: " + e.refusal + ")";
        return;
      }
      e.ReadBack(out);
      if (e.value.kind != FieldValue::kIgnored) return;
    } else if (b->write) {
      return;
    }
    // The store numbers an autoincrement column as it appends the records, after the emptying.
    out = copy_ ? std::to_string(record) : std::string();
  }

  void StoredAsText(int n, std::string& out) {
    out.clear();
    if (destination_.FindBinding(n) == nullptr) return;
    if (IsBlob(n) && !counters_->Readable(PointerIn(stored_->RecordBytes(), StoredColumn(n)))) {
      out = "(outside the memo file)";
      return;
    }
    destination_.ReadText(n, out);
  }

  void CountCuts() {
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const AdsTable::Binding* b = destination_.FindBinding(assignments_[i].destination);
      if (b == nullptr || b->parseAs != layouts::FieldType::ftString) continue;
      if (Evaluate(assignments_[i], source_, destination_, value_).cut) ++cut_[i];
    }
  }

  void NoteCutTexts() {
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      if (cut_[i] != 0) verdict_.cut.push_back({ToLabel(assignments_[i], destination_), cut_[i]});
    }
  }

  const plans::Step& step_;
  const plans::TableComponent destinationComponent_;
  AdsTable source_;
  AdsTable destination_;
  store::Table* stored_ = nullptr;  // the destination's table, once open
  const bool copy_;
  const bool byteMoves_;
  TableVerdict& verdict_;
  Differences differences_;
  std::optional<StoredCounters> counters_;
  std::vector<Assignment> assignments_;
  std::vector<int> byColumn_;           // by destination column number - 1: the assignment that gives it, or -1
  std::vector<std::uint64_t> cut_;      // by assignment: the records whose text it cut
  std::vector<int> blobColumns_;        // destination column numbers
  std::vector<std::byte> expected_;     // the record the run's rules store, beside the one stored
  std::string value_, expectedText_, foundText_, content_;
};

// A bulk copy set beside the table it leaves, record for record as the store copies it: every record byte
// for byte (record prefix and blob pointers included) and its blobs where the two layouts match, or, where
// they differ, every column as the store copies it by name.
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
    differences_.AddCounters(counters_->Finish(source_->LiveRecordCount()));
  }

 private:
  // By destination column: the source column the store copies by name, or -1.
  void MapColumnsByName() {
    from_.assign(columns_.size(), -1);
    std::vector<bool> taken(source_->columns().size(), false);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const int j = source_->FindColumn(columns_[i].name);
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
    CompareWholeRecordBlobs(record, held);
    if (std::ranges::equal(expected_, held)) return;
    CompareWholeRecordBytes(record, held);
  }

  void CompareWholeRecordBlobs(std::uint64_t record, std::span<const std::byte> held) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!IsBlob(i)) continue;
      StoredValue(*source_, static_cast<int>(i), expectedText_);
      if (!expectedText_.empty()) expectedText_.erase(0, 1);
      PlaceBlob(i, expectedText_, expected_);
      const auto pointer = held.subspan(columns_[i].offset, store::memo::kPointerSize);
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
    if (!std::equal(copy.begin(), copy.begin() + kPrefix, held.begin())) {
      differences_.Add(-1, "the record prefix", record, "", "", ByteRun("stored bytes", copy.first(kPrefix), held.first(kPrefix)));
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const store::ColumnInfo& c = columns_[i];
      const auto want = copy.subspan(c.offset, c.length), got = held.subspan(c.offset, c.length);
      if (std::ranges::equal(want, got)) continue;
      if (c.type == store::AdtType::kAutoInc) {
        expectedText_ = "=" + std::to_string(record);
      } else {
        StoredValue(*source_, static_cast<int>(i), expectedText_);
      }
      if (IsBlob(i)) {
        ReadBlob(i, foundText_);
      } else {
        StoredValue(*destination_, static_cast<int>(i), foundText_);
      }
      differences_.Add(static_cast<int>(i + 1), ColumnName(i), record, expectedText_, foundText_, ByteRun("stored bytes", want, got));
    }
  }

  // Two layouts that differ: every column as the store copies it by name, the autoincrement numbered anew.
  void CompareByName(std::uint64_t record, std::span<const std::byte> held) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].type == store::AdtType::kAutoInc) {
        expectedText_ = "=" + std::to_string(record);
      } else if (from_[i] < 0) {
        expectedText_.clear();
      } else {
        StoredValue(*source_, from_[i], expectedText_);
      }
      if (IsBlob(i)) {
        // The pointer too: the place the store gives the blob.
        std::array<std::byte, store::memo::kPointerSize> want{};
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
      out = "(outside the memo file)";
      return;
    }
    StoredValue(*destination_, static_cast<int>(i), out);
  }

  const std::unique_ptr<store::Table> source_;
  const std::unique_ptr<store::Table> destination_;
  const std::vector<store::ColumnInfo>& columns_;  // the destination's
  const bool whole_;                               // the store copies the records whole
  TableVerdict& verdict_;
  Differences differences_;
  std::optional<StoredCounters> counters_;
  std::vector<int> from_;            // by destination column: the source column copied by name, or -1
  std::vector<std::byte> expected_;  // the record as the store copies it whole
  std::string expectedText_, foundText_;
};

class Verifier {
 public:
  Verifier(const plans::Plan& plan, VerifyReport& report, store::FileSystem& files, bool byteMoves)
      : plan_(plan),
        report_(report),
        files_(files),
        byteMoves_(byteMoves),
        from_("AdsConnectionFrom", files),
        to_("AdsConnectionTo", files) {}

  void Run(const std::string& from, const std::string& to) {
    StopAtMissingFolders(from, to);
    if (!report_.stops.empty()) return;
    Connect(from, to);
    for (const plans::Step& step : plan_.steps) report_.tables.push_back(VerifyStep(step));
    from_.Disconnect();
    to_.Disconnect();
  }

 private:
  void StopAtMissingFolders(const std::string& from, const std::string& to) {
    for (const auto& [path, side] : {std::pair{&from, plans::Side::kSource}, std::pair{&to, plans::Side::kDestination}}) {
      try {
        files_.ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(FolderFailure(side, *path, e, files_));
      }
    }
  }

  void Connect(const std::string& from, const std::string& to) {
    from_.SetConnectPath(from);
    to_.SetConnectPath(to);
    from_.Connect();
    to_.Connect();
  }

  // One step's table compared; what keeps it from being compared is its verdict too.
  TableVerdict VerifyStep(const plans::Step& step) {
    TableVerdict verdict = VerdictFor(step);
    try {
      if (step.kind == plans::StepKind::kBulkCopy) {
        BulkComparison(step, from_, to_, files_, verdict).Compare();
      } else {
        AssignmentsComparison(step, from_, to_, byteMoves_, verdict).Compare();
      }
    } catch (const store::StoreError& e) {
      verdict.unverified = Why(plan_, e);
    } catch (const std::exception& e) {
      verdict.unverified = ByFile(plan_, e.what());
    }
    return verdict;
  }

  static TableVerdict VerdictFor(const plans::Step& step) {
    TableVerdict verdict;
    verdict.step = StepTables(step);
    verdict.component = step.destination->name;
    verdict.file = step.destination->file;
    verdict.kind = step.kind;
    return verdict;
  }

  const plans::Plan& plan_;
  VerifyReport& report_;
  store::FileSystem& files_;
  bool byteMoves_;
  AdsConnection from_;
  AdsConnection to_;
};

}  // namespace

std::uint64_t TableVerdict::Differences() const {
  std::uint64_t count = 0;
  for (const ColumnDifferences& d : differences) count += d.count;
  return count;
}

std::uint64_t VerifyReport::Differences() const {
  std::uint64_t count = 0;
  for (const TableVerdict& t : tables) count += t.Differences();
  return count;
}

std::size_t VerifyReport::Unverified() const {
  return stops.size() + static_cast<std::size_t>(std::count_if(tables.begin(), tables.end(),
                                                                [](const TableVerdict& t) { return t.unverified.has_value(); }));
}

VerifyReport VerifyFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                           store::FileSystem& files, bool byteMoves) {
  VerifyReport report;
  try {
    Verifier(plan, report, files, byteMoves).Run(from, to);
  } catch (const std::exception& e) {
    report.stops.push_back(std::string("the comparison could not go on: ") + e.what());
  }
  return report;
}

}  // namespace shell
