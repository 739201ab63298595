/*
 * Shows the conversion's fixed-size window and runs the conversion on the window's own thread. The
 * constructor creates the window and its controls from the plan; Procedure then hands each message
 * to Handle, and a button click goes on through Command to Convert, Close or Browse. The
 * conversion gets this object to read the paths and to show status, progress and messages, and
 * those calls empty the message queue through KeepPainted so the window stays alive. Because
 * messages are thus handled in the middle of a run, `running_` holds off further commands and
 * closing. MakeFonts has to come before Layout, which measures the fonts.
 */
#include "shell/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

#include "shell/copy_words.h"
#include "shell/setting/ads_ini.h"
#include "shell/setting/save_window_setting.h"
#include "shell/win32/folder_picker.h"
#include "shell/win32/wide_text.h"

namespace shell::win32 {
namespace {

// The look's sizes (shell/window_form.h) are scaled to the window's DPI; its colours are COLORREFs here.
constexpr COLORREF Rgb(look::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

constexpr int kIconResource = 1;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later

// The window class: the component name with the "T" of a form's class.
std::wstring WindowClass() { return L"T" + Wide(kWindowName); }

// Per-monitor DPI functions exist from Windows 10 on; older systems scale the whole window themselves.
int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once at run time: a direct import would keep the program from starting on a Windows
  // whose user32.dll lacks the function.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window != nullptr && getDpiForWindow != nullptr) {
    // 0 means the window handle was not valid; the screen's value is used then.
    if (const UINT dpi = getDpiForWindow(window); dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // 96 is the Windows standard of 100 percent, so sizes stay usable even if the device reports
  // nothing.
  return dpi > 0 ? dpi : 96;
}

// The outer window rectangle whose client area has the size `client`. Its left and top come out
// negative or zero, so callers use the differences of its edges.
RECT WindowRectFor(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  RECT rect{0, 0, client.cx, client.cy};
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  // The frame's thickness depends on the DPI; the older call only knows the system's, which is the
  // one such a Windows uses for the whole window.
  if (adjustForDpi != nullptr) {
    adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
  } else {
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return rect;
}

// The colour at column `at` of `width`, reaching `to` exactly in the last one: from 0 to 200 over
// 5 columns, column 2 gives 200 * 2 / 4 = 100. A width of 1 divides by 1 instead of 0 and gives
// `from`.
COLORREF Blend(COLORREF from, COLORREF to, int at, int width) {
  auto mix = [&](int a, int b) { return a + (b - a) * at / std::max(width - 1, 1); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

// One row of the gradient, stretched over the height.
void PaintGradient(HDC dc, const RECT& client) {
  const int width = client.right - client.left;
  if (width <= 0) return;
  // Pixels of 32 bits fill the four-byte row alignment of a DIB exactly, so no padding is needed.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const COLORREF c = Blend(Rgb(look::kGradientLeft), Rgb(look::kGradientRight), x, width);
    // A DIB pixel keeps blue in its lowest byte and a COLORREF keeps red there, so the channels
    // are put in place one by one.
    row[static_cast<std::size_t>(x)] = (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) |
                                       std::uint32_t{GetBValue(c)};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::StretchDIBits(dc, client.left, client.top, width, client.bottom - client.top, 0, 0, width, 1, row.data(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
}

int LineHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  // The metrics are those of the font selected in the device context; the previous one goes back
  // before the shared screen context is released.
  HGDIOBJ old = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
}

std::wstring JoinLines(const std::vector<std::string>& lines) {
  std::wstring out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += L"\r\n";
    out += Wide(line);
  }
  return out;
}

}  // namespace

// The steps build on each other: the window gives the DPI, the DPI the fonts, the fonts the line
// heights, and Layout the client size from which the outer frame is reckoned. The window stays
// hidden until Show, so none of this is seen.
MainWindow::MainWindow(const plans::Plan& plan, std::filesystem::path iniFile, store::FileSystem& files)
    : plan_(plan), setting_(std::move(iniFile), files), conversion_(plan, *this, files) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &MainWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                        ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), 0));
  // Held in a variable because the class structure keeps only a pointer to the text, which must
  // last through the registration.
  const std::wstring className = WindowClass();
  windowClass.lpszClassName = className.c_str();
  ::RegisterClassExW(&windowClass);

