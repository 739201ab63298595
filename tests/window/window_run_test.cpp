// A run started by the Convert button, as the window shows it: the bar, the status line, the boxes with
// their titles as shown, the focus and the Convert button; the keyboard's Enter and the folder pickers;
// painting during a run. Runs go over real tables in temporary folders.

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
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
using windowtest::PickerAnswerer;

class WindowRun : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::filesystem::path root = dir.path().toStdString();
  std::filesystem::path from = root / "old";
  std::filesystem::path to = root / "new";

  void SetUp() override {
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
    // As the program does at its start: message box titles are checked as the window manager shows them.
    shell::qt::ApplyApplicationTitle(tiny::kWithoutMessage);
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
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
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
  MainWindow window(tiny::kWithMessage, root / "ads.ini", store::FileSystem::System());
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
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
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

// A later table missing: every table is opened before anything changes, so the run stops through the
// standard error report with nothing converted, and once the table is back a second click converts.
TEST_F(WindowRun, ALaterTableMissingChangesNothingAndTheUserCanTryAgain) {
  tiny::MakeTables(from, to, {"ann"});
  std::filesystem::rename(from / "b.ADT", root / "b.ADT");
  BoxAnswerer answerer;
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
  Open(window);
  Find<QPushButton>(window, "btnConvert")->click();

  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].rfind("error 'Tiny Conversion Program': FromB: ", 0), 0u) << answerer.boxes[0];
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "");
  EXPECT_EQ(Find<QProgressBar>(window, "ProgressBar1")->value(), 1);
  EXPECT_EQ(store::Table::Open(to, "a6.ADT", store::OpenMode::kShared, "check", store::FileSystem::System())->LiveRecordCount(), 0u);

  std::filesystem::rename(root / "b.ADT", from / "b.ADT");
  Find<QPushButton>(window, "btnConvert")->click();
  EXPECT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "All Files Converted");
  EXPECT_FALSE(Find(window, "btnConvert")->isVisible());
  window.close();
}

TEST_F(WindowRun, EnterAndKeypadEnterPressTheFocusedButton) {
  // Convert holds the focus when the window opens, Exit after a completion without a closing message.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "keypad Enter");
    tiny::MakeTables(from, to, {"ann"});
    BoxAnswerer answerer;
    MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
    Open(window);
    ASSERT_EQ(QApplication::focusWidget(), Find(window, "btnConvert"));
    QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "All Files Converted");

    ASSERT_EQ(QApplication::focusWidget(), Find(window, "btnExit"));
    QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(answerer.boxes.empty());
    std::filesystem::remove_all(from);
    std::filesystem::remove_all(to);
    SetUp();
  }
}

TEST_F(WindowRun, EachFolderPickerOpensFromTheKeyboard) {
  // Tab from a field reaches its browse button; Space, Enter or keypad Enter opens the picker on the
  // field's folder, and the folder chosen replaces the field's text.
  const std::filesystem::path chosen = root / "chosen";
  std::filesystem::create_directories(chosen);
  struct Case {
    const char* field;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{"pathFrom", Qt::Key_Return, Qt::NoModifier}, Case{"pathTo", Qt::Key_Enter, Qt::KeypadModifier},
                        Case{"pathFrom", Qt::Key_Space, Qt::NoModifier}}) {
    SCOPED_TRACE(std::string(c.field) + " " + QTest::toString(c.key));
    PickerAnswerer answerer(QString::fromStdString(chosen.string()));
    MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
    Open(window);
    auto* field = Find<FolderField>(window, c.field);
    const std::string folder = field->text().toStdString();
    field->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field->browseButton());
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);

    ASSERT_EQ(answerer.pickers.size(), 1u);
    EXPECT_EQ(answerer.pickers[0].folder, folder);
    EXPECT_EQ(answerer.pickers[0].title, answerer.pickers[0].ownTitle);  // nothing appended
    EXPECT_FALSE(answerer.pickers[0].title.empty());
    EXPECT_EQ(field->text().toStdString(), chosen.string());
    window.close();
  }
}

