#include "shell/check/check.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>

#include "shell/tables/ads.h"
#include "shell/values/assignments.h"
#include "shell/values/evaluation.h"
#include "shell/run/release_rule.h"
#include "shell/run/room.h"
#include "shell/run/run_files.h"
#include "shell/backup/run_copy.h"
#include "shell/tables/field_text.h"
#include "shell/tables/printable.h"
#include "shell/values/record_transfer.h"
#include "shell/run/run_detail.h"
#include "shell/tables/table_names.h"
#include "shell/size_text.h"
#include "store/disk_names.h"
#include "store/folder_lookup.h"
#include "store/store_error.h"
#include "store/utf8_path.h"
#include "store/table.h"

namespace shell {
namespace {

using layouts::FieldType;

class Checker {
 public:
  Checker(const plans::Plan& plan, CheckReport& report, store::FileSystem& files, const CheckOptions& options)
      : plan_(plan),
        report_(report),
        options_(options),
        files_(files),
        from_("AdsConnectionFrom", files_),
        to_("AdsConnectionTo", files_) {}

  // The check in the order the run meets things; a step that finds the folders unusable ends it, as every
  // later step would only repeat the one cause.
  void Run(const std::string& from, const std::string& to) {
    if (!ConnectBoth(from, to) || !FoldersReadable(from, to)) return;
    report_.space.available = files_.FreeSpace(store::PathFromUtf8(to));
    NoteCopyFolders(to);
    if (FoldersWrongWayRound() || FolderWithoutTables(from, to)) return;
    const ReleaseVerdict release = ReleaseOf(plan_, ColumnsIn(from_, files_));
    if (OtherReleaseAlone(release)) return;
    NoteOtherRelease(release);
    OpenEveryTable();
    EveryTableAlikeInOneLine(to);
    CheckEveryStep();
    FindIndexFiles();
    CheckCopyFolder(to);
    WorkOutRoom(from, to);
  }

 private:
  bool ConnectBoth(const std::string& from, const std::string& to) {
    for (AdsConnection* connection : {&from_, &to_}) {
      try {
        connection->SetConnectPath(connection == &from_ ? from : to);
        connection->Connect();
      } catch (const std::exception& e) {
        report_.stops.push_back((connection == &from_ ? "old folder: " : "6.xx folder: ") + std::string(e.what()));
      }
    }
    return from_.IsConnected() && to_.IsConnected();
  }

  // A folder that is not there is one problem, not one per table.
  bool FoldersReadable(const std::string& from, const std::string& to) {
    bool readable = true;
    for (const auto& [path, side] : {std::pair{&from, plans::Side::kSource}, std::pair{&to, plans::Side::kDestination}}) {
      // Asked through the store, which gives Windows a long path in the form it takes.
      try {
        files_.ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(FolderFailure(side, *path, e, files_));
        readable = false;
      }
    }
    return readable;
  }

  // A copy given as the 6.xx folder, and the copies earlier runs left there.
  void NoteCopyFolders(const std::string& to) {
    if (IsRunCopy(files_, store::PathFromUtf8(to))) report_.stops.push_back(RunCopyAsDestinationNote(Printable(to)));
    report_.copies = CopiesIn(files_, store::PathFromUtf8(to));
  }

  // Every table would fail on its own; the one cause is said alone.
  bool FoldersWrongWayRound() {
    auto swapped = SwappedFoldersNote(plan_, ColumnsIn(from_, files_), ColumnsIn(to_, files_));
    if (!swapped) return false;
    report_.stops.push_back(std::move(*swapped));
    return true;
  }

  // A folder that holds none of the plan's tables: one line, not two per table.
  bool FolderWithoutTables(const std::string& from, const std::string& to) {
    bool without = false;
    for (const auto& [path, side] : {std::pair{&from, plans::Side::kSource}, std::pair{&to, plans::Side::kDestination}}) {
      if (auto none = NoneOfTheTables(plan_, side, *path, files_)) {
        report_.stops.push_back(std::move(*none));
        without = true;
      }
    }
    return without;
  }