  // A fixed-size window: a caption with minimize and close, no maximize, no sizing border.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // Lets Tab navigation reach the child controls.
  constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
  const std::wstring caption = Wide(plan.window.caption);
  // `this` travels as the creation parameter; Procedure takes it out at WM_NCCREATE and sets
  // `window_` before this call returns.
  window_ = ::CreateWindowExW(kExStyle, className.c_str(), caption.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  dpi_ = WindowDpi(window_);
  MakeFonts();
  CreateControls();
  const SIZE client = Layout();

  // Centred on the desktop's work area.
  const RECT frame = WindowRectFor(client, kStyle, kExStyle, dpi_);
  RECT desk{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0);
  // Width and height include the frame. On a work area from 0 to 1920 a frame 600 wide starts at
  // (1920 - 600) / 2 = 660.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, desk.left + (desk.right - desk.left - width) / 2,
                 desk.top + (desk.bottom - desk.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

MainWindow::~MainWindow() {
  // A window destroyed without closing still keeps the setting.
  SaveSetting(false);
  // Still set only when WM_DESTROY has not been handled. The object is unhooked first, so the
  // messages DestroyWindow sends go to the default procedure and not into an object being
  // destroyed.
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  ::DeleteObject(font_);
  ::DeleteObject(statusFont_);
}

// Creates the controls without size or place; Layout gives them both.
void MainWindow::CreateControls() {
  const plans::WindowSpec& windowData = plan_.window;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Created in the Tab order: the dialog manager walks the controls in the order of their creation.
  for (Control control : kTabOrder) {
    const bool field = control == Control::kPathFrom || control == Control::kPathTo;
    const bool pushButton = control == Control::kConvert || control == Control::kExit;
    std::wstring text;
    if (control == Control::kConvert) text = Wide(kConvertCaption);
    if (control == Control::kExit) text = Wide(kExitCaption);
    if (control == Control::kPathFrom) text = Wide(windowData.pathFromInitial);
    if (control == Control::kPathTo) text = Wide(kPathToInitial);
    if (!field && !pushButton) text = Wide(kBrowseCaption);
    // Convert and Exit are owner-drawn, so the system sends WM_DRAWITEM for them and DrawButton
    // paints them. The browse buttons keep the system's look.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                        (field ? DWORD{ES_AUTOHSCROLL} : pushButton ? DWORD{BS_OWNERDRAW} : DWORD{BS_PUSHBUTTON});
    HWND child = ::CreateWindowExW(field ? WS_EX_CLIENTEDGE : 0, field ? L"EDIT" : L"BUTTON", text.c_str(), style, 0,
                                   0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control))), instance, nullptr);
    // Indexed by the enum's value, which is also what Command gets back from the control's id.
    controls_[static_cast<std::size_t>(control)] = child;
  }
  // Hidden until a run starts; its place stays reserved.
  progressBar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)), instance, nullptr);
  ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, 100);
  ::SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
}

