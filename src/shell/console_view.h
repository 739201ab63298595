#pragma once
// The run on a terminal: what the window would show, as lines, in the same order.
//
//   stdout  "[ 10%] BOLH File Converted" for every status text, with the progress value set after it;
//           information boxes; notices; at the end a summary of the finished steps
//   stderr  error boxes ("Error: <text>") with the lines that say where ("  <detail>"), and, only when stderr is a terminal, a progress bar redrawn in place

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shell/view.h"

namespace shell {

class ConsoleView : public View {
 public:
  ConsoleView(std::string pathFrom, std::string pathTo, std::FILE* out, std::FILE* err, bool barOnErr);
  ~ConsoleView() override;

  std::string PathFromText() override { return pathFrom_; }
  std::string PathToText() override { return pathTo_; }
  void SetStatusText(std::string_view text) override;
  void ShowProgressBar() override;
  void SetProgress(int value) override;
  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override;
  void MoveFocus(Focus focus) override;
  void HideConvertButton() override {}
  void StepFinished(const StepReport& report) override;
  void Notice(std::string_view text) override;
  void Detail(std::string_view text) override;

  // Prints a status text still waiting for its progress value, clears the bar, then the summary table.
  void Finish();

 private:
  struct Step {
    std::string source;
    std::string destination;
    std::uint64_t recordsRead;
    std::uint64_t recordsWritten;
    std::uint64_t textsCut;
    double seconds;
  };

  void ClearBar();
  void DrawBar();
  void FlushStatus(std::optional<int> value);

  std::string pathFrom_;
  std::string pathTo_;
  std::FILE* out_;
  std::FILE* err_;
  bool barOnErr_;
  bool barShown_ = false;
  bool barDrawn_ = false;
  int progress_ = 0;
  std::optional<std::string> pendingStatus_;
  std::vector<Step> steps_;
};

}  // namespace shell
