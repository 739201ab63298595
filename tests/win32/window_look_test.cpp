// The Win32 window of every program as it is built, held to the look both windows draw from
// (shell/window_form.h) and to the plan's window data: the class and the caption, the font, the controls'
// captions and the order Tab visits them in, where each control lies and how large the window is (items
// top to bottom, with the margins and spacings of the look), and the colours it paints: the gradient's
// ends, the labels, the buttons' face. Runs under wine on a virtual display (window_look_under_wine.sh).

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plans/plans.h"
#include "shell/win32/main_window.h"
#include "shell/win32/wide_text.h"
#include "shell/window_form.h"

namespace shell::win32 {
namespace {

COLORREF Rgb(look::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

// The window's DPI as the window takes it: per window from Windows 10 on, else the screen's.
int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow != nullptr && getDpiForWindow(window) != 0) return static_cast<int>(getDpiForWindow(window));
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

RECT RectIn(HWND window, HWND child) {
  RECT rect{};
  ::GetWindowRect(child, &rect);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void ExpectRect(const RECT& got, int left, int top, int right, int bottom) {
  EXPECT_EQ(got.left, left);
  EXPECT_EQ(got.top, top);
  EXPECT_EQ(got.right, right);
  EXPECT_EQ(got.bottom, bottom);
}

int LineHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
}

// Whether some pixel of `area` in the window's client area has exactly `colour`.
bool Shows(HWND window, const RECT& area, COLORREF colour) {
  HDC dc = ::GetDC(window);
  bool found = false;
  for (int y = area.top; y < area.bottom && !found; ++y) {
    for (int x = area.left; x < area.right && !found; ++x) found = ::GetPixel(dc, x, y) == colour;
  }
  ::ReleaseDC(window, dc);
  return found;
}

COLORREF PixelAt(HWND window, int x, int y) {
  HDC dc = ::GetDC(window);
  const COLORREF colour = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  return colour;
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    folder_ = std::filesystem::temp_directory_path() / ("window-look-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(Win32Window, EveryWindowIsDrawnFromTheSharedLook) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    const plans::WindowSpec& windowData = plan->window;
    SCOPED_TRACE(std::string(plan->program));
    MainWindow window(*plan, folder_ / "ads.ini", store::FileSystem::System());
    HWND main = window.handle();
    const int dpi = WindowDpi(main);
    const auto scale = [dpi](int units) { return ::MulDiv(units, dpi, 96); };
    const auto child = [main](Control control) { return ::GetDlgItem(main, ControlId(control)); };

    wchar_t className[64] = {};
    ::GetClassNameW(main, className, 64);
    EXPECT_EQ(std::wstring(className), L"T" + Wide(kWindowName));
    EXPECT_EQ(WindowText(main), windowData.caption);

    // The captions and the folders the fields start with.
    EXPECT_EQ(WindowText(child(Control::kConvert)), kConvertCaption);
    EXPECT_EQ(WindowText(child(Control::kExit)), kExitCaption);
    EXPECT_EQ(WindowText(child(Control::kPathFromBrowse)), kBrowseCaption);
    EXPECT_EQ(WindowText(child(Control::kPathToBrowse)), kBrowseCaption);
    EXPECT_EQ(WindowText(child(Control::kPathFrom)), windowData.pathFromInitial);
    EXPECT_EQ(WindowText(child(Control::kPathTo)), kPathToInitial);

    // The font of every control.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(child(Control::kConvert), WM_GETFONT, 0, 0));
    LOGFONTW logical{};
    ASSERT_NE(::GetObjectW(font, sizeof(logical), &logical), 0);
    EXPECT_EQ(std::wstring(logical.lfFaceName), Wide(look::kFontFace));
    EXPECT_EQ(logical.lfHeight, -::MulDiv(look::kFontPoints, dpi, 72));
    for (Control control : kTabOrder) {
      EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(child(control), WM_GETFONT, 0, 0)), font);
    }

    window.Show(SW_SHOWNOACTIVATE);
    ::UpdateWindow(main);

