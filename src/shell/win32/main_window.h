#pragma once
// fmmain on Windows: the texts and controls of a plan's WindowSpec drawn with the system's own controls,
// and the view through which the conversion run shows itself.
//
// The gradient, the labels and the status line are painted by the window itself; the folder fields, the
// browse buttons, the progress bar and the two push buttons are child controls, created in the Tab order.
// Lifecycle: Show() reads the destination folder setting before the window becomes visible; closing the
// window (Exit, the close box, Alt+F4) writes it back. A run executes inside the Convert click: meanwhile
// the window only repaints, and input that arrives is dropped.

#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "shell/setting/ads_ini.h"
#include "shell/run/conversion.h"
#include "shell/run/view.h"
#include "shell/window_form.h"

namespace shell::win32 {

// The child windows' IDs: one per control, in the order of kTabOrder, and the progress bar's.
inline constexpr int kFirstControlId = 100;
inline constexpr int kProgressBarId = 200;
constexpr int ControlId(Control control) { return kFirstControlId + static_cast<int>(control); }

class MainWindow : public View {
 public:
  // iniFile: the "ads.ini" that holds the destination folder setting.
  MainWindow(const plans::Plan& plan, std::filesystem::path iniFile, store::FileSystem& files);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }
  void Show(int showCommand);
  // Keys the dialog manager would not handle as desktop users expect: Enter presses the focused button.
  // True when the message was handled.
  bool PreTranslate(const MSG& message);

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

 private:
  struct Label {
    std::wstring text;  // lines joined with "\r\n"
    bool warning = false;
    RECT rect{};
  };

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void MakeFonts();
  // Places every item for the current DPI; returns the client area's size.
  SIZE Layout();
  void Paint(HDC dc, const RECT& area);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void Command(int id);
  void Browse(Control field);
  void Convert();
  void Close();
  // Writes the setting once; with report, a failure is shown by the standard error report.
  void SaveSetting(bool report);
  // Lets the window system's requests through while a run holds the thread (painting, activation, moving
  // the window); the user's input to the window is dropped.
  void KeepPainted() override;
  void DropQueuedInput();
  HWND Child(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
  int Scale(int units) const { return ::MulDiv(units, dpi_, 96); }

  const plans::Plan& plan_;
  WindowSetting setting_;
  bool running_ = false;
  bool copying_ = false;
  std::wstring statusBeforeCopy_;
  HWND focusBeforeCopy_ = nullptr;

  HWND window_ = nullptr;
  std::array<HWND, kTabOrder.size()> controls_{};
  HWND progressBar_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::vector<Label> labels_;
  std::wstring status_;
  RECT statusRect_{};
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT statusFont_ = nullptr;

  Conversion conversion_;
};

}  // namespace shell::win32