  // An old folder of another release that this program cannot read: every mismatch would follow from that
  // one cause, so it is said first and alone.
  bool OtherReleaseAlone(const ReleaseVerdict& release) {
    if (!release.Other() || release.ownFits) return false;
    report_.stops.push_back(OtherReleaseNote(release));
    return true;
  }

  // An old folder of another release whose tables this program reads all the same.
  void NoteOtherRelease(const ReleaseVerdict& release) {
    if (release.Other() && !options_.ignoreOtherRelease) {
      report_.stops.push_back(OtherReleaseNote(release) + " (or give --ignore-release to convert it with " +
                              std::string(plan_.program) + " all the same)");
    }
  }

  void CheckEveryStep() {
    for (const plans::Step& step : plan_.steps) {
      // A record the store cannot read (a damaged memo block, say) stops the run there, and this step here.
      record_ = 0;
      try {
        CheckStep(step);
      } catch (const std::exception& e) {
        KeepGroups();
        report_.stops.push_back("step " + stepName_ + ", source record " + std::to_string(record_) + ": " +
                                ByFile(plan_, e.what()));
      }
    }
  }

  // The room the run needs at its worst moment and the system's limits, worked out as the run does; only
  // when every table opened, since the count comes from their headers.
  void WorkOutRoom(const std::string& from, const std::string& to) {
    if (EveryTableOpen()) {
      try {
        const OpenTableOf tableOf = [this](const plans::TableComponent& c) -> const AdsTable& { return *Find(c); };
        const std::vector<RunFile> runFiles = RunFilesOf(plan_, tableOf, files_);
        if (auto link = LinkAmong(files_, runFiles)) report_.stops.push_back(std::move(*link));
        const Room room = RunRoomNeeded(plan_, tableOf, files_, runFiles, store::PathFromUtf8(to), store::PathFromUtf8(from),
                                        report_.space.available);
        report_.space.needed = room.bytes;
        for (std::string& exceeded : LimitsExceeded(room, files_.LimitsFor(store::PathFromUtf8(to)), Printable(to))) {
          report_.stops.push_back(std::move(exceeded));
        }
      } catch (const store::StoreError& e) {
        // A file the run copies (an index file, say) that another program holds is that file's problem.
        if (e.kind() == store::StoreError::Kind::kInUse) {
          NoteHeldCopyFile(e);
        } else {
          report_.stops.push_back(std::string("the room the run needs could not be worked out: ") + e.what());
        }
      } catch (const std::exception& e) {
        report_.stops.push_back(std::string("the room the run needs could not be worked out: ") + e.what());
      }
    }
    if (!report_.space.Enough()) {
      report_.stops.push_back("not enough free space in the 6.xx folder: the run needs " +
                              ByteCount(*report_.space.needed) + ", and " + ByteCount(*report_.space.available) +
                              " are free");
    }
  }

  // The run copies the 6.xx files into a new folder inside the 6.xx folder before its first change; a
  // folder that takes none (no permission, a read-only disk) stops it. Asked of the system, not tried: the
  // check creates nothing, not even for a moment.
  void CheckCopyFolder(const std::string& to) {
    if (auto why = files_.WhyNoNewEntries(store::PathFromUtf8(to))) {
      report_.stops.push_back("the copy of the 6.xx files cannot be made in " + Printable(to) + ": " + *why);
    }
  }

  struct Slot {
    const plans::TableComponent* component;
    std::unique_ptr<AdsTable> table;
  };

  void OpenEveryTable() {
    for (const plans::Step& step : plan_.steps) {
      for (const plans::TableComponent* c : {step.source, step.destination}) {
        if (c != nullptr && Find(*c) == nullptr) OpenTable(step, *c);
      }
    }
  }

