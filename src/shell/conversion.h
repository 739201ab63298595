#pragma once
// The conversion run: connect both folders, the open check on the first step's tables, the plan's steps
// in order, the completion. One Conversion lives as long as the window (or the command line run) and owns
// the two connections and every table component of the plan; tables stay open between runs, as the
// program's state requires.

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/ads.h"
#include "shell/record_transfer.h"
#include "shell/view.h"

namespace shell {

enum class RunOutcome { kCompleted, kOpenCheckFailed, kFailed };

// The standard error report's text: a full stop is added when the message's last character has a
// character code above that of '.'.
std::string WithFullStop(std::string_view message);

class Conversion {
 public:
  // A record copy step lets the view repaint after this many records (a few milliseconds of work).
  static constexpr std::uint64_t kRecordsBetweenPaints = 8192;

  // `files`: the file system the tables live on; the real one unless a test injects faults.
  Conversion(const plans::Plan& plan, View& view, store::FileSystem* files = nullptr);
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
  void ExecuteStep(const plans::Step& step);
  std::uint64_t RecordCopy(AdsTable& source, AdsTable& destination);
  void SingleRecordUpdate(AdsTable& source, AdsTable& destination);
  void Assign(AdsTable& source, AdsTable& destination);
  void ExpandAssignments(std::span<const plans::AssignRun> runs);
  void Complete();
  std::vector<std::string> FlushDestinations() noexcept;
  void ReportMovedIndexFiles(AdsTable& destination) noexcept;
  void ReportStepUnderWay() noexcept;

  const plans::Plan& plan_;
  View& view_;
  AdsConnection from_;
  AdsConnection to_;
  std::vector<std::unique_ptr<AdsTable>> tables_;
  std::vector<Assignment> assignments_;  // the current step's, reused from step to step
  std::string value_;                    // the text in transit, reused for every value
  std::set<std::string> reportedIndexFiles_;
  std::vector<std::string> details_;  // where the failure being reported happened (View::Detail)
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
