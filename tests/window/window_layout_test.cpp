// What each program's window shows when it opens, checked against the texts as the programs must show them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "plans/plans.h"
#include "shell/qt/folder_field.h"
#include "shell/qt/main_window.h"
#include "window_support.h"

namespace {

using shell::qt::FolderField;
using shell::qt::MainWindow;
using windowtest::Find;

constexpr const char* kWarning6 =
    "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.6.xx";
constexpr const char* kSelect6 = "Select the folder where Version 6.xx files exist.";

struct Label {
  const char* name;
  const char* text;
  bool warning = false;
};

struct Expected {
  const plans::Plan& (*plan)();
  const char* title;
  const char* caption;
  std::vector<Label> labels;
  std::vector<const char*> order;  // components top to bottom; the buttons come last, side by side
  std::vector<const char*> hidden;
  const char* pathFrom;
  const char* convert;
  const char* exit;
  int statusPointSize;
  bool statusCentred;
  bool statusVisible;
  bool pathToPickerOnField;
};

const std::vector<Expected>& Deliverables() {
  static const std::vector<Expected> rows{
      {plans::Plan4x,
       "Quarrow BOL Data Conversion Program v 4.xx - 6.xx",
       "Conversion of Data Files from 4.xx - 6.xx",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 4.xx to Version 6.xx"},
        {"Label4", kWarning6, true},
        {"Label2",
         "Select the folder where Version 4.xx files exist. \r\nThey should be in: \r\n"
         "C:\\Program Files\\Quarrow Bill of Lading 4"},
        {"Label3", kSelect6}},
       {"Label1", "Label4", "Label2", "pathFrom", "Label3", "pathTo", "ProgressBar1", "TxtFileConverted"},
       {},
       "C:\\Program Files\\Quarrow Bill of Lading 4",
       "btnConvert",
       "btnExit",
       10,
       false,
       true,
       true},
      {plans::Plan5x,
       "Quarrow BOL Data Conversion Program v 5.xx - 6.xx",
       "Conversion of Data Files from 5.xx - 6.xx",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 5.xx to Version 6.xx"},
        {"Label4", kWarning6, true},
        {"Label2",
         "Select the folder where Version 5.xx files exist. \r\nThey should be in: \r\n"
         "C:\\Program Files\\Quarrow Bill of Lading 5\\data"},
        {"Label3", kSelect6}},
       {"Label1", "Label4", "Label2", "pathFrom", "Label3", "pathTo", "ProgressBar1", "TxtFileConverted"},
       {},
       "C:\\Program Files\\Quarrow Bill of Lading 5\\data",
       "btnConvert",
       "btnExit",
       10,
       true,
       true,
       true},
      {plans::Plan31x,
       "Quarrow BOL Data Conversion Program v 3.1x - 6.xx",
       "Conversion of Data Files from 3.1x - 6.xx",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 3.1x to Version 6.xx"},
        {"Label4", "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.5.xx", true},
        {"Label2",
         "Select the folder where Version 3.1x files exist. \r\nThey should be in: \r\n"
         "C:\\Program Files\\Quarrow Bill of Lading 3"},
        {"Label3", kSelect6}},
       {"Label1", "Label4", "Label2", "pathFrom", "TxtFileConverted", "Label3", "pathTo", "ProgressBar1"},
       {},
       "C:\\Program Files\\Quarrow Bill of Lading 3",
       "Office97Button1",
       "Office97Button2",
       8,
       false,
       true,
       true},
      {plans::Plan30x,
       "Quarrow BOL Data Conversion Program v 3.0x - 6.x",
       "Conversion of Data Files from 3.0x - 6.xx",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 3.0x to Version 6.xx"},
        {"Label4", kWarning6, true},
        {"Label2",
         "Select the folder where Version 3.0x files exist. \r\nThey should be in: \r\n"
         "C:\\Program Files\\Quarrow Bill of Lading 3"},
        {"Label3", kSelect6}},
       {"Label1", "Label4", "Label2", "pathFrom", "TxtFileConverted", "Label3", "pathTo", "ProgressBar1"},
       {},
       "C:\\Program Files\\Quarrow Bill of Lading 3",
       "Office97Button1",
       "Office97Button2",
       8,
       false,
       true,
       true},
      {plans::Plan252,
       "Quarrow BOL Data Conversion Program v2.52 - 6.xx",
       "Conversion of Data Files from 2.52 - 6.xx",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 2.52 to Version 6.xx"},
        {"Label2", "Select the folder where Version 2.52 files exist."},
        {"Label3", kSelect6}},
       {"Label1", "Label2", "pathFrom", "Label3", "pathTo", "ProgressBar1", "TxtFileConverted"},
       {},
       "C:\\Program Files\\Quarrow Bill of Lading",
       "Office97Button1",
       "Office97Button2",
       8,
       false,
       true,
       false},
      {plans::Plan211,
       "Quarrow BOL Data Conversion Program v2.11 - 6.x",
       "Conversion of Data Files from 2.11 - 6.xx",
       {{"Label4", "This program is used to convert the data files from \r\nQuarrow BOL Version 2.11 to Version 6.xx"},
        {"Label5", kWarning6, true},
        {"Label6",
         "Select the folder where Version 2.11 files exist. \r\nThey should be in: \r\n"
         "C:\\Program Files\\Quarrow Bill of Lading"},
        {"Label7", kSelect6}},
       {"Label4", "Label5", "Label6", "pathFrom", "Label7", "pathTo", "ProgressBar1"},
       {"Label1", "Label2", "Label3", "TxtFileConverted"},
       "C:\\Program Files\\Quarrow Bill of Lading",
       "Office97Button1",
       "Office97Button2",
       8,
       false,
       false,
       false},
  };
  return rows;
}

