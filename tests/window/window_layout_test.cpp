// What each program's window shows when it opens, checked against the program's own window data (the plan
// tests hold those texts to the letter) and the look both windows draw from (shell/window_form.h): titles as
// the window manager shows them, texts, font, colours, order, margins, spacings and sizes, controls, the
// window's frame buttons and icon, and the keyboard's way through the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "plans/plans.h"
#include "shell/qt/folder_field.h"
#include "shell/qt/main_window.h"
#include "shell/window_form.h"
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

QColor Colour(shell::look::Colour colour) { return QColor(colour.red, colour.green, colour.blue); }

// The component name of the widget that shows an item (of the buttons' row, Convert).
std::string ItemName(const plans::WindowSpec& windowData, const plans::WindowItem& item) {
  switch (item.kind) {
    case plans::WindowItem::kButtons: return shell::ControlName(windowData, shell::Control::kConvert);
    case plans::WindowItem::kPathFrom: return shell::ControlName(windowData, shell::Control::kPathFrom);
    case plans::WindowItem::kPathTo: return shell::ControlName(windowData, shell::Control::kPathTo);
    default: return std::string(item.name);
  }
}

// The component names of the controls Tab visits, in order.
std::vector<std::string> TabNames(const plans::WindowSpec& window) {
  std::vector<std::string> names;
  for (shell::Control control : shell::kTabOrder) names.push_back(shell::ControlName(window, control));
  return names;
}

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

    MainWindow window(*plan, ini(), store::FileSystem::System());
    EXPECT_EQ(window.objectName(), "fmmain");
    EXPECT_EQ(ShownTitle(window), look.caption);
    EXPECT_EQ(window.windowIconText().toStdString(), plan->applicationTitle);
    EXPECT_EQ(window.font().family().toStdString(), shell::look::kFontFace);
    EXPECT_EQ(window.font().pointSize(), shell::look::kFontPoints);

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
      EXPECT_EQ(label->palette().color(QPalette::WindowText),
                Colour(item.warning ? shell::look::kWarning : shell::look::kLabel));
      EXPECT_FALSE(label->autoFillBackground());
    }
    for (const plans::WindowItem& item : look.hidden) {
      SCOPED_TRACE(Name(item.name));
      auto* label = Find<QLabel>(window, Name(item.name).c_str());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), Shown(item.text));
      EXPECT_FALSE(label->isVisible());
    }
    EXPECT_NE(Find(window, Name(shell::kBackgroundName).c_str()), nullptr);
    EXPECT_EQ(Find(window, Name(shell::kCoverName).c_str()) != nullptr, !look.hidden.empty());

    auto* convert = Find<QPushButton>(window, Name(look.convertButtonName).c_str());
    auto* exit = Find<QPushButton>(window, Name(look.exitButtonName).c_str());
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(convert->text().toStdString(), shell::kConvertCaption);
    EXPECT_EQ(exit->text().toStdString(), shell::kExitCaption);
    EXPECT_GT(Top(window, convert), previous);
    EXPECT_EQ(Top(window, convert), Top(window, exit));
    EXPECT_LT(convert->x(), exit->x());

    auto* status = Find<QLabel>(window, Name(shell::kStatusLineName).c_str());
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
    EXPECT_EQ(pathFrom->browseButton()->text().toStdString(), shell::kBrowseCaption);
    EXPECT_EQ(pathTo->browseButton()->text().toStdString(), shell::kBrowseCaption);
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

// The focus starts where the look says, and Tab visits the controls in the look's order (shell/
// window_form.h: Convert, Exit, pathFrom, pathTo, each folder field's browse button after its field, so the
// pickers open from the keyboard too) and wraps.
TEST_F(WindowLayout, TheFocusStartsAndTabMovesAsTheLookSays) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    SCOPED_TRACE(std::string(plan->program));
    MainWindow window(*plan, ini(), store::FileSystem::System());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const std::vector<std::string> names = TabNames(plan->window);
    EXPECT_EQ(names.front(), shell::ControlName(plan->window, shell::kInitialFocus));
    for (std::size_t i = 0; i <= names.size(); ++i) {
      const std::string& expected = names[i % names.size()];
      SCOPED_TRACE(expected);
      // A folder field gives the focus to its text.
      QWidget* control = Find(window, expected.c_str());
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(QApplication::focusWidget(), control->focusProxy() != nullptr ? control->focusProxy() : control);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    window.close();
  }
}

