#include "shell/check.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "shell/ads.h"
#include "shell/assignments.h"
#include "shell/field_text.h"
#include "shell/printable.h"
#include "shell/record_transfer.h"
#include "shell/run_detail.h"
#include "shell/table_names.h"
#include "store/folder_lookup.h"
#include "store/store_error.h"
#include "store/utf8_path.h"
#include "store/table.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using layouts::FieldType;

std::string_view KindWords(store::StoreError::Kind kind) {
  switch (kind) {
    case store::StoreError::Kind::kNotFound: return "missing";
    case store::StoreError::Kind::kInUse: return "held by another program";
    case store::StoreError::Kind::kDamaged: return "damaged";
    case store::StoreError::Kind::kUnsupported: return "of a kind the program cannot read";
    case store::StoreError::Kind::kIO:
    case store::StoreError::Kind::kUsage: break;
  }
  return "cannot be opened";
}

// Bytes one record takes in the file: the record prefix and every field (offsets count the prefix).
// The size of a table's file and of its memo file beside it.
std::uint64_t FilesSize(const fs::path& table) {
  std::uint64_t size = 0;
  std::error_code ec;
  const std::uint64_t adt = fs::file_size(table, ec);
  if (!ec) size += adt;
  fs::path memo = table;
  memo.replace_extension(".ADM");
  try {
    for (const std::string& name : store::FindIgnoringCase(store::FileSystem::System(), table.parent_path(),
                                                           store::Utf8(memo.filename()))) {
      const std::uint64_t adm = fs::file_size(table.parent_path() / store::PathFromUtf8(name), ec);
      if (!ec) size += adm;
    }
  } catch (const std::exception&) {
  }
  return size;
}

std::uint64_t MemoSize(const fs::path& table) {
  std::error_code ec;
  const std::uint64_t adt = fs::file_size(table, ec);
  return FilesSize(table) - (ec ? 0 : adt);
}

class Checker {
 public:
  Checker(const plans::Plan& plan, CheckReport& report) : plan_(plan), report_(report) {}

  void Run(const std::string& from, const std::string& to) {
    for (AdsConnection* connection : {&from_, &to_}) {
      try {
        connection->SetConnectPath(connection == &from_ ? from : to);
        connection->Connect();
      } catch (const std::exception& e) {
        report_.stops.push_back((connection == &from_ ? "old folder: " : "6.xx folder: ") + std::string(e.what()));
      }
    }
    if (!from_.IsConnected() || !to_.IsConnected()) return;
    // A folder that is not there is one problem, not one per table.
    bool folders = true;
    for (const auto& [path, name] : {std::pair{&from, "old"}, std::pair{&to, "6.xx"}}) {
      // Asked through the store, which gives Windows a long path in the form it takes.
      try {
        store::FileSystem::System().ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(std::string(name) + " folder " + Printable(*path) +
                                (e.kind() == store::StoreError::Kind::kNotFound ? ": no such folder" : ": " + std::string(e.what())));
        folders = false;
      }
    }
    if (!folders) return;
    OpenEveryTable();
    for (const plans::Step& step : plan_.steps) {
      // A record the store cannot read (a damaged memo block, say) stops the run there, and this step here.
      record_ = 0;
      try {
        CheckStep(step);
      } catch (const std::exception& e) {
        KeepGroups();
        report_.stops.push_back("step " + stepName_ + ", source record " + std::to_string(record_) + ": " + e.what());
      }
    }
    FindIndexFiles();
    std::error_code ec;
    // The folder's name as UTF-8 text, not in the narrow code page. (The C++ library's free-space call
    // takes no long form: past 260 characters on Windows the space is reported as unknown.)
    const fs::space_info space = fs::space(store::PathFromUtf8(to), ec);
    if (!ec) report_.space.available = space.available;
    if (!report_.space.Enough()) {
      report_.stops.push_back("not enough free space in the destination folder");
    }
  }

 private:
  struct Slot {
    const plans::TableComponent* component;
    std::unique_ptr<AdsTable> table;
  };

  void OpenEveryTable() {
    for (const plans::Step& step : plan_.steps) {
      for (const plans::TableComponent* c : {step.source, step.destination}) {
        if (c == nullptr || Find(*c) != nullptr) continue;
        // A destination is read like a source: shared and read-only, so the check changes nothing.
        const plans::TableComponent* opened = c;
        if (c->side == plans::Side::kDestination) {
          readOnly_.push_back(*c);
          readOnly_.back().side = plans::Side::kSource;
          opened = &readOnly_.back();
        }
        AdsConnection& connection = c->side == plans::Side::kSource ? from_ : to_;
        auto table = std::make_unique<AdsTable>(*opened, connection);
        Open(*opened, *table, connection.ConnectPath(), *c);
        slots_.push_back({c, std::move(table)});
      }
    }
  }

