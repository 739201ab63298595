// The run on a terminal, shown by ConsoleView into two in-memory streams: what goes to each, in which order.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/console/console_view.h"

namespace {

using shell::ConsoleView;
using shell::Focus;
using shell::MessageKind;

// A temporary stream read back whole.
class Stream {
 public:
  Stream() : file_(std::tmpfile()) {}
  ~Stream() { std::fclose(file_); }
  std::FILE* get() const { return file_; }
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(ConsoleView, StatusLinesCarryTheirProgressAndFailuresGoToTheErrorStream) {
  Stream out, err;
  {
    ConsoleView view({"/old", "--from"}, {"/new", "quarrowbol in /q/ads.ini"}, out.get(), err.get(), false);
    view.ShowProgressBar();
    view.SetStatusText("BOLH File Converted");
    view.SetProgress(10);
    view.StepFinished({"FromBOLH", "ToBOLH", "BOLH.ADT", "BOLH.ADT", 3, 3, 0.5, 2});
    view.SetStatusText("Waiting");              // a text the run never gives a value
    view.Notice("moved stale index file aside: a.ADI -> a.ADI.stale");
    view.ShowMessage(MessageKind::kError, "Error", "Files do not exist in this folder.  Try again.");
    view.MoveFocus(Focus::kPathFrom);
    view.Detail("FromBOLH: the table 'BOLH.ADT' does not exist");
    view.MoveFocus(Focus::kPathTo);
    view.MoveFocus(Focus::kExitButton);
    view.ShowMessage(MessageKind::kInformation, "Information", "All Files have been Converted!");
    // What comes from a file cannot drive the terminal.
    view.ShowMessage(MessageKind::kError, "Title", "'\x1b[2J' is not a valid date");
    // A failure with a second one behind it (the window's box shows them on lines of their own).
    view.ShowMessage(MessageKind::kError, "Title",
                     "cannot write 'b': No space left on device.\nThe copy could not record it.");
    // The step the failure ended is summed up with the finished ones, and marked.
    view.StepStopped({"fromcarrier", "ToCarr", "carrier.ADT", "carr.ADT", 12, 11, 0.25, 1});
    view.Finish();
  }
  EXPECT_EQ(out.Text(),
            "[ 10%] BOLH File Converted\n"
            "       Waiting\n"
            "Note: moved stale index file aside: a.ADI -> a.ADI.stale\n"
            "All Files have been Converted!\n"
            "\n"
            "Old -> 6.xx                     Read      Written   Seconds       Cut\n"
            "BOLH.ADT -> BOLH.ADT               3            3      0.50         2\n"
            "carrier.ADT -> carr.ADT           12           11      0.25         1  the run stopped here\n"
            "Total, 2 tables                   15           14      0.75         3\n");
  EXPECT_EQ(err.Text(),
            "Error: Files do not exist in this folder.  Try again.\n"
            "  old folder (--from): /old\n"
            "  FromBOLH: the table 'BOLH.ADT' does not exist\n"
            "  6.xx folder (quarrowbol in /q/ads.ini): /new\n"
            "Error: '\\x1B[2J' is not a valid date\n"
            "Error: cannot write 'b': No space left on device.\n"
            "Error: The copy could not record it.\n");
}

TEST(ConsoleView, TheBarIsDrawnOnlyOnATerminalAndClearedBeforeEveryLine) {
  Stream out, err;
  {
    ConsoleView view({"/old", "--from"}, {"/new", "--to"}, out.get(), err.get(), true);
    view.SetStatusText("Alpha");
    view.ShowProgressBar();
    view.SetProgress(50);
    view.Finish();
  }
  EXPECT_EQ(out.Text(), "[ 50%] Alpha\n");
  const std::string half = std::string(20, '#') + std::string(20, '.');
  EXPECT_EQ(err.Text(), "\r[" + std::string(40, '.') + "]   0%\r\033[K\r[" + half + "]  50%\r\033[K");
}

TEST(ConsoleView, ARunWithoutFinishedStepsPrintsNoSummary) {
  Stream out, err;
  ConsoleView view({"/old", "--from"}, {"/new", "--to"}, out.get(), err.get(), false);
  view.Finish();
  EXPECT_EQ(out.Text(), "");
}

}  // namespace