// Top to bottom, the plan's items with the look's margins and spacings; the bar's height, the fields' least
// width; the gradient's two ends and the buttons' face as painted.
TEST_F(WindowLayout, EveryWindowIsDrawnFromTheSharedLook) {
  namespace look = shell::look;
  for (const plans::Plan* plan : plans::AllPlans()) {
    const plans::WindowSpec& windowData = plan->window;
    SCOPED_TRACE(std::string(plan->program));
    MainWindow window(*plan, ini(), store::FileSystem::System());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QWidget* front = Find(window, Name(windowData.hidden.empty() ? shell::kBackgroundName : shell::kCoverName).c_str());
    ASSERT_NE(front, nullptr);
    const auto place = [front](const QWidget* widget) {
      return QRect(widget->mapTo(front, QPoint(0, 0)), widget->size());
    };
    int bottom = -1;
    for (const plans::WindowItem& item : windowData.items) {
      SCOPED_TRACE(Name(item.name));
      const bool buttons = item.kind == plans::WindowItem::kButtons;
      QWidget* widget = Find(window, ItemName(windowData, item).c_str());
      ASSERT_NE(widget, nullptr);
      QRect at = place(widget);
      if (buttons) {
        // One row: the taller button (the focused one's border is thicker) gives its height, the other
        // stands centred in it.
        const QRect exit = place(Find(window, shell::ControlName(windowData, shell::Control::kExit).c_str()));
        EXPECT_EQ(exit.center().y(), at.center().y());
        EXPECT_EQ(exit.right() + 1, front->width() - look::kMarginX);
        EXPECT_GE(at.width(), look::kButtonMinimumWidth);
        EXPECT_GE(exit.width(), look::kButtonMinimumWidth);
        at = at.united(QRect(at.left(), exit.top(), at.width(), exit.height()));
      }
      const int before = item.kind == plans::WindowItem::kLabel         ? look::kBeforeLabel
                         : item.kind == plans::WindowItem::kProgressBar ? look::kBeforeProgressBar
                         : buttons                                      ? look::kBeforeButtons
                                                                        : 0;
      EXPECT_EQ(at.top(), bottom < 0 ? look::kMarginY : bottom + 1 + look::kSpacing + before);
      bottom = at.bottom();
      EXPECT_EQ(at.left(), look::kMarginX);
      if (item.kind == plans::WindowItem::kPathFrom || item.kind == plans::WindowItem::kPathTo) {
        EXPECT_EQ(at.right() + 1, front->width() - look::kMarginX);
        EXPECT_GE(at.width(), look::kFieldMinimumWidth);
      }
      if (item.kind == plans::WindowItem::kProgressBar) {
        EXPECT_EQ(at.height(), look::kProgressBarHeight);
      }
    }
    EXPECT_EQ(bottom + 1 + look::kMarginY, front->height());

    const QImage background = front->grab().toImage();
    EXPECT_EQ(background.pixelColor(0, 1), Colour(look::kGradientLeft));
    const QColor right = background.pixelColor(background.width() - 1, 1);
    const QColor grey = Colour(look::kGradientRight);
    // The gradient reaches its right colour at the far edge; the last column lies a fraction before it.
    EXPECT_LE(std::abs(right.red() - grey.red()) + std::abs(right.green() - grey.green()) +
                  std::abs(right.blue() - grey.blue()),
              3);
    for (shell::Control control : {shell::Control::kConvert, shell::Control::kExit}) {
      QWidget* button = Find(window, shell::ControlName(windowData, control).c_str());
      const QImage face = button->grab().toImage();
      EXPECT_EQ(face.pixelColor(look::kButtonFocusBorderWidth + 1, face.height() / 2), Colour(look::kButtonFace));
    }
    window.close();
  }
}

}  // namespace
