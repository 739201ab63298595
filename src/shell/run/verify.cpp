/*
 * Checks a converted folder against its source by working out again what each step of the plan
 * should have stored and comparing that with what the destination holds. VerifyFolders hands a
 * report to a Verifier, which takes the steps in plan order and gives each a verdict. Bulk copies
 * are compared through the store's own tables, the other steps through the assignments and text
 * rules. Both ways walk the two tables side by side by position, so record 7 is compared with
 * record 7. A step that throws is marked unverified and the next one still runs.
 */
#include "shell/run/verify.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "shell/run/ads.h"
#include "shell/run/assignments.h"
#include "shell/run/evaluation.h"
#include "shell/run/printable.h"
#include "shell/run/record_transfer.h"
#include "shell/run/run_detail.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// Puts the kind of failure before the store's message for the three kinds a user can act on; other
// kinds give the message alone.
std::string Why(const store::StoreError& e) {
  switch (e.kind()) {
    case store::StoreError::Kind::kNotFound: return "missing: " + std::string(e.what());
    case store::StoreError::Kind::kInUse: return "held by another program: " + std::string(e.what());
    case store::StoreError::Kind::kDamaged: return "damaged: " + std::string(e.what());
    default: return e.what();
  }
}

// Differences of one table, by column in the order they were first met.
class Differences {
 public:
  explicit Differences(TableVerdict& verdict) : verdict_(verdict) {}

  // `key` tells the columns apart within the table (a column number; 0 for the record count).
  void Add(int key, const std::string& label, std::uint64_t record, std::string_view expected, std::string_view found) {
    // keys_ and verdict_.differences grow together, so a key's position in one is its position in
    // the other. Reordering the verdict's list is therefore allowed only after the last Add.
    auto at = std::find(keys_.begin(), keys_.end(), key);
    if (at == keys_.end()) {
      keys_.push_back(key);
      verdict_.differences.push_back({label, 0, {}});
      at = keys_.end() - 1;
    }
    ColumnDifferences& d = verdict_.differences[static_cast<std::size_t>(at - keys_.begin())];
    ++d.count;
    // The count goes on after the examples are full: a column that differs in 5000 records reports
    // 5000 but holds at most kVerifyExamples of them.
    if (d.examples.size() < kVerifyExamples) d.examples.push_back({record, std::string(expected), std::string(found)});
  }

 private:
  TableVerdict& verdict_;
  std::vector<int> keys_;
};

