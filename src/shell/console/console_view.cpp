#include "shell/console/console_view.h"

#include <algorithm>
#include <filesystem>

#include "shell/copy_words.h"
#include "shell/tables/printable.h"
#include "shell/tables/table_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {
constexpr int kBarWidth = 40;
// A message names the value it refused; a long one (a whole memo read as text) is shortened.
constexpr std::size_t kShownMessageLength = 400;
}

void PrintFolders(const RunFolder& from, const RunFolder& to, std::FILE* out) {
  auto line = [out](const char* label, const RunFolder& folder) {
    const std::string shown =
        folder.path.empty() ? folder.path : store::Utf8(store::AbsolutePath(store::PathFromUtf8(folder.path)));
    std::fprintf(out, "%s %s (%s)\n", label, Printable(shown).c_str(), Printable(folder.origin).c_str());
  };
  line("Old folder: ", from);
  line("6.xx folder:", to);
  std::fflush(out);
}

ConsoleView::ConsoleView(RunFolder from, RunFolder to, std::FILE* out, std::FILE* err, bool barOnErr,
                         bool outOnTerminal)
    : from_(std::move(from)), to_(std::move(to)), out_(out), err_(err), barOnErr_(barOnErr),
      outOnTerminal_(outOnTerminal) {}

ConsoleView::~ConsoleView() { ClearBar(); }

void ConsoleView::ClearBar() {
  if (!barDrawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  barDrawn_ = false;
}

void ConsoleView::DrawBar() {
  if (!barOnErr_ || !barShown_) return;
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
  FlushStatus(std::nullopt);
  pendingStatus_ = std::string(text);
}

void ConsoleView::ShowProgressBar() {
  barShown_ = true;
  DrawBar();
}

void ConsoleView::SetProgress(int value) {
  progress_ = value;
  FlushStatus(value);
  DrawBar();
}

void ConsoleView::ShowMessage(MessageKind kind, std::string_view, std::string_view text) {
  FlushStatus(std::nullopt);
  ClearBar();
  // A message that holds several (a failure, then a flush or the copy failing behind it) is one per line,
  // as the window's box shows it.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string shown = Printable(text.substr(start, end - start), kShownMessageLength);
    if (kind == MessageKind::kError) {
      std::fprintf(err_, "Error: %s\n", shown.c_str());
    } else {
      std::fprintf(out_, "%s\n", shown.c_str());
    }
    start = end + 1;
  }
  std::fflush(kind == MessageKind::kError ? err_ : out_);
  DrawBar();
}

// Where the window would put the cursor tells which folder the message was about.
void ConsoleView::MoveFocus(Focus focus) {
  if (focus == Focus::kExitButton) return;
  ClearBar();
  const RunFolder& folder = focus == Focus::kPathFrom ? from_ : to_;
  std::fprintf(err_, "  %s (%s): %s\n", focus == Focus::kPathFrom ? "old folder" : "6.xx folder",
               Printable(folder.origin).c_str(), Printable(folder.path).c_str());
  std::fflush(err_);
  DrawBar();
}

void ConsoleView::StepFinished(const StepReport& report) {
  steps_.push_back({StepTables(report.sourceFile, report.destinationFile), report.recordsRead, report.recordsWritten,
                    report.textsCut, report.seconds, false});
}

void ConsoleView::StepStopped(const StepReport& report) {
  StepFinished(report);
  steps_.back().stopped = true;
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

// Someone watching sees why the run pauses; a log or a script gets no lines it did not have before.
void ConsoleView::CopyBegins(const CopyTally& tally) {
  if (!outOnTerminal_) return;
  ClearBar();
  std::fprintf(out_, "%s\n", CopyBeginsLine(tally.work).c_str());
  std::fflush(out_);
  DrawBar();
}

void ConsoleView::CopyEnded(const CopyTally& tally, bool succeeded) {
  if (!outOnTerminal_) return;
  ClearBar();
  std::fprintf(out_, "%s\n", CopyEndedLine(tally, succeeded).c_str());
  std::fflush(out_);
  DrawBar();
}

void ConsoleView::Finish() {
  FlushStatus(std::nullopt);
  ClearBar();
  if (steps_.empty()) return;
  Step total{"Total, " + std::to_string(steps_.size()) + (steps_.size() == 1 ? " table" : " tables"), 0, 0, 0, 0, false};
  for (const Step& s : steps_) {
    total.recordsRead += s.recordsRead;
    total.recordsWritten += s.recordsWritten;
    total.textsCut += s.textsCut;
    total.seconds += s.seconds;
  }
  std::size_t width = total.tables.size();
  for (const Step& s : steps_) width = std::max(width, s.tables.size());
  const int w = static_cast<int>(width);
  // "Old -> 6.xx": the tables by their files. "Written": the records the step stored; for the step a failure
  // stopped, what its 6.xx table holds now. "Cut": texts longer than their 6.xx column, stored cut to fit.
  std::fprintf(out_, "\n%-*s %12s %12s %9s %9s\n", w, "Old -> 6.xx", "Read", "Written", "Seconds", "Cut");
  auto row = [&](const Step& s) {
    std::fprintf(out_, "%-*s %12llu %12llu %9.2f %9llu%s\n", w, s.tables.c_str(),
                 static_cast<unsigned long long>(s.recordsRead), static_cast<unsigned long long>(s.recordsWritten),
                 s.seconds, static_cast<unsigned long long>(s.textsCut), s.stopped ? "  the run stopped here" : "");
  };
  for (const Step& s : steps_) row(s);
  row(total);
  std::fflush(out_);
}

}  // namespace shell
