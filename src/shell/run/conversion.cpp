#include "shell/run/conversion.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "shell/values/assignments.h"
#include "shell/run/copy_shown.h"
#include "shell/run/run_detail.h"
#include "shell/run/run_files.h"
#include "shell/tables/table_names.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {

namespace {

constexpr std::string_view kOpenCheckTitle = "Error";
// Two blanks before "Try", as the users have always seen it.
constexpr std::string_view kOpenCheckMessage = "Files do not exist in this folder.  Try again.";
constexpr std::string_view kCompletedStatus = "All Files Converted";
constexpr std::string_view kInformationTitle = "Information";
constexpr int kProgressAtStart = 1;
constexpr int kProgressAtEnd = 100;

}  // namespace

std::string WithFullStop(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

Conversion::Conversion(const plans::Plan& plan, View& view, store::FileSystem& files)
    : Conversion(plan, view, Options{}, files) {}

Conversion::Conversion(const plans::Plan& plan, View& view, Options options, store::FileSystem& files)
    : plan_(plan),
      view_(view),
      options_(std::move(options)),
      files_(&files),
      written_(files),
      from_("AdsConnectionFrom", files),
      to_("AdsConnectionTo", written_) {
  // One component per table of the plan, in the order the steps first name them; a component named by
  // several steps is one table, as on the window.
  auto add = [this](const plans::TableComponent* component) {
    if (component == nullptr) return;
    for (const auto& table : tables_) {
      if (&table->component() == component) return;
    }
    AdsConnection& connection = component->side == plans::Side::kSource ? from_ : to_;
    tables_.push_back(std::make_unique<AdsTable>(*component, connection));
  };
  for (const plans::Step& step : plan_.steps) {
    add(step.source);
    add(step.destination);
  }
}

Conversion::~Conversion() = default;

AdsTable& Conversion::table(const plans::TableComponent& component) {
  for (const auto& table : tables_) {
    if (&table->component() == &component) return *table;
  }
  throw std::logic_error("table component '" + std::string(component.name) + "' is not part of the plan");
}

RunOutcome Conversion::Convert() {
  std::string message;
  try {
    return Run();
  } catch (const std::exception& e) {
    message = WithFullStop(e.what());
  } catch (...) {
    message = "Unknown failure.";
  }
  // What the failing step stored before the failure is kept, so it is made final like a finished step's.
  for (const std::string& flushFailure : FlushDestinations()) {
    if (WithFullStop(flushFailure) != message) message += "\n" + WithFullStop(flushFailure);
  }
  ReportStepUnderWay();
  message += PutIndexFilesBack();
  // A failing step may already have moved an index file aside; say so before the report.
  for (const auto& table : tables_) {
    if (table->component().side == plans::Side::kDestination && table->Active()) ReportMovedIndexFiles(*table);
  }
  const bool copyOfThisRun = copy_ && copyMadeThisRun_;
  const std::string copyFolder = copyOfThisRun ? store::Utf8(copy_->folder()) : std::string();
  if (auto failure = FinishCopy(false)) message += "\n" + WithFullStop(*failure);
  view_.ShowMessage(MessageKind::kError, plan_.applicationTitle, message);
  if (auto file = ComponentFileNote(plan_, message)) view_.Detail(*file);
  for (const std::string& detail : details_) view_.Detail(detail);
  details_.clear();
  if (!copyFolder.empty()) {
    view_.Detail("the 6.xx files as they were before this run are in " + copyFolder + ": --restore " + copyFolder +
                 (copyBroken_ ? " --force puts them back (the copy could not record how this run left them)"
                              : " puts them back, without --force as long as nothing changes them since this run"));
  }
  return RunOutcome::kFailed;
}

RunOutcome Conversion::Run() {
  details_.clear();
  copyMadeThisRun_ = false;
  // No guard here: a refusal (an empty folder text, a connection still connected from an earlier run)
  // ends the run through the standard error report.
  from_.SetConnectPath(view_.PathFromText());
  from_.Connect();
  to_.SetConnectPath(view_.PathToText());
  to_.Connect();

  view_.ShowProgressBar();
  view_.SetProgress(kProgressAtStart);

  if (OpenCheckFailed()) {
    // Disconnecting closes every table of the connection, so the user can correct a folder and retry.
    from_.Disconnect();
    to_.Disconnect();
    return RunOutcome::kOpenCheckFailed;
  }
  if (OpeningPhaseFailed()) return RunOutcome::kOpeningFailed;

  for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
    ExecuteStep(plan_.steps[i], i + 1 < plan_.steps.size() ? &plan_.steps[i + 1] : nullptr);
  }
  // The run is completed once its end is recorded in the copy and on the device: only then does the
  // window say so. The conversion is whole either way; a copy that could not record it is only worth a word.
  if (auto failure = FinishCopy(true)) {
    view_.Notice(WithFullStop(*failure) + " The copy is whole, but cannot tell work done in 6.xx since this run: "
                 "restoring it needs --force");
  }
  Complete();
  return RunOutcome::kCompleted;
}

