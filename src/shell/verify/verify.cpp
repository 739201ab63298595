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
    for (const auto& [path, side] : {std::pair{&from, plans::Side::kSource}, std::pair{&to, plans::Side::kDestination}}) {
      try {
        files_.ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(FolderFailure(side, *path, e, files_));
      }
    }
    if (!report_.stops.empty()) return;
    from_.SetConnectPath(from);
    to_.SetConnectPath(to);
    from_.Connect();
    to_.Connect();
    for (const plans::Step& step : plan_.steps) {
      TableVerdict verdict;
      verdict.step = StepTables(step);
      verdict.component = step.destination->name;
      verdict.file = step.destination->file;
      verdict.kind = step.kind;
      try {
        if (step.kind == plans::StepKind::kBulkCopy) {
          VerifyBulk(step, verdict);
        } else {
          VerifyByAssignments(step, verdict);
        }
      } catch (const store::StoreError& e) {
        verdict.unverified = Why(plan_, e);
      } catch (const std::exception& e) {
        verdict.unverified = ByFile(plan_, e.what());
      }
      report_.tables.push_back(std::move(verdict));
    }
    from_.Disconnect();
    to_.Disconnect();
  }

 private:
  // A destination read like a source: shared and read-only, so nothing changes.
  plans::TableComponent ReadOnly(const plans::TableComponent& c) {
    plans::TableComponent copy = c;
    copy.side = plans::Side::kSource;
    return copy;
  }

  void VerifyByAssignments(const plans::Step& step, TableVerdict& verdict) {
    const plans::TableComponent destinationComponent = ReadOnly(*step.destination);
    AdsTable source(*step.source, from_);
    AdsTable destination(destinationComponent, to_);
    source.Open();
    destination.Open();
    ExpandAssignments(step.assignments, assignments_);
    // By destination column number - 1: the assignment that gives it, or -1.
    std::vector<int> byColumn(static_cast<std::size_t>(destination.ColumnCount()), -1);
    std::vector<bool> taken(static_cast<std::size_t>(source.ColumnCount()), false);
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const Assignment& a = assignments_[i];
      if (destination.FindBinding(a.destination) == nullptr) destination.RequireColumn(a.destination);  // throws
      if (a.kind == plans::AssignRun::kSource) {
        source.RequireColumn(a.source);
        taken[static_cast<std::size_t>(a.source - 1)] = true;
      }
      byColumn[static_cast<std::size_t>(a.destination - 1)] = static_cast<int>(i);
    }
    for (int n = 1; n <= source.ColumnCount(); ++n) {
      if (source.FindBinding(n) != nullptr && !taken[static_cast<std::size_t>(n - 1)]) {
        verdict.untaken.push_back("source column " + ColumnLabel(source, n));
      }
    }
    Differences differences(verdict);
    std::vector<std::uint64_t> cut(assignments_.size(), 0);
    store::Table& stored = destination.Stored();
    const bool copy = step.kind == plans::StepKind::kRecordCopy;
    StoredCounters counters(stored, copy);
    std::vector<int> blobColumns;  // destination column numbers
    for (int n = 1; n <= destination.ColumnCount(); ++n) {
      if (store::FamilyOf(stored.columns()[static_cast<std::size_t>(n - 1)].type) == store::TypeFamily::kBlob) {
        blobColumns.push_back(n);
      }
    }
    std::string expectedText, foundText, content;

    // What the run gives column `n` of the `record`-th record, as text.
    auto expectedAsText = [&](int n, std::uint64_t record, std::string& out) {
      out.clear();
      const AdsTable::Binding* b = destination.FindBinding(n);
      const int index = byColumn[static_cast<std::size_t>(n - 1)];
      if (b == nullptr) return;
      if (index >= 0) {
        const Evaluation e = Evaluate(assignments_[static_cast<std::size_t>(index)], source, destination, value_);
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
      out = copy ? std::to_string(record) : std::string();
    };
    auto storedAsText = [&](int n, std::string& out) {
      out.clear();
      if (destination.FindBinding(n) == nullptr) return;
      if (store::FamilyOf(stored.columns()[static_cast<std::size_t>(n - 1)].type) == store::TypeFamily::kBlob &&
          !counters.Readable(PointerIn(stored.RecordBytes(), stored.columns()[static_cast<std::size_t>(n - 1)]))) {
        out = "(outside the memo file)";
        return;
      }
      destination.ReadText(n, out);
    };
    // The record built by the run's rules (`expected_`) set beside the record stored, field by field.
    auto compareRecord = [&](std::uint64_t record) {
      const std::span<const std::byte> held = stored.RecordBytes();
      if (std::equal(expected_.begin(), expected_.end(), held.begin(), held.end())) return;
      const std::span<const std::byte> built(expected_);
      if (!std::equal(built.begin(), built.begin() + kPrefix, held.begin())) {
        differences.Add(-1, "the record prefix", record, "", "", ByteRun("stored bytes", built.first(kPrefix), held.first(kPrefix)));
      }
      for (int n = 1; n <= destination.ColumnCount(); ++n) {
        const store::ColumnInfo& c = stored.columns()[static_cast<std::size_t>(n - 1)];
        const auto want = built.subspan(c.offset, c.length), got = held.subspan(c.offset, c.length);
        if (std::equal(want.begin(), want.end(), got.begin())) continue;
        expectedAsText(n, record, expectedText);
        storedAsText(n, foundText);
        differences.Add(n, "destination column " + ColumnLabel(destination, n), record, expectedText, foundText,
                        ByteRun("stored bytes", want, got));
      }
    };
    // A blob column: its content against what the run gives it, where the pointer is the one expected (one
    // that is not is a difference of the record's bytes, and what it points to tells nothing more).
    auto compareBlob = [&](int n, std::uint64_t record, std::string_view want) {
      const store::ColumnInfo& c = stored.columns()[static_cast<std::size_t>(n - 1)];
      const std::span<const std::byte> held = stored.RecordBytes().subspan(c.offset, store::memo::kPointerSize);
      if (want.empty() || !std::equal(held.begin(), held.end(), expected_.begin() + c.offset)) return;
      if (!counters.Readable(PointerIn(stored.RecordBytes(), c))) return;  // the counters tell
      stored.GetBlob(n - 1, content);
      if (content == want) return;
      differences.Add(n, "destination column " + ColumnLabel(destination, n), record, want, content,
                      ByteRun("the blob's bytes", std::as_bytes(std::span(want)), std::as_bytes(std::span(content))));
    };
    // Where the run's rules refuse a value, the run stops: the stored record cannot be what it makes.
    auto refusals = [&](std::uint64_t record) {
      bool any = false;
      for (std::size_t i = 0; i < assignments_.size(); ++i) {
        const Evaluation e = Evaluate(assignments_[i], source, destination, value_);
        if (e.outcome != Evaluation::kRefused) continue;
        any = true;
        storedAsText(assignments_[i].destination, foundText);
        differences.Add(assignments_[i].destination, ToLabel(assignments_[i], destination), record,
                        "(refused: " + e.refusal + ")", foundText);
      }
      return any;
    };
    auto countCuts = [&] {
      for (std::size_t i = 0; i < assignments_.size(); ++i) {
        const AdsTable::Binding* b = destination.FindBinding(assignments_[i].destination);
        if (b == nullptr || b->parseAs != layouts::FieldType::ftString) continue;
        if (Evaluate(assignments_[i], source, destination, value_).cut) ++cut[i];
      }
    };
    // Builds the record; false (the record buffer dropped) when a value is refused.
    auto build = [&](auto&& assign, std::uint64_t record, std::size_t& cuts) {
      try {
        cuts = assign();
      } catch (const std::exception&) {
        destination.Cancel();
        if (!refusals(record)) throw;
        return false;
      }
      return true;
    };

    if (step.kind == plans::StepKind::kSingleRecordUpdate) {
      source.First();  // an empty source reads as empty texts, as in the run
      destination.First();
      for (const Assignment& a : assignments_) {
        const AdsTable::Binding* b = destination.FindBinding(a.destination);
        if (b->write) verdict.checkedColumns.emplace_back(b->column->name);
      }
      if (destination.Eof()) {
        differences.Add(0, "the record count", 1, "1 record", "0 records");
      } else {
        // The run edits the record as it stands: the same assignments over a copy of it.
        const std::span<const std::byte> held = stored.RecordBytes();
        expected_.assign(held.begin(), held.end());
        std::size_t cuts = 0;
        const bool built = build(
            [&] {
              destination.Append();
              std::ranges::copy(expected_, stored.RecordBufferBytes().begin());
              for (const Assignment& a : assignments_) AssignByTextRules(a, source, destination, value_);
              return static_cast<std::size_t>(destination.CutsInRecord());
            },
            1, cuts);
        if (built) {
          const std::span<const std::byte> buffer = stored.RecordBufferBytes();
          expected_.assign(buffer.begin(), buffer.end());
          destination.Cancel();
          // A blob set anew lands where the memo file has room: its place is the counters' to prove.
          for (const int n : blobColumns) {
            const store::ColumnInfo& c = stored.columns()[static_cast<std::size_t>(n - 1)];
            const std::span<const std::byte> now = stored.RecordBytes().subspan(c.offset, c.length);
            std::ranges::copy(now, expected_.begin() + c.offset);
            if (byColumn[static_cast<std::size_t>(n - 1)] >= 0) {
              expectedAsText(n, 1, expectedText);
              compareBlob(n, 1, expectedText);
            }
          }
          compareRecord(1);
          if (cuts != 0) countCuts();
        }
        verdict.records = 1;
      }
      std::uint64_t record = 0;
      for (destination.First(); !destination.Eof(); destination.Next()) counters.Record(++record, stored.RecordBytes());
    } else {
      RecordTransfer transfer(assignments_, source, destination, byteMoves_);
      std::uint64_t record = 0;
      source.First();
      destination.First();
      for (; !source.Eof() && !destination.Eof(); source.Next(), destination.Next()) {
        ++record;
        std::size_t cuts = 0;
        const bool built = build(
            [&] {
              const std::size_t n = transfer.BuildRecord();
              stored.WholeCopyOf(stored.RecordBufferBytes(), static_cast<std::uint32_t>(record), expected_);
              destination.Cancel();
              return n;
            },
            record, cuts);
        counters.Record(record, stored.RecordBytes());
        for (const int n : blobColumns) {
          const int index = byColumn[static_cast<std::size_t>(n - 1)];
          std::uint32_t length = 0;
          if (index >= 0) {
            const Evaluation e = Evaluate(assignments_[static_cast<std::size_t>(index)], source, destination, value_);
            if (e.outcome == Evaluation::kStores && e.value.kind == FieldValue::kBlob) {
              length = static_cast<std::uint32_t>(e.value.text.size());
              expectedText.assign(e.value.text);
            }
          }
          const store::memo::BlobPointer p = counters.Place(length);
          if (!built) continue;
          p.EncodeTo(std::span(expected_).subspan(stored.columns()[static_cast<std::size_t>(n - 1)].offset));
          if (length != 0) compareBlob(n, record, expectedText);
        }
        if (!built) continue;
        compareRecord(record);
        if (cuts != 0) countCuts();
      }
      verdict.records = record;
      if (!source.Eof() || !destination.Eof()) {
        const std::uint64_t expectedCount = source.RecordCount(), foundCount = destination.RecordCount();
        // The first record one side has and the other has not.
        differences.Add(0, "the record count", record + 1, std::to_string(expectedCount) + " records",
                        std::to_string(foundCount) + " records");
        verdict.differences.back().count = expectedCount > foundCount ? expectedCount - foundCount : foundCount - expectedCount;
        std::rotate(verdict.differences.begin(), verdict.differences.end() - 1, verdict.differences.end());
      }
    }
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      if (cut[i] != 0) verdict.cut.push_back({ToLabel(assignments_[i], destination), cut[i]});
    }
    differences.AddCounters(counters.Finish(copy ? source.RecordCount() : 0));
  }

  // The store's own reading of a column, for comparing columns copied by name between two layouts.
  static void StoredValue(const store::Table& t, int col, std::string& out) {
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

  void VerifyBulk(const plans::Step& step, TableVerdict& verdict) {
    const auto source = store::Table::Open(store::PathFromUtf8(from_.ConnectPath()), step.source->file,
                                           store::OpenMode::kShared, step.source->name, files_);
    const auto destination = store::Table::Open(store::PathFromUtf8(to_.ConnectPath()), step.destination->file,
                                                store::OpenMode::kShared, step.destination->name, files_);
    const std::vector<store::ColumnInfo>& columns = destination->columns();
    const bool whole = destination->TakesRecordsWhole(*source);
    // By destination column: the source column the store copies by name, or -1.
    std::vector<int> from(columns.size(), -1);
    if (!whole) {
      std::vector<bool> taken(source->columns().size(), false);
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int j = source->FindColumn(columns[i].name);
        if (j < 0 || columns[i].type == store::AdtType::kAutoInc) continue;
        from[i] = j;
        taken[static_cast<std::size_t>(j)] = true;
      }
      for (std::size_t j = 0; j < taken.size(); ++j) {
        if (!taken[j]) verdict.untaken.push_back("source column " + std::to_string(j + 1) + " '" + source->columns()[j].name + "'");
      }
    }
    Differences differences(verdict);
    StoredCounters counters(*destination, true);
    std::string expected, found;
    auto columnName = [&](std::size_t i) {
      return "destination column " + std::to_string(i + 1) + " '" + columns[i].name + "'";
    };
    // The blob the store copies into column `i` is stored where the counters place it.
    auto placeBlob = [&](std::size_t i, const std::string& content, std::span<std::byte> record) {
      const store::memo::BlobPointer p = counters.Place(static_cast<std::uint32_t>(content.size()));
      p.EncodeTo(record.subspan(columns[i].offset));
    };
    auto readBlob = [&](std::size_t i, std::string& out) {
      out.clear();
      if (!counters.Readable(PointerIn(destination->RecordBytes(), columns[i]))) {
        out = "(outside the memo file)";
        return;
      }
      StoredValue(*destination, static_cast<int>(i), out);
    };
    std::uint64_t record = 0;
    source->First();
    destination->First();
    for (; !source->Eof() && !destination->Eof(); source->Next(), destination->Next()) {
      ++record;
      const std::span<const std::byte> held = destination->RecordBytes();
      counters.Record(record, held);
      if (whole) {
        destination->WholeCopyOf(source->RecordBytes(), static_cast<std::uint32_t>(record), expected_);
        for (std::size_t i = 0; i < columns.size(); ++i) {
          if (store::FamilyOf(columns[i].type) != store::TypeFamily::kBlob) continue;
          StoredValue(*source, static_cast<int>(i), expected);
          if (!expected.empty()) expected.erase(0, 1);
          placeBlob(i, expected, expected_);
          const auto pointer = held.subspan(columns[i].offset, store::memo::kPointerSize);
          if (expected.empty() || !std::equal(pointer.begin(), pointer.end(), expected_.begin() + columns[i].offset) ||
              !counters.Readable(PointerIn(held, columns[i]))) {
            continue;
          }
          destination->GetBlob(static_cast<int>(i), found);
          if (found == expected) continue;
          differences.Add(static_cast<int>(i + 1), columnName(i), record, expected, found,
                          ByteRun("the blob's bytes", std::as_bytes(std::span(expected)), std::as_bytes(std::span(found))));
        }
        if (std::ranges::equal(expected_, held)) continue;
        const std::span<const std::byte> copy(expected_);
        if (!std::equal(copy.begin(), copy.begin() + kPrefix, held.begin())) {
          differences.Add(-1, "the record prefix", record, "", "", ByteRun("stored bytes", copy.first(kPrefix), held.first(kPrefix)));
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const store::ColumnInfo& c = columns[i];
          const auto want = copy.subspan(c.offset, c.length), got = held.subspan(c.offset, c.length);
          if (std::ranges::equal(want, got)) continue;
          if (c.type == store::AdtType::kAutoInc) {
            expected = "=" + std::to_string(record);
          } else {
            StoredValue(*source, static_cast<int>(i), expected);
          }
          if (store::FamilyOf(c.type) == store::TypeFamily::kBlob) {
            readBlob(i, found);
          } else {
            StoredValue(*destination, static_cast<int>(i), found);
          }
          differences.Add(static_cast<int>(i + 1), columnName(i), record, expected, found, ByteRun("stored bytes", want, got));
        }
      } else {
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const bool blob = store::FamilyOf(columns[i].type) == store::TypeFamily::kBlob;
          if (columns[i].type == store::AdtType::kAutoInc) {
            expected = "=" + std::to_string(record);
          } else if (from[i] < 0) {
            expected.clear();
          } else {
            StoredValue(*source, from[i], expected);
          }
          if (blob) {
            // The pointer too: the place the store gives the blob.
            std::array<std::byte, store::memo::kPointerSize> want{};
            counters.Place(expected.empty() ? 0 : static_cast<std::uint32_t>(expected.size() - 1)).EncodeTo(want);
            const auto got = held.subspan(columns[i].offset, want.size());
            if (!std::ranges::equal(want, got)) {
              readBlob(i, found);
              differences.Add(static_cast<int>(i + 1), columnName(i), record, expected, found, ByteRun("stored bytes", want, got));
              continue;
            }
            readBlob(i, found);
          } else {
            StoredValue(*destination, static_cast<int>(i), found);
          }
          if (expected == found) continue;
          differences.Add(static_cast<int>(i + 1), columnName(i), record, expected, found);
        }
      }
    }
    verdict.records = record;
    if (!source->Eof() || !destination->Eof()) {
      const std::uint64_t expectedCount = source->LiveRecordCount(), foundCount = destination->LiveRecordCount();
      differences.Add(0, "the record count", record + 1, std::to_string(expectedCount) + " records",
                      std::to_string(foundCount) + " records");
      verdict.differences.back().count =
          expectedCount > foundCount ? expectedCount - foundCount : foundCount - expectedCount;
      std::rotate(verdict.differences.begin(), verdict.differences.end() - 1, verdict.differences.end());
    }
    differences.AddCounters(counters.Finish(source->LiveRecordCount()));
  }

  static store::memo::BlobPointer PointerIn(std::span<const std::byte> record, const store::ColumnInfo& c) {
    store::memo::BlobPointer p;
    p.DecodeFrom(record.subspan(c.offset, store::memo::kPointerSize));
    return p;
  }

  // "stored bytes differ from byte 12 of 40: expected ... 41 42 [20 20 ...] ..., found ... 41 42 [00 00 ...]
  // ...": the bytes from two before the first that differs to eight from it, that one first in the brackets.
  static std::string ByteRun(std::string_view what, std::span<const std::byte> expected, std::span<const std::byte> found) {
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

  static std::string HexOf(std::span<const std::byte> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::byte b : bytes) {
      if (!text.empty()) text.push_back(' ');
      text.push_back(digits[static_cast<unsigned>(b) >> 4]);
      text.push_back(digits[static_cast<unsigned>(b) & 15]);
    }
    return text;
  }

  const plans::Plan& plan_;
  VerifyReport& report_;
  store::FileSystem& files_;
  bool byteMoves_;
  AdsConnection from_;
  AdsConnection to_;
  std::vector<Assignment> assignments_;
  std::string value_;
  std::vector<std::byte> expected_;  // the record the run's rules store, beside the one stored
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
