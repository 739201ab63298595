#pragma once
// The program's one window, fmmain: the texts and controls of a plan's WindowSpec, and the view through
// which the conversion run shows itself. The window only shows; the run and the setting do the work.
//
// Lifecycle: the destination folder setting is read when the window is first shown, before it becomes
// visible, and written back (the value read, whole) when the window closes, whether by Exit or by the close
// box. A run executes inside the Convert click; until it returns the window takes no input, while the
// status line and the bar repaint after every step, and so does whatever the window system asks to be
// painted again.

#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "plans/plan.h"
#include "shell/setting/ads_ini.h"
#include "shell/run/conversion.h"
#include "shell/run/view.h"
#include "shell/window_form.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace shell::qt {

class FolderField;

// Names the program to the window system (its window class) and gives its windows the program icon. The
// application title reaches the standard error report through the run and the window's icon text through
// the window; it is not Qt's application display name, which would be appended to every window title.
void ApplyApplicationTitle(const plans::Plan& plan);

class MainWindow : public QWidget, public View {
 public:
  // iniFile: the "ads.ini" that holds the destination folder setting.
  MainWindow(const plans::Plan& plan, std::filesystem::path iniFile, store::FileSystem& files, QWidget* parent = nullptr);
  ~MainWindow() override;

  // View
  std::string PathFromText() override;
  std::string PathToText() override;
  void SetStatusText(std::string_view text) override;
  void ShowProgressBar() override;
  void SetProgress(int value) override;
  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override;
  void MoveFocus(Focus focus) override;
  void HideConvertButton() override;
  // The status line says what the copy and the record are doing, Convert cannot be pressed meanwhile, and
  // both are as before once the work ends.
  void CopyBegins(const CopyTally& tally) override;
  void CopyAdvanced(const CopyTally& tally) override;
  void CopyEnded(const CopyTally& tally, bool succeeded) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildItems(QWidget* background, std::span<const plans::WindowItem> items);
  // The widget that takes the focus for `control`.
  QWidget* Widget(Control control) const;
  void Convert();
  // Lets pending paint requests through during a run; never user input, never re-entered.
  void KeepPainted() override;
  // Writes the setting once; with report, a failure is shown by the standard error report.
  void SaveSetting(bool report);

  const plans::Plan& plan_;
  WindowSetting setting_;
  bool running_ = false;
  bool painting_ = false;
  QString statusBeforeCopy_;
  QWidget* focusBeforeCopy_ = nullptr;

  FolderField* pathFrom_ = nullptr;
  FolderField* pathTo_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* convert_ = nullptr;
  QPushButton* exit_ = nullptr;

  Conversion conversion_;
};

}  // namespace shell::qt