bool Conversion::OpenCheckFailed() {
  if (plan_.steps.empty()) return false;
  const plans::Step& first = plan_.steps.front();
  bool failed = false;
  // Every kind of opening failure gets the same message; the cause only goes to views that show more than
  // the window, as details under it.
  try {
    table(*first.source).Open();
  } catch (const std::exception& e) {
    view_.ShowMessage(MessageKind::kError, kOpenCheckTitle, kOpenCheckMessage);
    view_.MoveFocus(Focus::kPathFrom);
    view_.Detail(OpenCheckCause(*first.source, from_, e));
    failed = true;
  }
  try {
    table(*first.destination).Open();
  } catch (const std::exception& e) {
    view_.ShowMessage(MessageKind::kError, kOpenCheckTitle, kOpenCheckMessage);
    view_.MoveFocus(Focus::kPathTo);
    view_.Detail(SameTableNote(table(*first.source), to_, first.destination->file, Files())
                     .value_or(OpenCheckCause(*first.destination, to_, e)));
    failed = true;
  }
  if (failed) {
    if (auto swapped = SwappedFoldersNote(plan_, ColumnsIn(from_, Files()), ColumnsIn(to_, Files()))) {
      view_.Detail(*swapped);
    }
    view_.Detail("nothing was changed");
  }
  return failed;
}

// The one cause, widest first: a folder that is not there (or is a file), a folder without any of the
// plan's tables, an old folder of another release; only then the table's own failure.
std::string Conversion::OpenCheckCause(const plans::TableComponent& component, const AdsConnection& connection,
                                       const std::exception& failure) {
  const std::string& folder = connection.ConnectPath();
  try {
    Files().ListFolder(store::PathFromUtf8(folder));
  } catch (const store::StoreError& e) {
    return FolderFailure(component.side, folder, e, Files());
  } catch (const std::exception&) {
  }
  if (auto none = NoneOfTheTables(plan_, component.side, folder, Files())) return *none;
  if (component.side == plans::Side::kSource) {
    if (const ReleaseVerdict release = ReleaseOf(plan_, ColumnsIn(from_, Files())); release.Other()) {
      return OtherReleaseNote(release);
    }
  }
  return TableFailure(plan_, component, failure);
}

