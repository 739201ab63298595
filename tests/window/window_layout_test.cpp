// What each program's window shows when it opens, checked against the program's own window data (the plan
// tests hold those texts to the letter): titles as the window manager shows them, texts, colours, order,
// controls, the window's frame buttons and icon, and the keyboard's way through the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
using windowtest::ShownTitle;

QString Shown(std::string_view stored) {
  return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())).replace("\r\n", "\n");
}

std::string Name(std::string_view name) { return std::string(name); }

int Top(const QWidget& window, const QWidget* widget) { return widget->mapTo(&window, QPoint(0, 0)).y(); }

class WindowLayout : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::filesystem::path ini() const { return std::filesystem::path(dir.path().toStdString()) / "ads.ini"; }
};

TEST_F(WindowLayout, EveryProgramShowsItsTitlesTextsAndControls) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    const plans::WindowSpec& look = plan->window;
    SCOPED_TRACE(std::string(plan->program));
    shell::qt::ApplyApplicationTitle(*plan);
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), plan->program);

    MainWindow window(*plan, ini());
    EXPECT_EQ(window.objectName(), "fmmain");
    EXPECT_EQ(ShownTitle(window), look.caption);
    EXPECT_EQ(window.windowIconText().toStdString(), plan->applicationTitle);
    EXPECT_EQ(window.font().family(), "MS Sans Serif");
    EXPECT_EQ(window.font().pointSize(), 8);

    // A window of fixed size offers minimize and close, not maximize, and wears the program icon.
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowIcon().isNull());

    auto* bar = Find<QProgressBar>(window, "ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&window));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // Top to bottom in the listed order, then the two buttons side by side, Convert on the left.
    int previous = -1;
    for (const plans::WindowItem& item : look.items) {
      if (item.kind == plans::WindowItem::kButtons) continue;
      SCOPED_TRACE(Name(item.name));
      QWidget* widget = Find(window, Name(item.name).c_str());
      ASSERT_NE(widget, nullptr);
      EXPECT_GT(Top(window, widget), previous);
      previous = Top(window, widget);
      if (item.kind != plans::WindowItem::kLabel) continue;
      auto* label = qobject_cast<QLabel*>(widget);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), Shown(item.text));
      EXPECT_TRUE(label->isVisible());
      EXPECT_EQ(label->palette().color(QPalette::WindowText), item.warning ? QColor(Qt::yellow) : QColor(Qt::white));
      EXPECT_FALSE(label->autoFillBackground());
    }
    for (const plans::WindowItem& item : look.hidden) {
      SCOPED_TRACE(Name(item.name));
      auto* label = Find<QLabel>(window, Name(item.name).c_str());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), Shown(item.text));
      EXPECT_FALSE(label->isVisible());
    }
    EXPECT_NE(Find(window, "vg2Background1"), nullptr);
    EXPECT_EQ(Find(window, "vg2Background2") != nullptr, !look.hidden.empty());

    auto* convert = Find<QPushButton>(window, Name(look.convertButtonName).c_str());
    auto* exit = Find<QPushButton>(window, Name(look.exitButtonName).c_str());
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(convert->text(), "Convert");
    EXPECT_EQ(exit->text(), "Exit");
    EXPECT_GT(Top(window, convert), previous);
    EXPECT_EQ(Top(window, convert), Top(window, exit));
    EXPECT_LT(convert->x(), exit->x());

    auto* status = Find<QLabel>(window, "TxtFileConverted");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "");
    EXPECT_EQ(status->isVisible(), look.statusVisible);
    EXPECT_EQ(status->font().pointSize(), look.statusPointSize);
    EXPECT_EQ(bool(status->alignment() & Qt::AlignHCenter), look.statusCentred);

    auto* pathFrom = Find<FolderField>(window, "pathFrom");
    auto* pathTo = Find<FolderField>(window, "pathTo");
    ASSERT_NE(pathFrom, nullptr);
    ASSERT_NE(pathTo, nullptr);
    EXPECT_EQ(pathFrom->text().toStdString(), look.pathFromInitial);
    EXPECT_EQ(pathFrom->PickerStartFolder(), pathFrom->text());
    pathTo->setText("/data/v6");
    EXPECT_EQ(pathTo->PickerStartFolder(), look.pathToStartWithLast ? "/data/v6" : "");
    pathTo->setText("");
    EXPECT_EQ(pathTo->PickerStartFolder(), "");

    const QPoint screenCentre = window.screen()->availableGeometry().center();
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 4);  // within the frame
    window.close();
  }
}

// Convert holds the focus; Tab takes the designed order (Convert, Exit, pathFrom, pathTo), and each
// folder field's browse button follows its field, so the pickers open from the keyboard too.
TEST_F(WindowLayout, ConvertHoldsTheFocusAndTabFollowsTheDesignedOrder) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    SCOPED_TRACE(std::string(plan->program));
    MainWindow window(*plan, ini());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto* pathFrom = Find<FolderField>(window, "pathFrom");
    auto* pathTo = Find<FolderField>(window, "pathTo");
    QWidget* convert = Find(window, Name(plan->window.convertButtonName).c_str());
    const std::vector<QWidget*> order{
        convert,
        Find(window, Name(plan->window.exitButtonName).c_str()),
        pathFrom->edit(),
        pathFrom->browseButton(),
        pathTo->edit(),
        pathTo->browseButton(),
        convert,
    };
    for (QWidget* expected : order) {
      SCOPED_TRACE(expected->objectName().toStdString());
      EXPECT_EQ(QApplication::focusWidget(), expected);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    window.close();
  }
}

}  // namespace