void MainWindow::MakeFonts() {
  const std::wstring face = Wide(look::kFontFace);
  auto make = [&](int points) {
    // A negative height asks for the character height without internal leading. Points are 1/72
    // inch: 9 points are 12 pixels at 96 DPI and 18 at 144.
    return ::CreateFontW(-::MulDiv(points, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         face.c_str());
  };
  // A DPI change comes here again, so the old fonts are freed. The controls still hold the deleted
  // handle until Layout sends them the new one, so Layout has to follow at once.
  if (font_ != nullptr) ::DeleteObject(font_);
  if (statusFont_ != nullptr) ::DeleteObject(statusFont_);
  font_ = make(look::kFontPoints);
  statusFont_ = make(plan_.window.statusPointSize);
}

// Walks the plan's items from top to bottom with `y` as the next free pixel, places the controls,
// and notes where Paint draws the labels and the status line. Returns the client size the content
// needs.
SIZE MainWindow::Layout() {
  const plans::WindowSpec& windowData = plan_.window;
  for (HWND child : controls_) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  const int left = Scale(look::kMarginX);
  const int width = Scale(look::kClientWidth);
  const int inner = width - 2 * left;
  const int lineHeight = LineHeight(font_);
  auto place = [](HWND child, int x, int y, int w, int h) {
    ::SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  auto placeField = [&](Control field, int y) {
    const Control browse = BrowseButtonOf(field);
    const int browseWidth = Scale(look::kBrowseWidth);
    place(Child(field), left, y, inner - browseWidth - Scale(look::kBrowseGap), Scale(look::kFieldHeight));
    // The button ends at the right inner edge and the field gives up its width plus the gap, so
    // all rows line up on both sides.
    place(Child(browse), left + inner - browseWidth, y, browseWidth, Scale(look::kFieldHeight));
  };

  // Rebuilt from nothing, since a DPI change runs Layout again and would otherwise add every label
  // twice.
  labels_.clear();
  statusRect_ = RECT{};
  int y = Scale(look::kMarginY);
  bool first = true;
  for (const plans::WindowItem& item : windowData.items) {
    // Spacing goes between items only; the first one starts at the margin. A label gets extra room
    // above it, which sets it apart from the item before.
    if (!first) {
      y += Scale(look::kSpacing) + (item.kind == plans::WindowItem::kLabel ? Scale(look::kBeforeLabel) : 0);
    }
    first = false;
    switch (item.kind) {
      case plans::WindowItem::kLabel: {
        const std::vector<std::string> lines = LabelLines(item.text);
        const int height = lineHeight * static_cast<int>(lines.size());
        labels_.push_back(Label{JoinLines(lines), item.warning, RECT{left, y, left + inner, y + height}});
        y += height;
        break;
      }
      case plans::WindowItem::kPathFrom:
        placeField(Control::kPathFrom, y);
        y += Scale(look::kFieldHeight);
        break;
      case plans::WindowItem::kPathTo:
        placeField(Control::kPathTo, y);
        y += Scale(look::kFieldHeight);
        break;
      case plans::WindowItem::kProgressBar:
        y += Scale(look::kBeforeProgressBar);
        place(progressBar_, left, y, inner, Scale(look::kProgressBarHeight));
        y += Scale(look::kProgressBarHeight);
        break;
      case plans::WindowItem::kStatusLine: {
        const int height = LineHeight(statusFont_) + Scale(look::kStatusLineExtraHeight);
        // A plan without a visible status line leaves the rectangle empty, which Paint takes as
        // nothing to draw, yet the height below is still used up.
        if (windowData.statusVisible) statusRect_ = RECT{left, y, left + inner, y + height};
        y += height;
        break;
      }
      case plans::WindowItem::kButtons:
        y += Scale(look::kBeforeButtons);
        place(Child(Control::kConvert), left, y, Scale(look::kButtonWidth), Scale(look::kButtonHeight));
        place(Child(Control::kExit), left + inner - Scale(look::kButtonWidth), y, Scale(look::kButtonWidth),
              Scale(look::kButtonHeight));
        y += Scale(look::kButtonHeight);
        break;
    }
  }
  return SIZE{width, y + Scale(look::kMarginY)};
}

void MainWindow::Show(int showCommand) {
  // Read before the window becomes visible, so it opens with the folder already in place.
  if (setting_.ReadOnce()) {
    ::SetWindowTextW(Child(Control::kPathTo), Wide(PathToFromSetting(setting_.Value())).c_str());
  }
  ::ShowWindow(window_, showCommand);
  ::SetFocus(Child(kInitialFocus));
  ::UpdateWindow(window_);
}

// Makes Enter click the button that has the focus. Returns true when the message is used up and
// must not be dispatched. Enter in a path field gives false and keeps its usual handling.
bool MainWindow::PreTranslate(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  const bool isOurButton = std::any_of(controls_.begin(), controls_.end(), [&](HWND child) {
    return child == message.hwnd && child != Child(Control::kPathFrom) && child != Child(Control::kPathTo);
  });
  if (!isOurButton) return false;
  // Held down, the key repeats; one press is one click.
  if ((message.lParam & (LPARAM{1} << 30)) == 0) ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
  // A repeat is used up too, only without a click.
  return true;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE brings the object's pointer. `window_` is set here because further messages arrive
  // while CreateWindowExW is still running, and Handle needs the handle for them.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, and others after the
  // destructor has cleared the pointer.
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also marks the area as valid; without it Windows would send WM_PAINT without
      // end.
      HDC dc = ::BeginPaint(window_, &paint);
      Paint(dc, paint.rcPaint);
      ::EndPaint(window_, &paint);
      return 0;
    }
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // Other notifications, such as a path field's text changes, come as WM_COMMAND too and are
      // passed over.
      if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
      return 0;
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to the same control, as in a dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focus is still in this window while it is being deactivated, so this is the last
        // moment to note it.
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_, focus)) lastFocus_ = focus;
      } else {
        auto takes = [](HWND control) { return ::IsWindowVisible(control) && ::IsWindowEnabled(control); };
        // The noted control may have been hidden or disabled meanwhile. The initial control comes
        // next, and Exit when that one cannot take the focus either.
        HWND target = lastFocus_ != nullptr && takes(lastFocus_) ? lastFocus_ : Child(kInitialFocus);
        if (!takes(target)) target = Child(Control::kExit);
        ::SetFocus(target);
      }
      return 0;
    case WM_SETCURSOR:
      // Just the client area shows the wait cursor; the frame keeps its own, as the window can
      // still be moved during a copy.
      if (copying_ && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
      }
      return ::DefWindowProcW(window_, message, wParam, lParam);
    case WM_CLOSE:  // the close box, Alt+F4, and Exit
      Close();
      return 0;
    case WM_ENDSESSION:
      // Windows ends the program at logoff without closing the window; the setting is kept all the same.
      if (wParam != FALSE) SaveSetting(false);
      return 0;
    case WM_DESTROY:
      // With the handle cleared, a later Close returns at once and the destructor does not destroy
      // the window again.
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    case kDpiChanged: {
      // The fonts depend on `dpi_` and Layout on the fonts, so the order of these three steps is
      // fixed.
      dpi_ = HIWORD(wParam);
      MakeFonts();
      Layout();
      // The system's suggested rectangle is already scaled for the new monitor, so the size Layout
      // returns is not needed here.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      ::InvalidateRect(window_, nullptr, TRUE);
      return 0;
    }
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