void Conversion::ExecuteStep(const plans::Step& step, const plans::Step* next) {
  const auto started = std::chrono::steady_clock::now();
  AdsTable& source = table(*step.source);
  AdsTable& destination = table(*step.destination);
  OpenStepTables(step);  // open since the opening phase; a no-op unless a table was closed meanwhile

  StepReport report{step.source->name, step.destination->name, step.source->file, step.destination->file};
  const std::uint64_t cutBefore = destination.TextsCut();
  underWay_ = {&step, started, cutBefore, 0};
  switch (step.kind) {
    case plans::StepKind::kRecordCopy:
      ExpandAssignments(step.assignments);
      destination.Zap();
      report.recordsRead = RecordCopy(source, destination);
      break;
    case plans::StepKind::kBulkCopy:
      destination.Zap();
      destination.BulkCopyFrom(source);
      break;
    case plans::StepKind::kSingleRecordUpdate:
      ExpandAssignments(step.assignments);
      SingleRecordUpdate(source, destination);
      report.recordsRead = source.Eof() ? 0 : 1;
      report.recordsWritten = 1;
      break;
  }
  // A step is finished when its table is on the device: the status line never names a table that a crash
  // or a power loss could still take back.
  destination.Flush();
  if (step.kind != plans::StepKind::kSingleRecordUpdate) {
    // The destination was emptied first, so what it holds on disk now is what the step wrote.
    report.recordsWritten = destination.RecordCount();
    if (step.kind == plans::StepKind::kBulkCopy) report.recordsRead = report.recordsWritten;
  }
  // The last step's files are recorded with the run's end.
  if (next != nullptr) RecordStep(&step, next);

  report.textsCut = destination.TextsCut() - cutBefore;
  view_.SetStatusText(step.statusText);
  view_.SetProgress(step.progress);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  underWay_.step = nullptr;
  view_.StepFinished(report);
  ReportMovedIndexFiles(destination);
}

std::uint64_t Conversion::RecordCopy(AdsTable& source, AdsTable& destination) {
  std::uint64_t copied = 0;
  RecordTransfer transfer(assignments_, source, destination, /*compiled=*/true);
  // Each posted record is final: a failure in a later record leaves the ones before it stored and the
  // record being built unstored.
  try {
    source.First();
    while (!source.Eof()) {
      transfer.Copy(kRecordsBetweenPaints - copied % kRecordsBetweenPaints, copied);
      if (copied % kRecordsBetweenPaints == 0) view_.KeepPainted();
    }
  } catch (...) {
    underWay_.recordsRead = copied + 1;
    details_.push_back(WhereRecordFailed(assignments_, source, destination, copied + 1));
    throw;
  }
  return copied;
}

void Conversion::SingleRecordUpdate(AdsTable& source, AdsTable& destination) {
  // Only the destination's first record changes (or the one appended to an empty table); the source stays
  // where it stands, and an empty source reads as empty texts.
  destination.Edit();
  try {
    Assign(source, destination);
  } catch (...) {
    underWay_.recordsRead = source.Eof() ? 0 : 1;
    details_.push_back(WhereRecordFailed(assignments_, source, destination, 1));
    throw;
  }
  destination.Post();
}

void Conversion::Assign(AdsTable& source, AdsTable& destination) {
  for (const Assignment& a : assignments_) AssignByTextRules(a, source, destination, value_);
}

void Conversion::ExpandAssignments(std::span<const plans::AssignRun> runs) {
  shell::ExpandAssignments(runs, assignments_);
}

void Conversion::Complete() {
  view_.SetStatusText(kCompletedStatus);
  view_.SetProgress(kProgressAtEnd);
  switch (plan_.completion) {
    case plans::Completion::kWithoutMessage:
      view_.HideConvertButton();
      view_.MoveFocus(Focus::kExitButton);
      break;
    case plans::Completion::kWithMessage:
      view_.ShowMessage(MessageKind::kInformation, kInformationTitle, plan_.closingMessage);
      break;
  }
}

std::vector<std::string> Conversion::FlushDestinations() noexcept {
  // Every table is flushed even when one fails; each failure is told, none is dropped.
  std::vector<std::string> failures;
  for (const auto& table : tables_) {
    try {
      table->Flush();
    } catch (const std::exception& e) {
      failures.emplace_back(e.what());
    } catch (...) {
      failures.push_back(std::string(table->Name()) + ": Unknown failure");
    }
  }
  return failures;
}

std::optional<std::string> Conversion::FinishCopy(bool completed) noexcept {
  if (!copy_ || copyFinished_) return std::nullopt;
  copyFinished_ = true;
  try {
    CopyShown shown(view_, CopyWork::kRecording);
    copy_->Finish(runFiles_, completed, shown.Progress());
    shown.Succeeded();
    return std::nullopt;
  } catch (const std::exception& e) {
    copyBroken_ = true;
    return "The copy in " + store::Utf8(copy_->folder()) + " could not record how the run left the files: " + e.what();
  }
}

