// The destination folder setting as the window reads it when it opens and writes it when it closes.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <string>

#include "plans/plans.h"
#include "shell/qt/folder_field.h"
#include "shell/qt/main_window.h"
#include "window_support.h"

namespace {

using shell::qt::FolderField;
using shell::qt::MainWindow;
using windowtest::BoxAnswerer;
using windowtest::Find;
using windowtest::ReadFile;
using windowtest::WriteFile;

// Each test gets its own temporary folder. Nothing creates ads.ini here, so a test that writes
// none starts without the file. The path is built from dir, so dir has to stay declared first.
class WindowSetting : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::filesystem::path ini = std::filesystem::path(dir.path().toStdString()) / "ads.ini";

  // Opens the window over the current ads.ini and gives the text pathTo shows.
  std::string OpenAndReadPathTo(MainWindow& window) {
    window.show();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return Find<FolderField>(window, "pathTo")->text().toStdString();
  }
};

TEST_F(WindowSetting, PathToIsTheValueLessItsLastTwoCharacters) {
  struct Case {
    const char* file;
    const char* pathTo;
  };
  // ABCDE loses DE and shows ABC; AB loses everything; A is shorter than the two characters to
  // drop and still gives an empty field.
  const Case cases[] = {
      {"[Databases]\nquarrowbol=ABCDE\n", "ABC"},
      {"[Databases]\nquarrowbol=AB\n", ""},
      {"[Databases]\nquarrowbol=A\n", ""},
      {"[Databases]\r\nquarrowbol=/srv/bol6/data/;X\r\n", "/srv/bol6/data/"},
      {"[DATABASES]\nQuarrowBOL=ABCDE\n", "ABC"},                  // sections and keys without regard to case
      {"[Other]\nquarrowbol=ABCDE\n", ""},                         // another section's key is not the setting
      {"[Databases]\nVersion=0\n", ""},                            // key missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Written before the window opens, since opening is what reads it. WriteFile truncates, so
    // nothing carries over from the case before.
    WriteFile(ini, c.file);
    MainWindow window(plans::Plan5x(), ini, store::FileSystem::System());
    EXPECT_EQ(OpenAndReadPathTo(window), c.pathTo);
  }
}

TEST_F(WindowSetting, WithoutAdsIniPathToIsEmptyAndClosingCreatesIt) {
  MainWindow window(plans::Plan4x(), ini, store::FileSystem::System());
  EXPECT_EQ(OpenAndReadPathTo(window), "");
  // Opening only reads; the file appears with the close that follows.
  EXPECT_FALSE(std::filesystem::exists(ini));
  Find<QPushButton>(window, "btnExit")->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(ReadFile(ini), "[Databases]\nquarrowbol=\nVersion=0\n");
}

TEST_F(WindowSetting, ClosingWritesBackTheValueReadWhateverTheUserTyped) {
  // Exit and the close box save alike; every other byte stays.
  for (bool byExitButton : {true, false}) {
    SCOPED_TRACE(byExitButton ? "Exit button" : "close box");
    // The upper-case key, the comment line, the unrelated key and the second section are there to
    // show that saving leaves them as they were.
    WriteFile(ini, "; engine settings\n[Databases]\nQUARROWBOL=C:\\BOL6\\data\\;1\nother=kept\n\n[Server]\nport=6262\n");
    MainWindow window(plans::Plan31x(), ini, store::FileSystem::System());
    EXPECT_EQ(OpenAndReadPathTo(window), "C:\\BOL6\\data\\");
    // This text must not reach the file: the value read at opening, with the ;1 that the field
    // does not show, is what goes back.
    Find<FolderField>(window, "pathTo")->setText("/somewhere/else");
    if (byExitButton) {
      Find<QPushButton>(window, "Office97Button2")->click();
    } else {
      window.close();
    }
    EXPECT_FALSE(window.isVisible());
    const std::string written = ReadFile(ini);
    // Version=0 is new: it joins the end of its own section, ahead of the blank line before
    // [Server].
    EXPECT_EQ(written, "; engine settings\n[Databases]\nQUARROWBOL=C:\\BOL6\\data\\;1\nother=kept\nVersion=0\n\n"
                       "[Server]\nport=6262\n");
  }
}

TEST_F(WindowSetting, AFailedWriteIsReportedAndTheWindowClosesAnyway) {
  // The folder "missing" is never created, so the file cannot be opened for writing.
  const std::filesystem::path unwritable = std::filesystem::path(dir.path().toStdString()) / "missing" / "ads.ini";
  const plans::Plan& plan = plans::Plan252();
  shell::qt::ApplyApplicationTitle(plan);
  // Has to exist before the close: the error box runs its own event loop, and only this object's
  // timer answers it.
  BoxAnswerer answerer;
  MainWindow window(plan, unwritable, store::FileSystem::System());
  EXPECT_EQ(OpenAndReadPathTo(window), "");
  window.close();
  EXPECT_FALSE(window.isVisible());
  ASSERT_EQ(answerer.boxes.size(), 1u);
  // The standard error report, titled with the application title.
  EXPECT_EQ(answerer.boxes[0],
            "error '" + std::string(plan.applicationTitle) + "': Unable to write to " + unwritable.string() + ".");
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(WindowSetting, AWindowNeverShownLeavesTheFileAlone) {
  WriteFile(ini, "[Databases]\nquarrowbol=ABCDE\n");
  { MainWindow window(plans::Plan5x(), ini, store::FileSystem::System()); }
  // Saving would have added Version=0, so unchanged text shows that destroying an unshown window
  // saves nothing.
  EXPECT_EQ(ReadFile(ini), "[Databases]\nquarrowbol=ABCDE\n");
}

}  // namespace