  void OpenTable(const plans::Step& step, const plans::TableComponent& c) {
    // A destination is read like a source: shared and read-only, so the check changes nothing.
    const plans::TableComponent* opened = &c;
    if (c.side == plans::Side::kDestination) {
      readOnly_.push_back(c);
      readOnly_.back().side = plans::Side::kSource;
      opened = &readOnly_.back();
    }
    AdsConnection& connection = c.side == plans::Side::kSource ? from_ : to_;
    const bool writable = c.side == plans::Side::kSource || ProbeForWriting(c);
    auto table = std::make_unique<AdsTable>(*opened, connection);
    Open(*opened, *table, connection.ConnectPath(), writable, c);
    if (table->Active() && c.side == plans::Side::kDestination) {
      if (step.kind == plans::StepKind::kSingleRecordUpdate) {
        CheckKeptMemo(c, *table);
      } else {
        NoteRecordsReplaced(c, *table);
      }
    }
    slots_.push_back({&c, std::move(table)});
  }

  // A cause every 6.xx table meets alike (a folder this user may not change, a second run that holds them
  // all) is one line, with the first table's own words, not a line per table.
  void EveryTableAlikeInOneLine(const std::string& to) {
    std::vector<const plans::TableComponent*> destinations;
    for (const plans::Step& step : plan_.steps) {
      if (std::find(destinations.begin(), destinations.end(), step.destination) == destinations.end()) {
        destinations.push_back(step.destination);
      }
    }
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < report_.tables.size(); ++i) {
      const auto named = [&](const plans::TableComponent* c) { return c->name == report_.tables[i].component; };
      if (std::any_of(destinations.begin(), destinations.end(), named)) failed.push_back(i);
    }
    if (destinations.size() < 2 || failed.size() != destinations.size()) return;
    const TableProblem& first = report_.tables[failed.front()];
    if (first.what != FailureWords(store::StoreError::Kind::kInUse) &&
        first.what != FailureWords(store::StoreError::Kind::kIO, plans::Side::kDestination)) {
      return;
    }
    for (const std::size_t i : failed) {
      if (report_.tables[i].what != first.what) return;
    }
    std::string line = "every one of the " + std::to_string(destinations.size()) + " tables of the 6.xx folder " +
                       Printable(to) + ": " + first.what;
    if (!first.reasons.empty()) line += " (" + first.reasons.front() + ")";
    for (auto i = failed.rbegin(); i != failed.rend(); ++i) {
      report_.tables.erase(report_.tables.begin() + static_cast<std::ptrdiff_t>(*i));
    }
    report_.stops.push_back(std::move(line));
  }

  // A single-record update keeps the destination's memo file and appends to it.
  void CheckKeptMemo(const plans::TableComponent& c, const AdsTable& table) {
    try {
      table.CheckMemoForAppend();
    } catch (const store::StoreError& e) {
      report_.tables.push_back({std::string(c.name), TableInFolder(c), "damaged", {WithoutComponent(plan_, e.what())}});
    }
  }

  void NoteRecordsReplaced(const plans::TableComponent& c, const AdsTable& table) {
    if (const std::uint64_t held = table.RecordCount(); held > 0) {
      report_.replaced.push_back({std::string(c.name), std::string(c.file), held});
    }
  }

  // Opens the destination as the run will, for writing under an exclusive lock, and lets it go at once:
  // nothing is written. False, with the problem noted, when the run could not open it so.
  bool ProbeForWriting(const plans::TableComponent& c) {
    try {
      store::Table::Open(store::PathFromUtf8(to_.ConnectPath()), c.file, store::OpenMode::kExclusive, c.name, files_);
      return true;
    } catch (const store::StoreError& e) {
      report_.tables.push_back({std::string(c.name), TableInFolder(c),
                                std::string(FailureWords(e.kind(), plans::Side::kDestination)),
                                {WithoutComponent(plan_, e.what())}});
      return false;
    }
  }