QString Shown(const char* stored) { return QString::fromLatin1(stored).replace("\r\n", "\n"); }

int Top(const QWidget& window, const QWidget* widget) { return widget->mapTo(&window, QPoint(0, 0)).y(); }

class WindowLayout : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::filesystem::path ini() const { return std::filesystem::path(dir.path().toStdString()) / "ads.ini"; }
};

TEST_F(WindowLayout, EveryProgramShowsItsTitlesTextsAndControls) {
  for (const Expected& e : Deliverables()) {
    const plans::Plan& plan = e.plan();
    SCOPED_TRACE(std::string(plan.program));
    shell::qt::ApplyApplicationTitle(plan);
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), e.title);

    MainWindow window(plan, ini());
    EXPECT_EQ(window.objectName(), "fmmain");
    EXPECT_EQ(window.windowTitle().toStdString(), e.caption);
    EXPECT_EQ(window.font().family(), "MS Sans Serif");
    EXPECT_EQ(window.font().pointSize(), 8);

    auto* bar = Find<QProgressBar>(window, "ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&window));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const Label& label : e.labels) {
      SCOPED_TRACE(label.name);
      auto* widget = Find<QLabel>(window, label.name);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->text(), Shown(label.text));
      EXPECT_TRUE(widget->isVisible());
      EXPECT_EQ(widget->palette().color(QPalette::WindowText), label.warning ? QColor(Qt::yellow) : QColor(Qt::white));
      EXPECT_FALSE(widget->autoFillBackground());
    }
    for (const char* name : e.hidden) {
      SCOPED_TRACE(name);
      auto* widget = Find(window, name);
      ASSERT_NE(widget, nullptr);
      EXPECT_FALSE(widget->isVisible());
    }
    EXPECT_NE(Find(window, "vg2Background1"), nullptr);
    EXPECT_EQ(Find(window, "vg2Background2") != nullptr, !e.hidden.empty());

    // Top to bottom in the listed order, then the two buttons side by side, Convert on the left.
    auto* convert = Find<QPushButton>(window, e.convert);
    auto* exit = Find<QPushButton>(window, e.exit);
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(convert->text(), "Convert");
    EXPECT_EQ(exit->text(), "Exit");
    int previous = -1;
    for (const char* name : e.order) {
      SCOPED_TRACE(name);
      QWidget* widget = Find(window, name);
      ASSERT_NE(widget, nullptr);
      EXPECT_GT(Top(window, widget), previous);
      previous = Top(window, widget);
    }
    EXPECT_GT(Top(window, convert), previous);
    EXPECT_EQ(Top(window, convert), Top(window, exit));
    EXPECT_LT(convert->x(), exit->x());

    auto* status = Find<QLabel>(window, "TxtFileConverted");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "");
    EXPECT_EQ(status->isVisible(), e.statusVisible);
    EXPECT_EQ(status->font().pointSize(), e.statusPointSize);
    EXPECT_EQ(bool(status->alignment() & Qt::AlignHCenter), e.statusCentred);

    auto* pathFrom = Find<FolderField>(window, "pathFrom");
    auto* pathTo = Find<FolderField>(window, "pathTo");
    ASSERT_NE(pathFrom, nullptr);
    ASSERT_NE(pathTo, nullptr);
    EXPECT_EQ(pathFrom->text().toStdString(), e.pathFrom);
    EXPECT_EQ(pathFrom->PickerStartFolder(), pathFrom->text());
    pathTo->setText("/data/v6");
    EXPECT_EQ(pathTo->PickerStartFolder(), e.pathToPickerOnField ? "/data/v6" : "");
    pathTo->setText("");
    EXPECT_EQ(pathTo->PickerStartFolder(), "");

    const QPoint screenCentre = window.screen()->availableGeometry().center();
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 4);  // within the frame
    window.close();
  }
}

TEST_F(WindowLayout, ConvertHoldsTheFocusAndTabFollowsTheDesignedOrder) {
  MainWindow window(plans::Plan5x(), ini());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  const std::vector<QWidget*> order{
      Find(window, "btnConvert"),
      Find(window, "btnExit"),
      Find<FolderField>(window, "pathFrom")->edit(),
      Find<FolderField>(window, "pathTo")->edit(),
      Find(window, "btnConvert"),
  };
  for (QWidget* expected : order) {
    SCOPED_TRACE(expected->objectName().toStdString());
    EXPECT_EQ(QApplication::focusWidget(), expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  window.close();
}

}  // namespace