// Draws the whole client area into the buffer but copies only `area`, the part Windows asked for.
// The controls are left alone, since the window is created with WS_CLIPCHILDREN.
void MainWindow::Paint(HDC dc, const RECT& area) {
  RECT client{};
  ::GetClientRect(window_, &client);
  // Drawn off screen first, so the status line does not flicker as a run changes it.
  HDC buffer = ::CreateCompatibleDC(dc);
  // Made to match the window's context, not the buffer's: a new memory context holds a monochrome
  // bitmap, and one matching it would lose the colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
  // Kept so it can be selected back at the end; GDI does not delete a bitmap that is still
  // selected.
  HGDIOBJ oldBitmap = ::SelectObject(buffer, bitmap);
  PaintGradient(buffer, client);
  ::SetBkMode(buffer, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(buffer, font_);
  for (Label& label : labels_) {
    ::SetTextColor(buffer, Rgb(label.warning ? look::kWarning : look::kLabel));
    ::DrawTextW(buffer, label.text.c_str(), static_cast<int>(label.text.size()), &label.rect, DT_LEFT | DT_NOPREFIX);
  }
  if (statusRect_.bottom > statusRect_.top && !status_.empty()) {
    ::SelectObject(buffer, statusFont_);
    ::SetTextColor(buffer, Rgb(look::kLabel));
    const UINT align = plan_.window.statusCentred ? DT_CENTER : DT_LEFT;
    ::DrawTextW(buffer, status_.c_str(), static_cast<int>(status_.size()), &statusRect_,
                align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  ::SelectObject(buffer, oldFont);
  ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer, area.left, area.top,
           SRCCOPY);
  ::SelectObject(buffer, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(buffer);
}

// The border is the full rectangle filled with the edge colour, then covered by the face, which is
// smaller by the border's width on each side.
void MainWindow::DrawButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // At least one pixel, so the border does not vanish should scaling round it to 0.
  const int border = focused ? Scale(look::kButtonFocusBorderWidth) : std::max(1, Scale(look::kButtonBorderWidth));
  HBRUSH edge = ::CreateSolidBrush(Rgb(focused ? look::kButtonFocusBorder : look::kButtonBorder));
  ::FillRect(dc, &rect, edge);
  ::DeleteObject(edge);
  ::InflateRect(&rect, -border, -border);
  HBRUSH face = ::CreateSolidBrush(Rgb(pressed ? look::kButtonPressedFace : look::kButtonFace));
  ::FillRect(dc, &rect, face);
  ::DeleteObject(face);

  const std::wstring text = Wide(WindowText(item.hwndItem));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Rgb(disabled ? look::kButtonDisabledText : look::kButtonText));
  HGDIOBJ oldFont = ::SelectObject(dc, font_);
  // The caption moves by one pixel with the press, after the face is painted, so only the text
  // shifts.
  if (pressed) ::OffsetRect(&rect, 1, 1);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc, oldFont);
}

