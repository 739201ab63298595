#include "shell/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/copy_words.h"
#include "shell/setting/ads_ini.h"
#include "shell/setting/save_window_setting.h"
#include "shell/window_form.h"
#include "shell/qt/folder_field.h"
#include "shell/qt/gradient_background.h"
#include "shell/qt/look_colour.h"
#include "shell/qt/program_icon.h"

namespace shell::qt {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Convert and Exit in the look's colours and sizes.
QString ButtonStyle() {
  using namespace look;
  return QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
                        " padding: %6px %7px; min-width: %8px; }"
                        "QPushButton:hover { border-color: %9; }")
             .arg(StyleColour(kButtonFace), StyleColour(kButtonText), QString::number(kButtonBorderWidth),
                  StyleColour(kButtonBorder), QString::number(kButtonCornerRadius), QString::number(kButtonPaddingY),
                  QString::number(kButtonPaddingX), QString::number(kButtonMinimumWidth),
                  StyleColour(kButtonHoverBorder)) +
         QStringLiteral("QPushButton:focus { border: %1px solid %2; }"
                        "QPushButton:pressed { background-color: %3; }")
             .arg(QString::number(kButtonFocusBorderWidth), StyleColour(kButtonFocusBorder),
                  StyleColour(kButtonPressedFace)) +
         QStringLiteral("QPushButton:disabled { color: %1; border-color: %1; }").arg(StyleColour(kButtonDisabledText));
}

// Label texts are stored with "\r\n" line breaks.
QString LabelText(std::string_view stored) {
  QStringList lines;
  for (const std::string& line : LabelLines(stored)) lines << QString::fromStdString(line);
  return lines.join(QLatin1Char('\n'));
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

QLabel* MakeLabel(const plans::WindowItem& item, QWidget* parent) {
  auto* label = new QLabel(LabelText(item.text), parent);
  label->setObjectName(ToQString(item.name));
  label->setTextFormat(Qt::PlainText);
  SetTextColour(label, ToQColor(item.warning ? look::kWarning : look::kLabel));
  return label;
}

// Swallows the user's input to one window while a run is in progress. Message boxes are windows of
// their own and still take their OK click.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~InputBlocker() override {
    // Input that queued up while the run held the thread is dropped here, not replayed afterwards.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu: {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && widget->window() == window_;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* window_;
};

}  // namespace

void ApplyApplicationTitle(const plans::Plan& plan) {
  // The title stays out of Qt's application display name: the platforms append that to every window
  // title (" \u2014 <name>"), and each title must read exactly as the program states it. The standard
  // error report carries the title in its box title instead.
  QCoreApplication::setApplicationName(ToQString(plan.program));
  QGuiApplication::setWindowIcon(ProgramIcon());
}

MainWindow::MainWindow(const plans::Plan& plan, std::filesystem::path iniFile, store::FileSystem& files, QWidget* parent)
    : QWidget(parent), plan_(plan), setting_(std::move(iniFile), files), conversion_(plan, *this, files) {
  const plans::WindowSpec& windowData = plan.window;
  setObjectName(ToQString(kWindowName));
  setWindowTitle(ToQString(windowData.caption));
  // Window managers that name a minimized window or its task bar entry by the icon text show the
  // application title there.
  setWindowIconText(ToQString(plan.applicationTitle));
  // The window has a fixed size: minimize and close, no maximize.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(QFont(ToQString(look::kFontFace), look::kFontPoints));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* background = new GradientBackground(this);
  background->setObjectName(ToQString(kBackgroundName));
  outer->addWidget(background);

  // Labels that lie under a second background exist but never show.
  QWidget* front = background;
  if (!windowData.hidden.empty()) {
    for (const plans::WindowItem& item : windowData.hidden) MakeLabel(item, background)->hide();
    auto* cover = new QVBoxLayout(background);
    cover->setContentsMargins(0, 0, 0, 0);
    front = new GradientBackground(background);
    front->setObjectName(ToQString(kCoverName));
    cover->addWidget(front);
  }
  BuildItems(front, windowData.items);

  // Components a window shows nowhere still exist, as the run sets them all the same.
  if (status_ == nullptr) {
    status_ = new QLabel(background);
    status_->setObjectName(ToQString(kStatusLineName));
  }
  if (!windowData.statusVisible) status_->hide();

  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i) setTabOrder(Widget(kTabOrder[i]), Widget(kTabOrder[i + 1]));
  Widget(kInitialFocus)->setFocus();

  connect(convert_, &QPushButton::clicked, this, &MainWindow::Convert);
  connect(exit_, &QPushButton::clicked, this, &QWidget::close);

}