TEST_F(WindowRun, ARunRepaintsWhatTheWindowSystemAsksForButTakesNoInput) {
  // A display server queues an expose (another window moved away) and a click on Exit while the run holds
  // the thread. The expose is painted before the run ends; the click never arrives.
  tiny::MakeTables(from, to, {"ann", "bob"});
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
  Open(window);
  auto* bar = Find<QProgressBar>(window, "ProgressBar1");
  auto* status = Find<QLabel>(window, "TxtFileConverted");
  auto* exit = Find<QPushButton>(window, "btnExit");
  auto midRun = [&] { return bar->isVisible() && status->text() != "All Files Converted"; };

  struct Recorder : QObject {
    std::function<bool()> midRun;
    QObject* handle = nullptr;
    QWidget* label = nullptr;  // away from the status line and the bar, which the run repaints itself
    int paintsMidRun = 0;
    int inputMidRun = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && watched == label && midRun()) ++paintsMidRun;
      // Seen where the window system delivers it, ahead of the window's own input blocking.
      if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
          watched == handle && midRun()) {
        ++inputMidRun;
      }
      return false;
    }
  } recorder;
  recorder.midRun = midRun;
  recorder.label = Find(window, "Label1");
  QWindow* handle = window.windowHandle();
  recorder.handle = handle;
  qApp->installEventFilter(&recorder);

  const QPointF local = exit->mapTo(&window, exit->rect().center());
  const QPointF global = window.mapToGlobal(local);
  using Queued = QWindowSystemInterface::AsynchronousDelivery;
  QWindowSystemInterface::handleExposeEvent<Queued>(handle, QRegion(QRect(QPoint(0, 0), window.size())));
  QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::LeftButton, Qt::LeftButton,
                                                   QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<Queued>(handle, local, global, Qt::NoButton, Qt::LeftButton,
                                                   QEvent::MouseButtonRelease);
  Find<QPushButton>(window, "btnConvert")->click();
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&recorder);

  EXPECT_GT(recorder.paintsMidRun, 0);
  EXPECT_EQ(recorder.inputMidRun, 0);
  EXPECT_EQ(status->text(), "All Files Converted");
  EXPECT_TRUE(window.isVisible());  // the queued click on Exit was dropped
  window.close();
}

// While the run copies the 6.xx files and records at its end how it left them, the status line says so and
// Convert cannot be pressed; the words go when the work ends, whether the run completes or the copy fails,
// and the focus is where it was.
TEST_F(WindowRun, TheStatusLineSaysWhatTheCopyAndTheRecordDoUntilTheyEnd) {
  struct Watch : QObject {
    QLabel* status = nullptr;
    QPushButton* convert = nullptr;
    std::function<void()> whileCopying;
    std::vector<std::pair<std::string, bool>> painted;  // the status text, and whether Convert could be pressed
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched == status && event->type() == QEvent::Paint) {
        painted.emplace_back(status->text().toStdString(), convert->isEnabled());
        if (whileCopying && painted.back().first.starts_with("Copying")) whileCopying();
      }
      return false;
    }
    bool Shown(std::string_view words) const {
      return std::any_of(painted.begin(), painted.end(), [&](const auto& p) { return p.first.starts_with(words); });
    }
    bool ConvertPressableWhile(std::string_view words) const {
      return std::any_of(painted.begin(), painted.end(),
                         [&](const auto& p) { return p.first.starts_with(words) && p.second; });
    }
  };
  constexpr std::string_view kCopying = "Copying the 6.xx files before converting ...";
  constexpr std::string_view kRecording = "Recording how the run left the 6.xx files ...";

  for (const bool copyFails : {false, true}) {
    SCOPED_TRACE(copyFails ? "the copy fails" : "the run completes");
    for (const auto& folder : {from, to}) {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
    }
    tiny::MakeTables(from, to, {"ann", "bob"});
    BoxAnswerer answerer;
    MainWindow window(tiny::kWithMessage, root / "ads.ini", store::FileSystem::System());
    Open(window);
    auto* status = Find<QLabel>(window, "TxtFileConverted");
    auto* convert = Find<QPushButton>(window, "btnConvert");
    Watch watch;
    watch.status = status;
    watch.convert = convert;
    if (copyFails) {
      // The copy's folder goes as the copy begins: its first file cannot be written.
      watch.whileCopying = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(to)) {
          if (entry.path().filename().string().starts_with("before-")) std::filesystem::remove_all(entry.path());
        }
      };
    }
    qApp->installEventFilter(&watch);
    convert->click();
    qApp->removeEventFilter(&watch);

    EXPECT_TRUE(watch.Shown(kCopying));
    EXPECT_FALSE(watch.ConvertPressableWhile(kCopying));
    if (copyFails) {
      EXPECT_FALSE(watch.Shown(kRecording));
      ASSERT_EQ(answerer.boxes.size(), 1u);
      EXPECT_TRUE(answerer.boxes[0].starts_with("error")) << answerer.boxes[0];
      EXPECT_EQ(status->text(), "");  // as before the run
    } else {
      EXPECT_TRUE(watch.Shown(std::string(kCopying) + " 100%")) << "how far";
      EXPECT_TRUE(watch.Shown(kRecording));
      EXPECT_FALSE(watch.ConvertPressableWhile(kRecording));
      EXPECT_EQ(status->text(), "All Files Converted");
    }
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_EQ(window.focusWidget(), convert);
    window.close();
  }
}

}  // namespace