  // `named`: the plan's component, which `c` may stand in for (a destination opened for reading).
  void Open(const plans::TableComponent& c, AdsTable& table, const std::string& folder,
            const plans::TableComponent& named) {
    TableProblem problem{std::string(c.name), TableInFolder(named), {}, {}};
    try {
      table.Open();
      return;
    } catch (const store::StoreError& e) {
      problem.what = KindWords(e.kind());
      problem.reasons.push_back(e.what());
    } catch (const std::exception& e) {
      // The file opened but its columns do not match: list every mismatch, not only the first.
      problem.what = "does not match its layout";
      try {
        const auto raw = store::Table::Open(store::PathFromUtf8(folder), c.file, store::OpenMode::kShared, c.name);
        problem.reasons = LayoutMismatches(c, *raw);
      } catch (const std::exception&) {
      }
      if (problem.reasons.empty()) problem.reasons.push_back(e.what());
    }
    report_.tables.push_back(std::move(problem));
  }

  AdsTable* Find(const plans::TableComponent& c) {
    for (Slot& slot : slots_) {
      if (slot.component == &c) return slot.table.get();
    }
    return nullptr;
  }

  void CheckStep(const plans::Step& step) {
    stepName_ = StepTables(step);
    AdsTable* source = Find(*step.source);
    AdsTable* destination = Find(*step.destination);
    if (source == nullptr || destination == nullptr || !source->Active() || !destination->Active()) return;
    std::error_code ec;
    if (fs::equivalent(source->FilePath(), destination->FilePath(), ec)) {
      report_.stops.push_back(std::string(source->Name()) + " and " + std::string(destination->Name()) +
                              " are one file, " + Printable(store::Utf8(source->FilePath())) +
                              ": the source and destination folders name the same tables");
      return;
    }
    const std::uint64_t recordLength = destination->RecordLength();
    switch (step.kind) {
      case plans::StepKind::kBulkCopy: {
        const std::uint64_t records = source->RecordCount();
        report_.space.written += records * recordLength + MemoSize(source->FilePath());
        report_.space.freed += FilesSize(destination->FilePath());
        return;
      }
      case plans::StepKind::kRecordCopy: {
        ExpandAssignments(step.assignments, assignments_);
        groups_.assign(assignments_.size(), Groups{});
        // An empty source never asks for a column, so only a source with records can fail that way.
        if (source->RecordCount() > 0 && !ColumnsExist(*source, *destination)) return;
        PrepareMoves(*source, *destination);
        for (source->First(); !source->Eof(); source->Next()) CheckRecord(*source, *destination, ++record_);
        KeepGroups();
        report_.space.written += record_ * recordLength;
        report_.space.freed += FilesSize(destination->FilePath());
        return;
      }
      case plans::StepKind::kSingleRecordUpdate:
        ExpandAssignments(step.assignments, assignments_);
        groups_.assign(assignments_.size(), Groups{});
        if (!ColumnsExist(*source, *destination)) return;
        NoMoves();
        // The source stands on its first record; an empty one reads as empty texts.
        source->First();
        CheckRecord(*source, *destination, record_ = 1);
        KeepGroups();
        if (destination->RecordCount() == 0) report_.space.written += recordLength;
        return;
    }
  }

  // The run fails at its first record (a single-record update: at once) when an assignment names a column
  // that no layout column holds.
  bool ColumnsExist(const AdsTable& source, const AdsTable& destination) {
    for (const Assignment& a : assignments_) {
      const bool sourceMissing = a.kind == plans::AssignRun::kSource && source.FindBinding(a.source) == nullptr;
      const bool destinationMissing = destination.FindBinding(a.destination) == nullptr;
      if (sourceMissing || destinationMissing) {
        const AdsTable& table = sourceMissing ? source : destination;
        report_.stops.push_back("step " + stepName_ + ": " + std::string(table.Name()) + ": column " +
                                std::to_string(sourceMissing ? a.source : a.destination) +
                                " is not part of the table's layout");
        return false;
      }
    }
    return true;
  }