void MainWindow::Command(int id) {
  // KeepPainted dispatches messages while Convert is still on the stack; this keeps a click from
  // starting a second run inside the first.
  if (running_) return;
  try {
    // The inverse of the id given in CreateControls.
    switch (static_cast<Control>(id - kFirstControlId)) {
      case Control::kConvert: Convert(); break;
      case Control::kExit: Close(); break;
      case Control::kPathFromBrowse: Browse(Control::kPathFrom); break;
      case Control::kPathToBrowse: Browse(Control::kPathTo); break;
      default: break;
    }
  } catch (const std::exception& e) {
    // Nothing may leave through the window system's callback: the standard error report shows it.
    ShowMessage(MessageKind::kError, plan_.applicationTitle, WithFullStop(e.what()));
  }
}

void MainWindow::Browse(Control field) {
  HWND edit = Child(field);
  const std::string start = PickerStartFolder(PickerStartsWithLast(plan_.window, field), WindowText(edit));
  // A cancelled picker gives nullopt and the field keeps its text.
  if (const std::optional<std::string> chosen = PickFolder(window_, start)) {
    ::SetWindowTextW(edit, Wide(*chosen).c_str());
  }
}

void MainWindow::Convert() {
  running_ = true;
  conversion_.Convert();
  running_ = false;
  // Clicks and keys that queued up while the run held the thread are dropped, not replayed now.
  DropQueuedInput();
}

void MainWindow::Close() {
  // Also reached by the close box during a run, which is then ignored. A null handle means the
  // window is gone already.
  if (running_ || window_ == nullptr) return;
  // Comes before DestroyWindow because a message about a failure needs the window as its owner.
  SaveSetting(true);
  // The tables close with the window, so a failure to make their last records final, or to close their
  // files, is still shown.
  conversion_.Close();
  ::DestroyWindow(window_);
}

// Without `report` no view is handed on, as the destructor and the end of a session need it:
// neither is a moment for a message box.
void MainWindow::SaveSetting(bool report) { SaveWindowSetting(setting_, plan_, report ? this : nullptr); }

std::string MainWindow::PathFromText() { return WindowText(Child(Control::kPathFrom)); }

std::string MainWindow::PathToText() { return WindowText(Child(Control::kPathTo)); }

// Invalidating only marks the line for painting. KeepPainted then takes the WM_PAINT from the
// queue, so the text appears during the run and not after it.
void MainWindow::SetStatusText(std::string_view text) {
  status_ = Wide(text);
  ::InvalidateRect(window_, &statusRect_, FALSE);
  KeepPainted();
}

void MainWindow::ShowProgressBar() {
  ::ShowWindow(progressBar_, SW_SHOWNA);
  KeepPainted();
}

// For 100 the position goes to 101 and back to 100. The range ends at 101 for that moment because
// the bar would otherwise clip the higher step to 100 and there would be no step back.
void MainWindow::SetProgress(int value) {
  // A themed bar glides towards a higher value over a moment; stepping back from one above shows the
  // value at once.
  ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, 101);
  ::SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(value + 1), 0);
  ::SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, 100);
  KeepPainted();
}

