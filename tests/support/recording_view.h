#pragma once
// A View that writes down every call as a line of text, so a test can compare the whole sequence the user
// would have seen with one EXPECT_EQ. Window effects go to `lines`; step summaries and notices, which only
// the command line prints, go to their own lists.
//
//   "show progress bar"   "progress: 30"   "status: BOLH File Converted"
//   "box error 'Error': Files do not exist in this folder.  Try again."
//   "box information 'Information': All Files Converted !!"
//   "focus: pathFrom" | "focus: pathTo" | "focus: exit"   "hide convert"
//   steps:   "FromBOLH -> ToBOLH: read 3, written 3"
//   stopped: the same for the step a failure ended
//   cuts:    "BOLH.ADT -> BOLH.ADT: 2" for a step that cut texts to fit, the step named as reports name it
//   messages, errors: the text of every box, and of the error boxes alone
//   details: what the command line prints under a message to say where
//   paintedAt: for each KeepPainted call, how many window lines had been shown by then
//   copyWork: the copy of the 6.xx files and the record at the run's end, with how many window lines had
//             been shown by then: "copying begins at 2", "copying ends at 2", "recording fails at 9"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/run/view.h"
#include "shell/tables/table_names.h"

namespace testkit {

class RecordingView : public shell::View {
 public:
  explicit RecordingView(std::string from = {}, std::string to = {}) : pathFrom(std::move(from)), pathTo(std::move(to)) {}

  std::string pathFrom;
  std::string pathTo;
  std::vector<std::string> lines;
  std::vector<std::string> steps;
  std::vector<std::string> stopped;
  std::vector<std::string> notices;
  // Where the run copied the 6.xx files before its first change, and where a failed run says it is.
  static constexpr std::string_view kCopyNotice = "the 6.xx files as they were before this run are";
  std::vector<std::string> copies;
  std::vector<std::string> cuts;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<std::string> details;
  std::vector<std::size_t> paintedAt;
  std::vector<std::string> copyWork;

  std::string PathFromText() override { return pathFrom; }
  std::string PathToText() override { return pathTo; }
  void SetStatusText(std::string_view text) override { Add("status: ", text); }
  void ShowProgressBar() override { lines.emplace_back("show progress bar"); }
  void SetProgress(int value) override { Add("progress: ", std::to_string(value)); }
  void ShowMessage(shell::MessageKind kind, std::string_view title, std::string_view text) override {
    std::string line = kind == shell::MessageKind::kError ? "box error '" : "box information '";
    line.append(title).append("': ").append(text);
    lines.push_back(std::move(line));
    messages.emplace_back(text);
    if (kind == shell::MessageKind::kError) errors.emplace_back(text);
  }
  void MoveFocus(shell::Focus focus) override {
    switch (focus) {
      case shell::Focus::kPathFrom: lines.emplace_back("focus: pathFrom"); break;
      case shell::Focus::kPathTo: lines.emplace_back("focus: pathTo"); break;
      case shell::Focus::kExitButton: lines.emplace_back("focus: exit"); break;
    }
  }
  void HideConvertButton() override { lines.emplace_back("hide convert"); }
  void StepFinished(const shell::StepReport& report) override {
    steps.push_back(StepLine(report));
    if (report.textsCut != 0) {
      cuts.push_back(shell::StepTables(report.sourceFile, report.destinationFile) + ": " + std::to_string(report.textsCut));
    }
  }
  void StepStopped(const shell::StepReport& report) override { stopped.push_back(StepLine(report)); }
  void Notice(std::string_view text) override {
    (text.starts_with(kCopyNotice) ? copies : notices).emplace_back(text);
  }
  void Detail(std::string_view text) override {
    (text.starts_with(kCopyNotice) ? copies : details).emplace_back(text);
  }
  void KeepPainted() override { paintedAt.push_back(lines.size()); }
  void CopyBegins(const shell::CopyTally& tally) override { Work(tally, "begins"); }
  void CopyEnded(const shell::CopyTally& tally, bool succeeded) override { Work(tally, succeeded ? "ends" : "fails"); }

 private:
  static std::string StepLine(const shell::StepReport& report) {
    std::string line(report.source);
    line.append(" -> ").append(report.destination);
    line.append(": read ").append(std::to_string(report.recordsRead));
    line.append(", written ").append(std::to_string(report.recordsWritten));
    return line;
  }
  void Work(const shell::CopyTally& tally, std::string_view what) {
    std::string line = tally.work == shell::CopyWork::kCopying ? "copying " : "recording ";
    line.append(what).append(" at ").append(std::to_string(lines.size()));
    copyWork.push_back(std::move(line));
  }
  void Add(std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    line.append(text);
    lines.push_back(std::move(line));
  }
};

}  // namespace testkit