  bool EveryTableOpen() const {
    for (const Slot& slot : slots_) {
      if (!slot.table->Active()) return false;
    }
    return !slots_.empty();
  }

  // `reported`: the table's problem is in the report already (from the probe for writing); reading it
  // still lets its values be checked, a failure to read adds nothing.
  // `named`: the plan's component, which `c` may stand in for (a destination opened for reading).
  void Open(const plans::TableComponent& c, AdsTable& table, const std::string& folder, bool unreported,
            const plans::TableComponent& named) {
    TableProblem problem{std::string(c.name), TableInFolder(named), {}, {}};
    try {
      table.Open();
      return;
    } catch (const store::StoreError& e) {
      if (!unreported) return;
      problem.what = FailureWords(e.kind());
      problem.reasons.push_back(WithoutComponent(plan_, e.what()));
    } catch (const std::exception& e) {
      if (!unreported) return;
      // The file opened but its columns do not match: list every mismatch, not only the first.
      problem.what = "does not match its layout";
      try {
        const auto raw = store::Table::Open(store::PathFromUtf8(folder), c.file, store::OpenMode::kShared, c.name, files_);
        for (const std::string& mismatch : LayoutMismatches(c, *raw)) {
          problem.reasons.push_back(WithoutComponent(plan_, mismatch));
        }
      } catch (const std::exception&) {
      }
      if (problem.reasons.empty()) problem.reasons.push_back(WithoutComponent(plan_, e.what()));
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
    if (OneFile(step, *source, *destination)) return;
    switch (step.kind) {
      case plans::StepKind::kBulkCopy: return;
      case plans::StepKind::kRecordCopy: return CheckRecordCopy(step, *source, *destination);
      case plans::StepKind::kSingleRecordUpdate: return CheckSingleRecordUpdate(step, *source, *destination);
    }
  }

  bool OneFile(const plans::Step& step, const AdsTable& source, const AdsTable& destination) {
    if (!files_.SameFile(source.FilePath(), destination.FilePath())) return false;
    report_.stops.push_back(TableInFolder(*step.source) + " and " + TableInFolder(*step.destination) +
                            " are one file, " + Printable(store::Utf8(source.FilePath())) +
                            ": the old and the 6.xx folder name the same tables");
    return true;
  }

  void CheckRecordCopy(const plans::Step& step, AdsTable& source, AdsTable& destination) {
    ExpandAssignments(step.assignments, assignments_);
    groups_.assign(assignments_.size(), Groups{});
    // An empty source never asks for a column, so only a source with records can fail that way.
    if (source.RecordCount() > 0 && !ColumnsExist(source, destination)) return;
    PrepareMoves(source, destination);
    for (source.First(); !source.Eof(); source.Next()) CheckRecord(source, destination, ++record_);
    ConstantsCutEveryRecord(record_);
    KeepGroups();
  }

  void CheckSingleRecordUpdate(const plans::Step& step, AdsTable& source, AdsTable& destination) {
    ExpandAssignments(step.assignments, assignments_);
    groups_.assign(assignments_.size(), Groups{});
    if (!ColumnsExist(source, destination)) return;
    NoMoves();
    // The source stands on its first record; an empty one reads as empty texts.
    source.First();
    CheckRecord(source, destination, record_ = 1);
    KeepGroups();
  }

  // The run fails at its first record (a single-record update: at once) when an assignment names a column
  // that no layout column holds.
  bool ColumnsExist(const AdsTable& source, const AdsTable& destination) {
    for (const Assignment& a : assignments_) {
      const bool sourceMissing = a.kind == plans::AssignRun::kSource && source.FindBinding(a.source) == nullptr;
      const bool destinationMissing = destination.FindBinding(a.destination) == nullptr;
      if (sourceMissing || destinationMissing) {
        const AdsTable& table = sourceMissing ? source : destination;
        report_.stops.push_back("step " + stepName_ + ": " + std::string(table.component().file) + " (" +
                                std::string(FolderWord(sourceMissing ? plans::Side::kSource : plans::Side::kDestination)) +
                                "): column " +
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
      const Assignment& a = assignments_[i];
      // A constant gives the same answer for every record, moved or not: asked at the first.
      const bool constant = a.kind == plans::AssignRun::kText || a.kind == plans::AssignRun::kLogical;
      if (!constant && route_[i] == kMoved) continue;
      if (!constant && route_[i] == kTextRulesThisRecord) route_[i] = kMoved;
      if (constant && record > 1) continue;
      const Evaluation e = Evaluate(a, source, destination, value_);
      if (e.outcome == Evaluation::kRefused) {
        Add(i, Refused, source, destination, record, e.text, e.refusal);
      } else if (e.outcome == Evaluation::kStores && e.cut) {
        Add(i, Cut, source, destination, record, e.text, {});
      }
    }
  }

  // A constant cut to fit is cut in every record the step writes.
  void ConstantsCutEveryRecord(std::uint64_t records) {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      const plans::AssignRun::Kind kind = assignments_[i].kind;
      if ((kind == plans::AssignRun::kText || kind == plans::AssignRun::kLogical) && groups_[i].cut) {
        groups_[i].cut->count = records;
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
      group.from = FromLabel(a, source);
      group.to = ToLabel(a, destination);
      group.size = destination.FindBinding(a.destination)->size;
      at = std::move(group);
    }
    ValueGroup& group = *at;
    ++group.count;
    if (group.examples.size() < kCheckExamples) {
      group.examples.push_back({record, which == Refused ? RecordKey(source) : std::string(), std::string(text),
                                std::string(message)});
    }
  }

  // The index files the store would move aside before a destination's records first change.
  // A file the run copies before its first change that another program holds: one line, however many of
  // the check's steps meet it.
  void NoteHeldCopyFile(const store::StoreError& e) {
    const std::string line = std::string(e.what()) + ": the run copies it before its first change; close the program that holds it";
    if (std::find(report_.stops.begin(), report_.stops.end(), line) == report_.stops.end()) report_.stops.push_back(line);
  }

  void FindIndexFiles() {
    for (const plans::Step& step : plan_.steps) {
      AdsTable* table = Find(*step.destination);
      if (table == nullptr || !table->Active()) continue;
      try {
        for (const std::filesystem::path& index : table->IndexFiles()) {
          const std::string path = store::Utf8(index);
          if (std::find(report_.indexFiles.begin(), report_.indexFiles.end(), path) != report_.indexFiles.end()) continue;
          report_.indexFiles.push_back(path);
          // The run copies it and then moves it aside before its first change, and stops if another
          // program holds it or the system will not let it go; a held file is named once, as held.
          try {
            files_.Open(index, store::OpenMode::kShared);
          } catch (const store::StoreError& e) {
            if (e.kind() == store::StoreError::Kind::kInUse) {
              NoteHeldCopyFile(e);
              continue;
            }
          }
          if (auto why = files_.WhyNotRenamable(index, store::StaleIndexOf(index))) report_.stops.push_back(*why);
        }
      } catch (const std::exception& e) {
        report_.stops.push_back(ByFile(plan_, e.what()));
      }
    }
  }

  const plans::Plan& plan_;
  CheckReport& report_;
  CheckOptions options_;
  store::FileSystem& files_;
  AdsConnection from_;
  AdsConnection to_;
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

CheckReport CheckFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                         store::FileSystem& files, const CheckOptions& options) {
  CheckReport report;
  try {
    Checker(plan, report, files, options).Run(from, to);
  } catch (const std::exception& e) {
    report.stops.push_back(std::string("the check could not go on: ") + e.what());
  }
  return report;
}

}  // namespace shell