    // Tab visits the controls in the look's order, from the control the focus starts on, and wraps.
    HWND at = child(kInitialFocus);
    for (Control control : kTabOrder) {
      EXPECT_EQ(::GetDlgCtrlID(at), ControlId(control));
      at = ::GetNextDlgTabItem(main, at, FALSE);
    }
    EXPECT_EQ(at, child(kTabOrder.front()));

    // Top to bottom, the plan's items with the look's margins, spacings and sizes.
    const int lineHeight = LineHeight(font);
    HFONT statusFont =
        ::CreateFontW(-::MulDiv(windowData.statusPointSize, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, Wide(look::kFontFace).c_str());
    const int statusHeight = LineHeight(statusFont) + scale(look::kStatusLineExtraHeight);
    ::DeleteObject(statusFont);
    const int left = scale(look::kMarginX);
    const int right = scale(look::kClientWidth) - scale(look::kMarginX);
    struct Label {
      RECT area;
      bool warning;
    };
    std::vector<Label> labels;
    int y = scale(look::kMarginY);
    bool first = true;
    for (const plans::WindowItem& item : windowData.items) {
      SCOPED_TRACE(std::string(item.name));
      if (!first) {
        y += scale(look::kSpacing) + (item.kind == plans::WindowItem::kLabel ? scale(look::kBeforeLabel) : 0);
      }
      first = false;
      switch (item.kind) {
        case plans::WindowItem::kLabel: {
          const int height = lineHeight * static_cast<int>(LabelLines(item.text).size());
          labels.push_back({RECT{left, y, right, y + height}, item.warning});
          y += height;
          break;
        }
        case plans::WindowItem::kPathFrom:
        case plans::WindowItem::kPathTo: {
          const Control field = item.kind == plans::WindowItem::kPathFrom ? Control::kPathFrom : Control::kPathTo;
          const int browse = right - scale(look::kBrowseWidth);
          const int bottom = y + scale(look::kFieldHeight);
          ExpectRect(RectIn(main, child(field)), left, y, browse - scale(look::kBrowseGap), bottom);
          ExpectRect(RectIn(main, child(BrowseButtonOf(field))), browse, y, right, bottom);
          y += scale(look::kFieldHeight);
          break;
        }
        case plans::WindowItem::kProgressBar:
          y += scale(look::kBeforeProgressBar);
          ExpectRect(RectIn(main, ::GetDlgItem(main, kProgressBarId)), left, y, right,
                     y + scale(look::kProgressBarHeight));
          y += scale(look::kProgressBarHeight);
          break;
        case plans::WindowItem::kStatusLine:
          y += statusHeight;
          break;
        case plans::WindowItem::kButtons:
          y += scale(look::kBeforeButtons);
          ExpectRect(RectIn(main, child(Control::kConvert)), left, y, left + scale(look::kButtonWidth),
                     y + scale(look::kButtonHeight));
          ExpectRect(RectIn(main, child(Control::kExit)), right - scale(look::kButtonWidth), y, right,
                     y + scale(look::kButtonHeight));
          y += scale(look::kButtonHeight);
          break;
      }
    }
    RECT client{};
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, scale(look::kClientWidth));
    EXPECT_EQ(client.bottom, y + scale(look::kMarginY));

    // The colours: the gradient's two ends, each label's colour in its text, the buttons' face.
    EXPECT_EQ(PixelAt(main, 0, 1), Rgb(look::kGradientLeft));
    EXPECT_EQ(PixelAt(main, client.right - 1, 1), Rgb(look::kGradientRight));
    for (const Label& label : labels) {
      EXPECT_TRUE(Shows(main, label.area, Rgb(label.warning ? look::kWarning : look::kLabel)));
      EXPECT_FALSE(Shows(main, label.area, Rgb(label.warning ? look::kLabel : look::kWarning)));
    }
    for (Control button : {Control::kConvert, Control::kExit}) {
      RECT face = RectIn(main, child(button));
      EXPECT_EQ(PixelAt(main, face.left + scale(look::kButtonFocusBorderWidth) + 1, (face.top + face.bottom) / 2),
                Rgb(look::kButtonFace));
    }
  }
}

}  // namespace
}  // namespace shell::win32
