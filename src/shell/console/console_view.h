#pragma once
// The run on a terminal: what the window would show, as lines, in the same order.
//
//   stdout  the two folders and where each was named (PrintFolders, before the run changes anything);
//           "[ 10%] BOLH File Converted" for every status text, with the progress value set after it;
//           information boxes; notices; at the end a summary of every table the run touched, with totals
//           only when stdout is a terminal: a line as the copy of the 6.xx files (and the record at the
//           end) begins, and one with its size and time as it ends
//   stderr  error boxes ("Error: <text>") with the lines that say where ("  <detail>"), and, only when stderr is a terminal, a progress bar redrawn in place

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shell/run/view.h"

namespace shell {

// A folder of the run and where it was named: "--from", "--to", or "quarrowbol in /opt/q/ads.ini".
struct RunFolder {
  std::string path;
  std::string origin;
};

// "Old folder:  /data/old (--from)" and "6.xx folder: /data/new (quarrowbol in /opt/q/ads.ini)", each path
// made absolute, so that a relative one is seen as the run will read it.
void PrintFolders(const RunFolder& from, const RunFolder& to, std::FILE* out);

class ConsoleView : public View {
 public:
  ConsoleView(RunFolder from, RunFolder to, std::FILE* out, std::FILE* err, bool barOnErr, bool outOnTerminal = false);
  ~ConsoleView() override;

  std::string PathFromText() override { return from_.path; }
  std::string PathToText() override { return to_.path; }
  void SetStatusText(std::string_view text) override;
  void ShowProgressBar() override;
  void SetProgress(int value) override;
  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override;
  void MoveFocus(Focus focus) override;
  void HideConvertButton() override {}
  void StepFinished(const StepReport& report) override;
  void StepStopped(const StepReport& report) override;
  void Notice(std::string_view text) override;
  void Detail(std::string_view text) override;
  void CopyBegins(const CopyTally& tally) override;
  void CopyEnded(const CopyTally& tally, bool succeeded) override;

  // Prints a status text still waiting for its progress value, clears the bar, then the summary table.
  void Finish();

 private:
  struct Step {
    std::string tables;  // "BOLH.ADT -> BOLH.ADT" (table_names.h)
    std::uint64_t recordsRead;
    std::uint64_t recordsWritten;
    std::uint64_t textsCut;
    double seconds;
    bool stopped;  // the step the run failed in
  };

  void ClearBar();
  void DrawBar();
  void FlushStatus(std::optional<int> value);

  RunFolder from_;
  RunFolder to_;
  std::FILE* out_;
  std::FILE* err_;
  bool barOnErr_;
  bool outOnTerminal_;
  bool barShown_ = false;
  bool barDrawn_ = false;
  int progress_ = 0;
  std::optional<std::string> pendingStatus_;
  std::vector<Step> steps_;
};

}  // namespace shell
