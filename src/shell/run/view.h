#pragma once
// What the conversion run needs from whoever shows it: the window, the command line, or a test recorder.
// The run calls these in the order the user would see the effects.

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

enum class Focus { kPathFrom, kPathTo, kExitButton };
enum class MessageKind { kError, kInformation };

// The run's own work around its steps: the copy of the 6.xx files made before the first change, and the
// record of how the run left them, written at its end. Neither is a step: the bar keeps the value the last
// step gave it, and the status line gets its step's text back when the work is over.
enum class CopyWork { kCopying, kRecording };

// How far that work is: bytes handled of all it has to handle (0 of 0 until it knows), and for how long.
struct CopyTally {
  CopyWork work = CopyWork::kCopying;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  double seconds = 0;
};

// What one table step did, for summaries.
struct StepReport {
  std::string_view source;       // component names
  std::string_view destination;
  std::string_view sourceFile;   // the tables' files, "BOLH.ADT"
  std::string_view destinationFile;
  std::uint64_t recordsRead = 0;
  std::uint64_t recordsWritten = 0;
  double seconds = 0;
  std::uint64_t textsCut = 0;    // texts longer than their destination column, stored cut to its size
};

class View {
 public:
  virtual ~View() = default;
  virtual std::string PathFromText() = 0;
  virtual std::string PathToText() = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void ShowProgressBar() = 0;
  virtual void SetProgress(int value) = 0;
  // Waits until the user closes the box. Titles: "Error", "Information", or the application title for
  // the standard error report.
  virtual void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) = 0;
  virtual void MoveFocus(Focus focus) = 0;
  virtual void HideConvertButton() = 0;
  // Beyond what the window shows: finished steps and files the store moved aside.
  virtual void StepFinished(const StepReport&) {}
  // The step a failure ended, when it had opened its destination: recordsRead counts the source records
  // read up to the failing one, recordsWritten what the destination holds on disk after the failure.
  virtual void StepStopped(const StepReport&) {}
  virtual void Notice(std::string_view) {}
  // Where the message just shown comes from (the step, record and column of a refused value; the store's
  // reason under the open check's fixed message). The window shows only the fixed messages.
  virtual void Detail(std::string_view) {}
  // Called now and then inside a long step: a window repaints what another window uncovered meanwhile.
  // It must take no user input and must not call back into the run.
  virtual void KeepPainted() {}
  // The copy or the record begins, goes on (after each piece: like KeepPainted, it takes no user input and
  // must not call back into the run), and ends, whether it succeeded or not. Every CopyBegins is followed
  // by one CopyEnded before anything else the run shows.
  virtual void CopyBegins(const CopyTally&) {}
  virtual void CopyAdvanced(const CopyTally&) { KeepPainted(); }
  virtual void CopyEnded(const CopyTally&, bool /*succeeded*/) {}
};

}  // namespace shell
