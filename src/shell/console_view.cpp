/*
 * Turns the calls of a conversion run into lines of text and a progress bar. Both streams may be
 * the same terminal, so the bar is taken off before a line is printed and can be drawn again after
 * it. A status text is held back until its progress value arrives or another call flushes it.
 * Finish must be called at the end to print a text still waiting and the summary.
 */
#include "shell/console_view.h"

#include <algorithm>

#include "shell/printable.h"

namespace shell {
namespace {
constexpr int kBarWidth = 40;
// A message names the value it refused; a long one (a whole memo read as text) is shortened.
constexpr std::size_t kShownMessageLength = 400;
}

// The two streams are borrowed: they are not closed here, and err_ must stay open until the
// destructor has run, since it may still write there.
ConsoleView::ConsoleView(std::string pathFrom, std::string pathTo, std::FILE* out, std::FILE* err, bool barOnErr)
    : pathFrom_(std::move(pathFrom)), pathTo_(std::move(pathTo)), out_(out), err_(err), barOnErr_(barOnErr) {}

ConsoleView::~ConsoleView() { ClearBar(); }

void ConsoleView::ClearBar() {
  if (!barDrawn_) return;
  // Returns to the first column and erases to the end of the line. The test above keeps these
  // control bytes out of a stream on which no bar was drawn.
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  barDrawn_ = false;
}

void ConsoleView::DrawBar() {
  if (!barOnErr_ || !barShown_) return;
  // Clamping keeps both repeat counts from going negative, which as size_t would be enormous. A
  // progress of 37 gives 37 * 40 / 100 = 14 marks and 26 dots.
  const int filled = std::clamp(progress_, 0, 100) * kBarWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  std::fprintf(err_, "\r[%s] %3d%%", bar.c_str(), progress_);
  std::fflush(err_);
  barDrawn_ = true;
}

// The run sets a step's status text first and its progress value right after; the line carries both.
void ConsoleView::FlushStatus(std::optional<int> value) {
  if (!pendingStatus_) return;
  ClearBar();
  if (value) {
    std::fprintf(out_, "[%3d%%] %s\n", *value, pendingStatus_->c_str());
  } else {
    std::fprintf(out_, "       %s\n", pendingStatus_->c_str());
  }
  std::fflush(out_);
  pendingStatus_.reset();
}

void ConsoleView::SetStatusText(std::string_view text) {
  // An earlier text that never got a value is printed without one, instead of being lost when
  // replaced.
  FlushStatus(std::nullopt);
  pendingStatus_ = std::string(text);
}

void ConsoleView::ShowProgressBar() {
  barShown_ = true;
  DrawBar();
}

void ConsoleView::SetProgress(int value) {
  progress_ = value;
  // Comes before DrawBar because printing the waiting text takes the bar off; with no text
  // waiting, the bar is simply overwritten in place.
  FlushStatus(value);
  DrawBar();
}

void ConsoleView::ShowMessage(MessageKind kind, std::string_view, std::string_view text) {
  FlushStatus(std::nullopt);
  ClearBar();
  const std::string shown = Printable(text, kShownMessageLength);
  if (kind == MessageKind::kError) {
    std::fprintf(err_, "Error: %s\n", shown.c_str());
    std::fflush(err_);
  } else {
    std::fprintf(out_, "%s\n", shown.c_str());
    std::fflush(out_);
  }
  DrawBar();
}

// Where the window would put the cursor tells which folder the message was about.
void ConsoleView::MoveFocus(Focus focus) {
  if (focus == Focus::kExitButton) return;
  ClearBar();
  if (focus == Focus::kPathFrom) {
    std::fprintf(err_, "  source folder (--from): %s\n", Printable(pathFrom_).c_str());
  } else {
    std::fprintf(err_, "  destination folder (--to): %s\n", Printable(pathTo_).c_str());
  }
  std::fflush(err_);
  DrawBar();
}

void ConsoleView::StepFinished(const StepReport& report) {
  steps_.push_back({std::string(report.source), std::string(report.destination), report.recordsRead,
                    report.recordsWritten, report.textsCut, report.seconds});
}

void ConsoleView::Notice(std::string_view text) {
  FlushStatus(std::nullopt);
  ClearBar();
  std::fprintf(out_, "Note: %s\n", Printable(text).c_str());
  std::fflush(out_);
  DrawBar();
}

void ConsoleView::Detail(std::string_view text) {
  FlushStatus(std::nullopt);
  ClearBar();
  std::fprintf(err_, "  %s\n", Printable(text, kShownMessageLength).c_str());
  std::fflush(err_);
  DrawBar();
}

void ConsoleView::Finish() {
  // Done before the early return, so that a run without finished steps still shows its last status
  // text and leaves no bar behind.
  FlushStatus(std::nullopt);
  ClearBar();
  if (steps_.empty()) return;
  std::size_t width = 5;  // "Table"
  // The 4 is the length of " -> ": two names of 8 characters give a column 20 wide.
  for (const Step& s : steps_) width = std::max(width, s.source.size() + 4 + s.destination.size());
  const int w = static_cast<int>(width);
  // "Cut": texts longer than their destination column, stored cut to its size.
  std::fprintf(out_, "\n%-*s %12s %12s %9s %9s\n", w, "Table", "Read", "Written", "Seconds", "Cut");
  for (const Step& s : steps_) {
    const std::string table = s.source + " -> " + s.destination;
    std::fprintf(out_, "%-*s %12llu %12llu %9.2f %9llu\n", w, table.c_str(),
                 static_cast<unsigned long long>(s.recordsRead), static_cast<unsigned long long>(s.recordsWritten),
                 s.seconds, static_cast<unsigned long long>(s.textsCut));
  }
  std::fflush(out_);
}

}  // namespace shell
