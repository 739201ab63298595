// A run started by the Convert button, as the window shows it: the bar, the status line, the boxes, the
// focus and the Convert button. Runs go over real tables in temporary folders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <string>

#include "shell/qt/folder_field.h"
#include "shell/qt/main_window.h"
#include "tiny_plan.h"
#include "window_support.h"

namespace {

using shell::qt::FolderField;
using shell::qt::MainWindow;
using windowtest::BoxAnswerer;
using windowtest::Find;

class WindowRun : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::filesystem::path root = dir.path().toStdString();
  std::filesystem::path from = root / "old";
  std::filesystem::path to = root / "new";

  void SetUp() override {
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
  }

  // Shows the window with both folder fields pointing at the test's folders.
  void Open(MainWindow& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Find<FolderField>(window, "pathFrom")->setText(QString::fromStdString(from.string()));
    Find<FolderField>(window, "pathTo")->setText(QString::fromStdString(to.string()));
  }
};

TEST_F(WindowRun, CompletionWithoutMessageHidesConvertAndFocusesExit) {
  tiny::MakeTables(from, to, {"ann", "bob"});
  BoxAnswerer answerer;
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini");
  Open(window);
  auto* bar = Find<QProgressBar>(window, "ProgressBar1");
  auto* convert = Find<QPushButton>(window, "btnConvert");
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), convert);

  convert->click();

  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "All Files Converted");
  EXPECT_FALSE(convert->isVisible());
  EXPECT_EQ(window.focusWidget(), Find(window, "btnExit"));
  EXPECT_TRUE(answerer.boxes.empty());
  window.close();
}

TEST_F(WindowRun, CompletionWithMessageShowsTheBoxAndKeepsConvert) {
  tiny::MakeTables(from, to, {"ann"});
  BoxAnswerer answerer;
  MainWindow window(tiny::kWithMessage, root / "ads.ini");
  Open(window);
  auto* convert = Find<QPushButton>(window, "btnConvert");
  convert->click();

  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0], "information 'Information': All Files have been Converted!");
  EXPECT_EQ(Find<QProgressBar>(window, "ProgressBar1")->value(), 100);
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "All Files Converted");
  EXPECT_TRUE(convert->isVisible());
  EXPECT_EQ(window.focusWidget(), convert);
  window.close();
}

TEST_F(WindowRun, FailedOpenCheckShowsBothBoxesAndTakesNoInputMeanwhile) {
  // No tables at all: both sides of the open check fail. While a box is open, neither the Exit button
  // nor the close box ends the program.
  BoxAnswerer answerer;
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini");
  Open(window);
  auto* exit = Find<QPushButton>(window, "btnExit");
  answerer.whileOpen = [&] {
    QTest::mouseClick(exit, Qt::LeftButton);
    window.close();
  };
  Find<QPushButton>(window, "btnConvert")->click();

  const std::string box = "error 'Error': Files do not exist in this folder.  Try again.";
  EXPECT_EQ(answerer.boxes, (std::vector<std::string>{box, box}));
  EXPECT_TRUE(window.isVisible());
  auto* bar = Find<QProgressBar>(window, "ProgressBar1");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "");
  EXPECT_EQ(window.focusWidget(), static_cast<QWidget*>(Find<FolderField>(window, "pathTo")->edit()));

  // The run is over: input counts again.
  answerer.whileOpen = nullptr;
  exit->click();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowRun, FailureInAStepIsTheStandardErrorReport) {
  tiny::MakeTables(from, to, {"ann"});
  std::filesystem::remove(from / "b.ADT");
  BoxAnswerer answerer;
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini");
  Open(window);
  Find<QPushButton>(window, "btnConvert")->click();

  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].rfind("error 'Tiny Conversion Program': FromB: ", 0), 0u) << answerer.boxes[0];
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "Alpha File Converted");
  EXPECT_EQ(Find<QProgressBar>(window, "ProgressBar1")->value(), 50);
  EXPECT_TRUE(Find(window, "btnConvert")->isVisible());
  window.close();
}

}  // namespace