  // Where the run moves bytes instead of taking the text rules (record_transfer.h), those bytes store the
  // value whole, so only what the moves themselves find needs the text rules here: a double or a date a
  // move refuses, which the run hands to the text rules, and a text a move cuts, for its example.
  void PrepareMoves(AdsTable& source, AdsTable& destination) {
    const std::vector<Bypass::Kind> kinds = PlanMoves(assignments_, source, destination, moves_);
    route_.assign(assignments_.size(), Route::kTextRules);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] != Bypass::kTextRules) route_[i] = kMoved;
    }
  }

  void NoMoves() {
    moves_.reset();
    route_.assign(assignments_.size(), Route::kTextRules);
  }

  void CheckRecord(const AdsTable& source, const AdsTable& destination, std::uint64_t record) {
    if (moves_) {
      moves_->Check(refusedTags_, cutTags_);
      for (const int tag : refusedTags_) route_[static_cast<std::size_t>(tag)] = kTextRulesThisRecord;
      for (const int tag : cutTags_) route_[static_cast<std::size_t>(tag)] = kTextRulesThisRecord;
    }
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
      if (route_[i] == kMoved) continue;
      if (route_[i] == kTextRulesThisRecord) route_[i] = kMoved;
      const Assignment& a = assignments_[i];
      std::string_view text;
      switch (a.kind) {
        case plans::AssignRun::kSource:
          source.ReadText(a.source, value_);
          text = value_;
          break;
        case plans::AssignRun::kText:
          // A constant gives the same answer for every record: ask once.
          if (record > 1) continue;
          text = a.text;
          break;
        case plans::AssignRun::kLogical:
          if (record > 1 || destination.FindBinding(a.destination)->column->type == FieldType::ftBoolean) continue;
          text = a.logical ? "True" : "False";
          break;
        case plans::AssignRun::kNotAssigned: continue;
      }
      const AdsTable::Binding& b = *destination.FindBinding(a.destination);
      if (b.column->type == FieldType::ftBlob) report_.space.written += text.size();
      try {
        if (destination.CheckText(a.destination, text)) Add(i, Cut, source, destination, record, text, {});
      } catch (const std::exception& e) {
        Add(i, Refused, source, destination, record, text, e.what());
      }
    }
  }

  enum Which { Refused, Cut };
  struct Groups {
    std::optional<ValueGroup> refused;
    std::optional<ValueGroup> cut;
  };

  // A step's groups go into the report in the order of its assignments.
  void KeepGroups() {
    for (Groups& g : groups_) {
      if (g.refused) report_.refused.push_back(std::move(*g.refused));
      if (g.cut) report_.cut.push_back(std::move(*g.cut));
    }
    groups_.clear();
  }

  void Add(std::size_t index, Which which, const AdsTable& source, const AdsTable& destination,
           std::uint64_t record, std::string_view text, std::string_view message) {
    const Assignment& a = assignments_[index];
    std::optional<ValueGroup>& at = which == Refused ? groups_[index].refused : groups_[index].cut;
    if (!at) {
      ValueGroup group;
      group.step = stepName_;
      group.from = a.kind == plans::AssignRun::kSource ? "source column " + ColumnLabel(source, a.source)
                                                       : "the constant '" + Printable(text) + "'";
      group.to = "destination column " + ColumnLabel(destination, a.destination);
      group.size = destination.FindBinding(a.destination)->size;
      at = std::move(group);
    }
    ValueGroup& group = *at;
    ++group.count;
    if (group.examples.size() < kCheckExamples) {
      group.examples.push_back({record, std::string(text), std::string(message)});
    }
  }

  // The run moves "<table>.ADI" aside, in any letter case, before a destination's records first change.
  void FindIndexFiles() {
    for (const plans::Step& step : plan_.steps) {
      AdsTable* table = Find(*step.destination);
      if (table == nullptr || !table->Active()) continue;
      fs::path index = table->FilePath();
      index.replace_extension(".ADI");
      try {
        for (const std::string& name :
             store::FindIgnoringCase(store::FileSystem::System(), index.parent_path(), store::Utf8(index.filename()))) {
          const std::string path = store::Utf8(index.parent_path() / store::PathFromUtf8(name));
          if (std::find(report_.indexFiles.begin(), report_.indexFiles.end(), path) == report_.indexFiles.end()) {
            report_.indexFiles.push_back(path);
          }
        }
      } catch (const std::exception&) {
      }
    }
  }

  const plans::Plan& plan_;
  CheckReport& report_;
  AdsConnection from_{"AdsConnectionFrom"};
  AdsConnection to_{"AdsConnectionTo"};
  std::deque<plans::TableComponent> readOnly_;  // destination components, turned to reading
  std::vector<Slot> slots_;
  std::vector<Assignment> assignments_;
  std::vector<Groups> groups_;  // by assignment of the current step
  // By assignment of the current step: whether it takes the text rules for the current record.
  enum Route : std::uint8_t { kTextRules, kMoved, kTextRulesThisRecord };  // the last: a move refused or cut
  std::vector<std::uint8_t> route_;
  std::optional<store::FieldMoves> moves_;  // the byte moves of the current step's bypassed assignments
  std::vector<int> refusedTags_, cutTags_;
  std::string stepName_;
  std::uint64_t record_ = 0;  // the source record being checked, from 1
  std::string value_;
};

}  // namespace

std::uint64_t CheckReport::Problems() const {
  std::uint64_t problems = stops.size();
  for (const TableProblem& t : tables) problems += std::max<std::size_t>(1, t.reasons.size());
  for (const ValueGroup& g : refused) problems += g.count;
  return problems;
}

CheckReport CheckFolders(const plans::Plan& plan, const std::string& from, const std::string& to) {
  CheckReport report;
  try {
    Checker(plan, report).Run(from, to);
  } catch (const std::exception& e) {
    report.stops.push_back(std::string("the check could not go on: ") + e.what());
  }
  return report;
}

}  // namespace shell