void MainWindow::KeepPainted() {
  // The run holds the thread, so the queue is emptied here: parts of the window that another window
  // uncovered are drawn again, a click on the window brings it to the front (the system activates it as the
  // click is taken from the queue), its frame still moves and minimizes it, and the system sees a window
  // that answers. Keys and clicks meant for the window's controls are dropped, never replayed.
  MSG message;
  // At most 256 messages a call, so a steady stream of them cannot hold up the run.
  for (int i = 0; i < 256 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    const UINT m = message.message;
    // PeekMessageW has taken the quit message out of the queue. It is posted again for the
    // program's main loop, which would otherwise never see it.
    if (m == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // The range includes the system keys, so Alt+F4 is dropped as well. Mouse messages of the
    // frame have numbers of their own outside the second range, which is why the window can still
    // be moved.
    const bool keys = m >= WM_KEYFIRST && m <= WM_KEYLAST;
    const bool clicks = m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
    if (keys || clicks) continue;
    ::DispatchMessageW(&message);
  }
}

// Removes messages without dispatching them, one range at a time, so paint and timer messages stay
// in the queue.
void MainWindow::DropQueuedInput() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  // The frame's mouse messages form a separate range. A click on the close box still waiting here
  // would otherwise close the window after the run.
  while (::PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_REMOVE)) {
  }
}

void MainWindow::CopyBegins(const CopyTally& tally) {
  // Noted before CopyAdvanced writes the copy's own text over it; CopyEnded puts it back.
  statusBeforeCopy_ = status_;
  // Has to be read before the button is disabled, as CopyEnded compares it with the Convert
  // button.
  focusBeforeCopy_ = ::GetFocus();
  copying_ = true;
  ::EnableWindow(Child(Control::kConvert), FALSE);
  CopyAdvanced(tally);
}

void MainWindow::CopyAdvanced(const CopyTally& tally) {
  std::wstring text = Wide(CopyStatusText(tally));
  // Repaints only when the text has changed, while the queue is emptied on every call so the
  // window keeps answering in between.
  if (text != status_) {
    status_ = std::move(text);
    ::InvalidateRect(window_, &statusRect_, FALSE);
  }
  KeepPainted();
}

// Undoes CopyBegins in full, whatever the copy's outcome, which is why both parameters go unused.
void MainWindow::CopyEnded(const CopyTally&, bool) {
  status_ = statusBeforeCopy_;
  ::InvalidateRect(window_, &statusRect_, FALSE);
  copying_ = false;
  HWND convert = Child(Control::kConvert);
  ::EnableWindow(convert, TRUE);
  // Disabling the focused button took the focus from it; it gets it back, or gets it when the window is
  // active again.
  if (focusBeforeCopy_ == convert && ::IsWindowVisible(convert)) {
    // In an inactive window the button is only noted, and WM_ACTIVATE gives it the focus later.
    // Setting it now could pull the window in front of what the user is working in.
    if (::GetActiveWindow() == window_) {
      ::SetFocus(convert);
    } else {
      lastFocus_ = convert;
    }
  }
  focusBeforeCopy_ = nullptr;
  KeepPainted();
}

void MainWindow::ShowMessage(MessageKind kind, std::string_view title, std::string_view text) {
  // The box's own message loop would hand input queued during a run to the window behind it.
  if (running_) DropQueuedInput();
  const UINT icon = kind == MessageKind::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  ::MessageBoxW(window_, Wide(text).c_str(), Wide(title).c_str(), MB_OK | icon);
}

void MainWindow::MoveFocus(Focus focus) {
  switch (focus) {
    case Focus::kPathFrom: ::SetFocus(Child(Control::kPathFrom)); break;
    case Focus::kPathTo: ::SetFocus(Child(Control::kPathTo)); break;
    case Focus::kExitButton: ::SetFocus(Child(Control::kExit)); break;
  }
}

// WM_ACTIVATE and CopyEnded both test for visibility, so the hidden button is not given the focus
// again.
void MainWindow::HideConvertButton() { ::ShowWindow(Child(Control::kConvert), SW_HIDE); }

}  // namespace shell::win32
