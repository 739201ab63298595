#pragma once
// The conversion run: connect both folders, the open check on the first step's tables, the plan's steps
// in order, the completion. One Conversion lives as long as the window (or the command line run) and owns
// the two connections and every table component of the plan; tables stay open between runs, as the
// program's state requires.

#include <exception>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "shell/values/record_transfer.h"
#include "shell/run/release_rule.h"
#include "shell/backup/run_copy.h"
#include "shell/run/view.h"
#include "shell/run/written_digests.h"

namespace shell {

// kOpeningFailed: a table after the first step's, or the room the run needs, failed before anything changed;
// like a failed open check, it leaves both connections disconnected and the next run starts afresh.
enum class RunOutcome { kCompleted, kOpenCheckFailed, kOpeningFailed, kFailed };

// The standard error report's text: a full stop is added when the message's last character has a
// character code above that of '.'.
std::string WithFullStop(std::string_view message);

class Conversion {
 public:
  // A record copy step lets the view repaint after this many records (a few milliseconds of work).
  static constexpr std::uint64_t kRecordsBetweenPaints = 8192;

  struct Options {
    // Stop before any change when the old folder looks like another release's (release_rule.h); the
    // window converts such a folder as it always has, the command line refuses it unless told otherwise.
    bool refuseOtherRelease = false;
    std::string otherReleaseHint;  // added to that refusal: how to go on all the same
  };

  // `files`: the file system the tables live on.
  Conversion(const plans::Plan& plan, View& view, store::FileSystem& files);
  Conversion(const plans::Plan& plan, View& view, Options options, store::FileSystem& files);
  ~Conversion();

  // The Convert click. Never throws: a failure is shown through the standard error report
  // (view.ShowMessage(kError, applicationTitle, WithFullStop(message))).
  RunOutcome Convert();
  // The program's end: closes every table, making what a failed step left waiting final. Never throws: a
  // failure is shown through the standard error report and gives false.
  bool Close();

  const plans::Plan& plan() const { return plan_; }
  AdsConnection& connectionFrom() { return from_; }
  AdsConnection& connectionTo() { return to_; }
  AdsTable& table(const plans::TableComponent& component);

 private:
  RunOutcome Run();
  bool OpenCheckFailed();
  std::string OpenCheckCause(const plans::TableComponent& component, const AdsConnection& connection,
                             const std::exception& failure);
  bool OpeningPhaseFailed();
  store::FileSystem& Files() const { return *files_; }
  void OpenStepTables(const plans::Step& step);
  void RequireAssignedColumns(const plans::Step& step);
  void ExecuteStep(const plans::Step& step, const plans::Step* next);
  std::uint64_t RecordCopy(AdsTable& source, AdsTable& destination);
  void SingleRecordUpdate(AdsTable& source, AdsTable& destination);
  void Assign(AdsTable& source, AdsTable& destination);
  void ExpandAssignments(std::span<const plans::AssignRun> runs);
  void Complete();
  // Records in the copy how the run left the files; the failure's text, or nothing.
  std::optional<std::string> FinishCopy(bool completed) noexcept;
  // Records in the copy how the step `done` left its files (on the device by now), and that the run is
  // about to change those of `next`. A failure ends the record, with a notice: the run goes on, but a
  // restore of its copy will need --force.
  void RecordStep(const plans::Step* done, const plans::Step* next) noexcept;
  // Records that the files of `left` are on the device as the run left them, and that the run is about to
  // change those of `next`; a failure is told as a notice, and the copy then needs --force to be restored.
  void RecordFiles(const std::vector<RunFile>& left, const std::vector<RunFile>& next) noexcept;
  std::vector<RunFile> RunFilesOfStep(const plans::Step* step) const;
  std::vector<std::string> FlushDestinations() noexcept;
  void ReportMovedIndexFiles(AdsTable& destination) noexcept;
  // Every destination's index files moved aside, after the copy and before the first change; on a
  // failure those moved are put back, the copy is taken away, and the run stops.
  void MoveIndexFilesAside();
  // After a failure: the index files of destinations whose records have not changed go back in place.
  std::string PutIndexFilesBack() noexcept;
  void ReportStepUnderWay() noexcept;

  const plans::Plan& plan_;
  View& view_;
  Options options_;
  store::FileSystem* files_;
  WrittenDigests written_;  // the 6.xx folder's file system: what the run writes is digested as it goes
  AdsConnection from_;
  AdsConnection to_;
  std::vector<std::unique_ptr<AdsTable>> tables_;
  std::vector<Assignment> assignments_;  // the current step's, reused from step to step
  std::string value_;                    // the text in transit, reused for every value
  std::set<std::string> reportedIndexFiles_;
  std::vector<std::string> details_;  // where the failure being reported happened (View::Detail)
  std::vector<RunFile> runFiles_;     // the 6.xx files this run may change
  std::optional<RunCopy> copy_;       // made before the first change, kept to the program's end
  bool copyFinished_ = true;          // its run's end recorded (or the record given up)
  bool copyBroken_ = false;           // a record failed: the copy is whole, but restoring it needs --force
  bool copyMadeThisRun_ = false;
  // The step being executed, for the summary of a run that fails in it (View::StepStopped).
  struct StepUnderWay {
    const plans::Step* step = nullptr;
    std::chrono::steady_clock::time_point started;
    std::uint64_t cutBefore = 0;
    std::uint64_t recordsRead = 0;
  };
  StepUnderWay underWay_;
};

}  // namespace shell