// Holds the two connections and the working buffers for one pass over the plan. Results go
// straight into the caller's report, so the verdicts already pushed survive an exception that
// leaves Run.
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
    // Both folders are listed before either is connected, so two wrong paths give two stops in one
    // go.
    for (const auto& [path, option] : {std::pair{&from, "source"}, std::pair{&to, "destination"}}) {
      try {
        files_.ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(std::string(option) + " folder " + Printable(*path) +
                                (e.kind() == store::StoreError::Kind::kNotFound ? ": no such folder"
                                                                                 : ": " + std::string(e.what())));
      }
    }
    // With a folder unreadable no table is tried: the report then holds stops and no verdicts.
    if (!report_.stops.empty()) return;
    from_.SetConnectPath(from);
    to_.SetConnectPath(to);
    from_.Connect();
    to_.Connect();
    for (const plans::Step& step : plan_.steps) {
      TableVerdict verdict;
      verdict.step = std::string(step.source->name) + " -> " + std::string(step.destination->name);
      verdict.component = step.destination->name;
      verdict.file = step.destination->file;
      verdict.kind = step.kind;
      try {
        // A bulk copy is judged by stored bytes or values, since it has no assignments to
        // evaluate.
        if (step.kind == plans::StepKind::kBulkCopy) {
          VerifyBulk(step, verdict);
        } else {
          VerifyByAssignments(step, verdict);
        }
      } catch (const store::StoreError& e) {
        verdict.unverified = Why(e);
      } catch (const std::exception& e) {
        verdict.unverified = e.what();
      }
      // Pushed whether or not the step threw. An unverified table may still carry the differences
      // found before the failure.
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
    // Every index below, in byColumn, cut, constants and route, is a position in this list, so it
    // must not change until the step is done.
    ExpandAssignments(step.assignments, assignments_);
    // By destination column number - 1: the assignment that gives it, or -1.
    std::vector<int> byColumn(static_cast<std::size_t>(destination.ColumnCount()), -1);
    // Column numbers start at 1 and these slots at 0: source column 5 is marked in taken[4].
    std::vector<bool> taken(static_cast<std::size_t>(source.ColumnCount()), false);
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const Assignment& a = assignments_[i];
      // Must come before byColumn is written, as the column number is about to be used as an
      // index.
      if (destination.FindBinding(a.destination) == nullptr) destination.RequireColumn(a.destination);  // throws
      if (a.kind == plans::AssignRun::kSource) {
        source.RequireColumn(a.source);
        taken[static_cast<std::size_t>(a.source - 1)] = true;
      }
      // When two assignments name one destination column, the later one stands, as the last value
      // given.
      byColumn[static_cast<std::size_t>(a.destination - 1)] = static_cast<int>(i);
    }
    // Source columns that are bound but read by no assignment are reported as untaken; this is a
    // note on the plan and counts as no difference.
    for (int n = 1; n <= source.ColumnCount(); ++n) {
      if (source.FindBinding(n) != nullptr && !taken[static_cast<std::size_t>(n - 1)]) {
        verdict.untaken.push_back("source column " + ColumnLabel(source, n));
      }
    }
    Differences differences(verdict);
    // Records whose value was cut to fit, by assignment. A cut value that matches is no
    // difference, so it is counted apart.
    std::vector<std::uint64_t> cut(assignments_.size(), 0);
    std::string expected, found, name;

    // One record of each side, column by column; `all` also compares the columns nothing is assigned to.
    // What an assignment gives one record's column; `all` also numbers autoincrement columns.
    auto evaluate = [&](std::size_t index, std::uint64_t record, bool all, std::string& out, bool& cutHere) {
      cutHere = false;
      const Evaluation e = Evaluate(assignments_[index], source, destination, value_);
      if (e.outcome == Evaluation::kRefused) {
        // The refusal becomes the expected text, so a value the rules refuse shows up as a
        // difference with its reason.
        out = "(refused: " + e.refusal + ")";
        return true;
      }
      e.ReadBack(out);
      if (e.value.kind == FieldValue::kIgnored) {
        // False tells the caller that there is nothing to compare in this column.
        if (!all) return false;  // an edited record keeps its number
        out = std::to_string(record);
      }
      cutHere = e.cut;
      return true;
    };
    // A constant gives every record the same: worked out once.
    struct Constant {
      std::string text;
      bool cut = false;
    };
    std::vector<std::optional<Constant>> constants(assignments_.size());
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      const plans::AssignRun::Kind kind = assignments_[i].kind;
      Constant c;
      // Text and logical constants do not depend on the record, so evaluating them before the
      // tables are positioned is sound. A constant that was cut keeps its flag and is counted for
      // each record compared.
      if ((kind == plans::AssignRun::kText || kind == plans::AssignRun::kLogical) && evaluate(i, 1, true, c.text, c.cut)) {
        constants[i] = std::move(c);
      }
    }

    // Where the run moves bytes (record_transfer.h), they store what the text rules store, so a field that
    // holds the bytes the move would store reads as the text rules give it: only the rest, and a field whose
    // bytes differ or whose value the move refuses, take the text rules here, and so the reports' examples
    // are theirs.
    enum Route : std::uint8_t { kTextRules, kMoved, kMovedCut, kTextRulesThisRecord };
    // kTextRules and kMoved are settled for the whole step. kMovedCut and kTextRulesThisRecord
    // hold for one record and are put back to kMoved when the column is reached.
    std::vector<Route> route(assignments_.size(), kTextRules);
    std::optional<store::FieldMoves> moves;
    // Only record copies are compared by bytes. Without a plan of moves, every column stays with
    // the text rules.
    if (byteMoves_ && step.kind == plans::StepKind::kRecordCopy) {
      const std::vector<Bypass::Kind> kinds = PlanMoves(assignments_, source, destination, moves);
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == Bypass::kMove) route[i] = kMoved;
      }
    }
    std::vector<int> differTags, refusedTags, cutTags;

    auto compare = [&](std::uint64_t record, bool all) {
      if (moves) {
        moves->Compare(differTags, refusedTags, cutTags);
        for (const int tag : differTags) route[static_cast<std::size_t>(tag)] = kTextRulesThisRecord;
        for (const int tag : refusedTags) route[static_cast<std::size_t>(tag)] = kTextRulesThisRecord;
        // Runs after the differing and refused tags, and changes only a plain kMoved. If
        // assignment 3 is both cut and different, it stays with the text rules, whose own cut flag
        // counts it, so the cut is counted once and not twice.
        for (const int tag : cutTags) {
          Route& r = route[static_cast<std::size_t>(tag)];
          if (r == kMoved) r = kMovedCut;
        }
      }
      for (int n = 1; n <= destination.ColumnCount(); ++n) {
        const AdsTable::Binding* b = destination.FindBinding(n);
        if (b == nullptr) continue;
        const int index = byColumn[static_cast<std::size_t>(n - 1)];
        // In an edited record a column without an assignment keeps whatever it held before, so
        // there is no expected value for it.
        if (index < 0 && !all) continue;
        if (index >= 0 && route[static_cast<std::size_t>(index)] != kTextRules) {
          // Reads this record's route and resets it in one step; without the reset, one differing
          // record would send the column through the text rules for the rest of the table.
          const Route r = std::exchange(route[static_cast<std::size_t>(index)], kMoved);
          if (r == kMovedCut) ++cut[static_cast<std::size_t>(index)];
          // The bytes matched, so the column is done for this record. Only a differing or refused
          // field goes on to be evaluated.
          if (r != kTextRulesThisRecord) continue;
        }
        bool cutHere = false;
        const std::string* want = &expected;
        if (index < 0) {
          // A column nothing is assigned to should read as empty in a new record.
          expected.clear();
          // The store numbers an autoincrement column as it appends the records, after the emptying.
          if (!b->write) expected = std::to_string(record);
        } else if (const std::optional<Constant>& c = constants[static_cast<std::size_t>(index)]) {
          want = &c->text;
          cutHere = c->cut;
        } else if (!evaluate(static_cast<std::size_t>(index), record, all, expected, cutHere)) {
          continue;
        }
        // cutHere stays false for a column without an assignment, so the index is never -1 here.
        if (cutHere) ++cut[static_cast<std::size_t>(index)];
        destination.ReadText(n, found);
        // Both sides are compared as texts read back from a field, which is why the expected value
        // also goes through ReadBack.
        if (*want != found) {
          name = "destination column " + ColumnLabel(destination, n);
          differences.Add(n, name, record, *want, found);
        }
      }
    };

    // Only the first record of each side counts for this kind of step; further records are not
    // looked at.
    if (step.kind == plans::StepKind::kSingleRecordUpdate) {
      source.First();  // an empty source reads as empty texts, as in the run
      destination.First();
      for (const Assignment& a : assignments_) {
        const AdsTable::Binding* b = destination.FindBinding(a.destination);
        if (b->write) verdict.checkedColumns.emplace_back(b->column->name);
      }
      // The update needs a record to edit. With none there, the record count is reported and no
      // column is compared.
      if (destination.Eof()) {
        name = "the record count";
        differences.Add(0, name, 1, "1 record", "0 records");
      } else {
        compare(1, false);
        verdict.records = 1;
      }
    } else {
      std::uint64_t record = 0;
      source.First();
      destination.First();
      // Ends when either side runs out; what is left on the longer side is dealt with below.
      for (; !source.Eof() && !destination.Eof(); source.Next(), destination.Next()) compare(++record, true);
      verdict.records = record;
      if (!source.Eof() || !destination.Eof()) {
        const std::uint64_t expectedCount = source.RecordCount(), foundCount = destination.RecordCount();
        name = "the record count";
        // The first record one side has and the other has not.
        differences.Add(0, name, record + 1, std::to_string(expectedCount) + " records",
                        std::to_string(foundCount) + " records");
        // Add counted this as one; the count is replaced by the number of records missing or left
        // over. With 10 in the source and 8 in the destination, the loop ends at 8, the example
        // names record 9 and the count becomes 2.
        verdict.differences.back().count = expectedCount > foundCount ? expectedCount - foundCount : foundCount - expectedCount;
        // Puts the record count, just added at the end, before the column differences. Nothing may
        // be added through `differences` after this, since its keys no longer line up.
        std::rotate(verdict.differences.begin(), verdict.differences.end() - 1, verdict.differences.end());
      }
    }
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      if (cut[i] != 0) verdict.cut.push_back({ToLabel(assignments_[i], destination), cut[i]});
    }
  }

  // The store's own reading of a column, for comparing columns copied by name between two layouts.
  static void StoredValue(const store::Table& t, int col, std::string& out) {
    out.clear();
    // Null gives an empty text and any other value starts with '=', so a null and an empty text
    // field compare as different: "" against "=".
    if (t.IsNull(col)) return;
    out.push_back('=');
    switch (store::FamilyOf(t.columns()[static_cast<std::size_t>(col)].type)) {
      case store::TypeFamily::kText: out.append(t.GetText(col)); return;
      case store::TypeFamily::kWhole: out.append(std::to_string(t.GetInteger(col))); return;
      case store::TypeFamily::kFloating: {
        char text[40];
        // Seventeen significant digits tell any two different doubles apart, so rounding in the
        // text cannot hide a difference.
        std::snprintf(text, sizeof text, "%.17g", t.GetDouble(col));
        out.append(text);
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

  // Repeats the store's choice between its two ways of bulk copying: whole records when the
  // layouts allow it, otherwise column by column, matched by name. The expected value has to be
  // built the same way, or sound copies would be reported as different.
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
        // An autoincrement column takes nothing from the source, even when the names match. Its
        // source column is then listed as untaken, unless another destination column takes it.
        if (j < 0 || columns[i].type == store::AdtType::kAutoInc) continue;
        from[i] = j;
        taken[static_cast<std::size_t>(j)] = true;
      }
      for (std::size_t j = 0; j < taken.size(); ++j) {
        if (!taken[j]) verdict.untaken.push_back("source column " + std::to_string(j + 1) + " '" + source->columns()[j].name + "'");
      }
    }
    Differences differences(verdict);
    std::string name, expected, found;
    std::vector<std::byte> copy;
    auto columnName = [&](std::size_t i) {
      return "destination column " + std::to_string(i + 1) + " '" + columns[i].name + "'";
    };
    // Takes name, expected and found from the enclosing variables, so all three must be set before
    // the call.
    auto differ = [&](int key, std::uint64_t record) {
      differences.Add(key, name, record, expected, found);
    };
    std::uint64_t record = 0;
    source->First();
    destination->First();
    for (; !source->Eof() && !destination->Eof(); source->Next(), destination->Next()) {
      ++record;
      if (whole) {
        // Builds the record as the store would write it at this number, so what the store changes
        // in a whole copy is already in the expected bytes.
        destination->WholeCopyOf(source->RecordBytes(), static_cast<std::uint32_t>(record), copy);
        const std::span<const std::byte> held = destination->RecordBytes();
        // The record's prefix and each column's bytes; a blob by its content, not its place in the memo file.
        if (!std::equal(copy.begin(), copy.begin() + 5, held.begin())) {
          name = "the record prefix";
          expected = HexOf(std::span(copy).first(5));
          found = HexOf(held.first(5));
          // Key -1 keeps the prefix apart from the record count at 0 and the columns from 1 up.
          differ(-1, record);
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const store::ColumnInfo& c = columns[i];
          const bool blob = store::FamilyOf(c.type) == store::TypeFamily::kBlob;
          if (blob) {
            StoredValue(*source, static_cast<int>(i), expected);
            StoredValue(*destination, static_cast<int>(i), found);
          } else if (!std::equal(copy.begin() + c.offset, copy.begin() + c.offset + c.length, held.begin() + c.offset)) {
            expected = HexOf(std::span(copy).subspan(c.offset, c.length));
            found = HexOf(held.subspan(c.offset, c.length));
          } else {
            continue;
          }
          // Reached with equal texts when two blobs hold the same content.
          if (expected == found) continue;
          name = columnName(i);
          differ(static_cast<int>(i + 1), record);
        }
      } else {
        for (std::size_t i = 0; i < columns.size(); ++i) {
          if (columns[i].type == store::AdtType::kAutoInc) {
            // The store numbers records as it appends them, so record 7 should hold 7. The '='
            // matches the mark StoredValue puts before a value.
            expected = "=" + std::to_string(record);
          } else if (from[i] < 0) {
            // With no source column of that name the field should be null, which StoredValue gives
            // as an empty text.
            expected.clear();
          } else {
            StoredValue(*source, from[i], expected);
          }
          StoredValue(*destination, static_cast<int>(i), found);
          if (expected == found) continue;
          name = columnName(i);
          differ(static_cast<int>(i + 1), record);
        }
      }
    }
    verdict.records = record;
    // One side has records left. As above, the example names the first unmatched record, and the
    // count is set to the gap between the two live counts before the entry moves to the front.
    if (!source->Eof() || !destination->Eof()) {
      const std::uint64_t expectedCount = source->LiveRecordCount(), foundCount = destination->LiveRecordCount();
      name = "the record count";
      expected = std::to_string(expectedCount) + " records";
      found = std::to_string(foundCount) + " records";
      differ(0, record + 1);
      verdict.differences.back().count =
          expectedCount > foundCount ? expectedCount - foundCount : foundCount - expectedCount;
      std::rotate(verdict.differences.begin(), verdict.differences.end() - 1, verdict.differences.end());
    }
  }

  // Two digits a byte, high half first, with a space between bytes: 0x00 0x1a gives "00 1a".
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
  // Refilled for each step compared by assignments; bulk steps leave it alone.
  std::vector<Assignment> assignments_;
  // Working text for Evaluate, shared by all columns and overwritten by the next evaluation.
  std::string value_;
};

}  // namespace

std::uint64_t TableVerdict::Differences() const {
  std::uint64_t count = 0;
  // Adds the counts and not the number of examples, so differences beyond the examples kept are
  // included.
  for (const ColumnDifferences& d : differences) count += d.count;
  return count;
}

std::uint64_t VerifyReport::Differences() const {
  std::uint64_t count = 0;
  for (const TableVerdict& t : tables) count += t.Differences();
  return count;
}

std::size_t VerifyReport::Unverified() const {
  // One unreadable folder counts as one, however many tables it kept from being compared. A report
  // with no differences proves a match only when this is zero as well.
  return stops.size() + static_cast<std::size_t>(std::count_if(tables.begin(), tables.end(),
                                                                [](const TableVerdict& t) { return t.unverified.has_value(); }));
}

// Gives a report in every ordinary failure: an exception that leaves Run becomes a stop, added
// after the verdicts already reached.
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
