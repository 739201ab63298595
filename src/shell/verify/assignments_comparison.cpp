#include "shell/verify/assignments_comparison.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "shell/tables/printable.h"
#include "shell/tables/table_names.h"
#include "shell/values/assignments.h"
#include "shell/values/evaluation.h"
#include "shell/values/record_transfer.h"
#include "shell/verify/differences.h"

namespace shell {
namespace {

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
    differences_.AddPrefixIfDiffers(record, built, held);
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

}  // namespace

void CompareByAssignments(const plans::Step& step, AdsConnection& from, AdsConnection& to, bool byteMoves,
                          TableVerdict& verdict) {
  AssignmentsComparison(step, from, to, byteMoves, verdict).Compare();
}

}  // namespace shell