std::vector<RunFile> Conversion::RunFilesOfStep(const plans::Step* step) const {
  std::vector<RunFile> files;
  if (step == nullptr) return files;
  for (const RunFile& f : runFiles_) {
    if (f.table == step->destination) files.push_back(f);
  }
  return files;
}

void Conversion::RecordStep(const plans::Step* done, const plans::Step* next) noexcept {
  RecordFiles(RunFilesOfStep(done), RunFilesOfStep(next));
}

void Conversion::RecordFiles(const std::vector<RunFile>& left, const std::vector<RunFile>& next) noexcept {
  if (!copy_ || copyFinished_) return;
  try {
    copy_->Record(left, next);
  } catch (const std::exception& e) {
    const std::string where = store::Utf8(copy_->folder());
    copyFinished_ = true;
    copyBroken_ = true;
    view_.Notice(WithFullStop("The copy in " + where + " could not record how the run left the files: " + e.what()) +
                 " The copy is whole, but cannot tell work done in 6.xx since this run: restoring it needs --force");
  }
}

bool Conversion::Close() {
  // Every table is closed even when one fails; each failure is told, none is dropped.
  std::string failures;
  for (const auto& table : tables_) {
    std::string failure;
    try {
      table->Close();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = std::string(table->Name()) + ": Unknown failure";
    }
    if (failure.empty()) continue;
    if (!failures.empty()) failures += '\n';
    failures += WithFullStop(failure);
  }
  from_.Disconnect();  // nothing open any more: cannot fail
  to_.Disconnect();
  if (failures.empty()) return true;
  // The files may no longer be as the copy recorded them: it records them again, as they are now.
  if (copy_ && !copyBroken_) {
    const std::string where = store::Utf8(copy_->folder());
    try {
      copy_->CloseFailed(runFiles_);
      failures += "\nThe copy in " + where + " records this failure and the 6.xx files as it left them.";
    } catch (const std::exception& e) {
      failures += "\n" + WithFullStop("The copy in " + where + " could not record this failure: " + std::string(e.what()));
    }
  }
  view_.ShowMessage(MessageKind::kError, plan_.applicationTitle, failures);
  if (auto file = ComponentFileNote(plan_, failures)) view_.Detail(*file);
  return false;
}

void Conversion::ReportStepUnderWay() noexcept {
  if (underWay_.step == nullptr) return;
  const plans::Step& step = *underWay_.step;
  underWay_.step = nullptr;
  AdsTable& destination = table(*step.destination);
  if (!destination.Active()) return;  // the step never reached its destination, which is as it was
  StepReport report{step.source->name, step.destination->name, step.source->file, step.destination->file};
  report.recordsRead = underWay_.recordsRead;
  try {
    report.recordsWritten = destination.RecordCount();
  } catch (...) {
  }
  if (step.kind == plans::StepKind::kBulkCopy) report.recordsRead = report.recordsWritten;
  report.textsCut = destination.TextsCut() - underWay_.cutBefore;
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - underWay_.started).count();
  view_.StepStopped(report);
}

std::string Conversion::PutIndexFilesBack() noexcept {
  std::string failures;
  for (const auto& table : tables_) {
    if (table->component().side != plans::Side::kDestination || !table->Active()) continue;
    try {
      for (const std::filesystem::path& index : table->PutIndexFilesBack()) {
        view_.Notice("put index file back in place, its table unchanged: " + store::Utf8(index));
      }
    } catch (const std::exception& e) {
      failures += "\n" + WithFullStop(e.what());
    }
  }
  return failures;
}

void Conversion::ReportMovedIndexFiles(AdsTable& destination) noexcept {
  // A file moved aside stays moved across runs; tell of each one once. Only a report: it never fails a run.
  try {
    for (const std::string& path : destination.MovedIndexFiles()) {
      if (reportedIndexFiles_.insert(path).second) {
        view_.Notice("moved stale index file aside: " + path + " -> " + store::Utf8(store::StaleIndexOf(store::PathFromUtf8(path))));
      }
    }
  } catch (...) {
  }
}

}  // namespace shell