QWidget* MainWindow::Widget(Control control) const {
  switch (control) {
    case Control::kConvert: return convert_;
    case Control::kExit: return exit_;
    case Control::kPathFrom: return pathFrom_->edit();
    case Control::kPathFromBrowse: return pathFrom_->browseButton();
    case Control::kPathTo: return pathTo_->edit();
    case Control::kPathToBrowse: return pathTo_->browseButton();
  }
  return nullptr;
}

void MainWindow::BuildItems(QWidget* background, std::span<const plans::WindowItem> items) {
  const plans::WindowSpec& windowData = plan_.window;
  auto* layout = new QVBoxLayout(background);
  layout->setContentsMargins(look::kMarginX, look::kMarginY, look::kMarginX, look::kMarginY);
  layout->setSpacing(look::kSpacing);

  bool first = true;
  for (const plans::WindowItem& item : items) {
    if (!first && item.kind == plans::WindowItem::kLabel) layout->addSpacing(look::kBeforeLabel);
    first = false;
    switch (item.kind) {
      case plans::WindowItem::kLabel:
        layout->addWidget(MakeLabel(item, background));
        break;
      case plans::WindowItem::kPathFrom:
        pathFrom_ = new FolderField(windowData, Control::kPathFrom, background);
        pathFrom_->setText(ToQString(windowData.pathFromInitial));
        pathFrom_->setMinimumWidth(look::kFieldMinimumWidth);
        layout->addWidget(pathFrom_);
        break;
      case plans::WindowItem::kPathTo:
        pathTo_ = new FolderField(windowData, Control::kPathTo, background);
        pathTo_->setText(ToQString(kPathToInitial));
        pathTo_->setMinimumWidth(look::kFieldMinimumWidth);
        layout->addWidget(pathTo_);
        break;
      case plans::WindowItem::kProgressBar: {
        progressBar_ = new QProgressBar(background);
        progressBar_->setObjectName(ToQString(item.name));
        progressBar_->setRange(0, 100);
        progressBar_->setValue(0);
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(look::kProgressBarHeight);
        // The bar's place stays reserved, so the window does not move when a run shows it.
        QSizePolicy policy = progressBar_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        progressBar_->setSizePolicy(policy);
        progressBar_->hide();
        layout->addSpacing(look::kBeforeProgressBar);
        layout->addWidget(progressBar_);
        break;
      }
      case plans::WindowItem::kStatusLine: {
        status_ = new QLabel(background);
        status_->setObjectName(ToQString(item.name));
        status_->setTextFormat(Qt::PlainText);
        QFont font = status_->font();
        font.setPointSize(windowData.statusPointSize);
        status_->setFont(font);
        status_->setAlignment((windowData.statusCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        SetTextColour(status_, ToQColor(look::kLabel));
        // A long status text must not widen the window.
        status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        status_->setMinimumHeight(status_->fontMetrics().height());
        layout->addWidget(status_);
        break;
      }
      case plans::WindowItem::kButtons: {
        convert_ = new QPushButton(ToQString(kConvertCaption), background);
        convert_->setObjectName(QString::fromStdString(ControlName(windowData, Control::kConvert)));
        exit_ = new QPushButton(ToQString(kExitCaption), background);
        exit_->setObjectName(QString::fromStdString(ControlName(windowData, Control::kExit)));
        const QString style = ButtonStyle();
        for (QPushButton* button : {convert_, exit_}) {
          button->setStyleSheet(style);
          // Enter and keypad Enter press the focused button, as Space does.
          button->setAutoDefault(true);
        }
        auto* row = new QHBoxLayout;
        row->addWidget(convert_);
        row->addStretch(1);
        row->addWidget(exit_);
        layout->addSpacing(look::kBeforeButtons);
        layout->addLayout(row);
        break;
      }
    }
  }
}

MainWindow::~MainWindow() {
  // A window destroyed without closing still keeps the setting.
  SaveSetting(false);
}

std::string MainWindow::PathFromText() { return pathFrom_->text().toStdString(); }

std::string MainWindow::PathToText() { return pathTo_->text().toStdString(); }

void MainWindow::SetStatusText(std::string_view text) {
  status_->setText(ToQString(text));
  status_->repaint();
  KeepPainted();
}

void MainWindow::ShowProgressBar() {
  progressBar_->show();
  progressBar_->repaint();
  KeepPainted();
}

void MainWindow::SetProgress(int value) {
  progressBar_->setValue(value);
  progressBar_->repaint();
  KeepPainted();
}

// The run holds the thread, so the window system's requests would wait for its end: parts of the window
// that another window uncovered would stay blank. Paint and expose requests go through here; the user's
// input stays queued, and the blocker drops it when the run ends. A close request meanwhile is refused
// (closeEvent) as before.
void MainWindow::KeepPainted() {
  if (painting_) return;
  painting_ = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  painting_ = false;
}

void MainWindow::CopyBegins(const CopyTally& tally) {
  statusBeforeCopy_ = status_->text();
  focusBeforeCopy_ = focusWidget();
  // Disabling the focused button hands the focus on; CopyEnded gives it back.
  convert_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CopyAdvanced(tally);
}

void MainWindow::CopyAdvanced(const CopyTally& tally) {
  const QString text = ToQString(CopyStatusText(tally));
  if (text != status_->text()) {
    status_->setText(text);
    status_->repaint();
  }
  KeepPainted();
}

void MainWindow::CopyEnded(const CopyTally&, bool) {
  status_->setText(statusBeforeCopy_);
  status_->repaint();
  convert_->setEnabled(true);
  if (focusBeforeCopy_ == convert_ && convert_->isVisible()) convert_->setFocus();
  focusBeforeCopy_ = nullptr;
  QApplication::restoreOverrideCursor();
  KeepPainted();
}

void MainWindow::ShowMessage(MessageKind kind, std::string_view title, std::string_view text) {
  QMessageBox box(kind == MessageKind::kError ? QMessageBox::Critical : QMessageBox::Information, ToQString(title),
                  ToQString(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void MainWindow::MoveFocus(Focus focus) {
  switch (focus) {
    case Focus::kPathFrom: pathFrom_->setFocus(); break;
    case Focus::kPathTo: pathTo_->setFocus(); break;
    case Focus::kExitButton: exit_->setFocus(); break;
  }
}

void MainWindow::HideConvertButton() { convert_->hide(); }

void MainWindow::showEvent(QShowEvent* event) {
  if (setting_.ReadOnce()) {
    pathTo_->setText(ToQString(PathToFromSetting(setting_.Value())));
    // Centred once its size is final: styles and fonts are applied by now.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  SaveSetting(true);
  // The tables close with the window, so a failure to make their last records final is still shown.
  conversion_.Close();
  event->accept();
}

void MainWindow::Convert() {
  if (running_) return;
  running_ = true;
  {
    InputBlocker blocker(this);
    conversion_.Convert();
  }
  running_ = false;
}

void MainWindow::SaveSetting(bool report) { SaveWindowSetting(setting_, plan_, report ? this : nullptr); }

}  // namespace shell::qt
