#pragma once
// The window's look and form, for every system: the font, the colours, the margins, spacings and sizes, the
// captions, the controls the keyboard visits and in which order, their component names, the folder fields'
// texts and pickers, and the label texts as lines; with the plan's window data (plans/plan.h, WindowSpec)
// this is all a window is drawn from. The Qt window (shell/qt/) and the Win32 window (shell/win32/) both
// draw from it and add only what their toolkit needs; the window tests hold what each one built to it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"

namespace shell {

namespace look {

// Sizes are in pixels of a 96 DPI screen: the Win32 window scales them to its screen, the Qt window takes
// them as they are.

inline constexpr std::string_view kFontFace = "MS Sans Serif";
inline constexpr int kFontPoints = 8;  // the status line takes the plan's own size (statusPointSize)

struct Colour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
// The background runs from teal on the left to grey on the right, behind labels that show the gradient
// through them; a second background over the first hides the plan's hidden labels.
inline constexpr Colour kGradientLeft{0x00, 0x80, 0x80};
inline constexpr Colour kGradientRight{0xC0, 0xC0, 0xC0};
inline constexpr Colour kLabel{0xFF, 0xFF, 0xFF};    // labels and the status line
inline constexpr Colour kWarning{0xFF, 0xFF, 0x00};  // a label marked as a warning
// Convert and Exit: pale yellow, a thin border that thickens and darkens on the focused button.
inline constexpr Colour kButtonFace{0xFF, 0xFF, 0xE1};
inline constexpr Colour kButtonPressedFace{0xF0, 0xE8, 0xB0};
inline constexpr Colour kButtonText{0x00, 0x00, 0x00};
inline constexpr Colour kButtonBorder{0x70, 0x70, 0x70};
inline constexpr Colour kButtonHoverBorder{0x30, 0x30, 0x30};  // where the toolkit shows the mouse over it
inline constexpr Colour kButtonFocusBorder{0x20, 0x20, 0x20};
// A button that cannot be pressed while the run copies the 6.xx files or records its end.
inline constexpr Colour kButtonDisabledText{0x90, 0x90, 0x90};
inline constexpr int kButtonBorderWidth = 1;
inline constexpr int kButtonFocusBorderWidth = 2;

// Top to bottom, the plan's items, kMarginX from both sides and kMarginY from the top and the bottom, with
// kSpacing between two items and more before some: a label after another item, the progress bar, the
// buttons (Convert on the left, Exit on the right, in one row).
inline constexpr int kMarginX = 18;
inline constexpr int kMarginY = 14;
inline constexpr int kSpacing = 6;
inline constexpr int kBeforeLabel = 6;
inline constexpr int kBeforeProgressBar = 6;
inline constexpr int kBeforeButtons = 8;
inline constexpr int kProgressBarHeight = 16;

// Where a toolkit places its controls by coordinates (Win32), the window has a fixed width and the
// controls fixed sizes; the folder field's browse button sits at its right, kBrowseGap apart.
inline constexpr int kClientWidth = 456;
inline constexpr int kFieldHeight = 21;
inline constexpr int kBrowseWidth = 24;
inline constexpr int kBrowseGap = 2;
inline constexpr int kButtonWidth = 84;
inline constexpr int kButtonHeight = 25;
inline constexpr int kStatusLineExtraHeight = 2;  // over the status font's line height

// Where a toolkit sizes its controls by their content (Qt), the folder fields have a least width and the
// buttons a least width and padding around their caption.
inline constexpr int kFieldMinimumWidth = 380;
inline constexpr int kButtonMinimumWidth = 60;
inline constexpr int kButtonPaddingX = 18;
inline constexpr int kButtonPaddingY = 4;
inline constexpr int kButtonCornerRadius = 2;

}  // namespace look

// Component names the plan's window data does not give.
inline constexpr std::string_view kWindowName = "fmmain";
inline constexpr std::string_view kBackgroundName = "vg2Background1";
inline constexpr std::string_view kCoverName = "vg2Background2";  // the second background, over hidden labels
inline constexpr std::string_view kStatusLineName = "TxtFileConverted";  // of a window whose data has none

// The controls that take the keyboard focus. The designed Tab order of the four main controls is
// Convert, Exit, pathFrom, pathTo (the progress bar takes no focus); each folder field's browse button
// follows its field, so the pickers open from the keyboard too.
enum class Control { kConvert, kExit, kPathFrom, kPathFromBrowse, kPathTo, kPathToBrowse };

inline constexpr std::array kTabOrder{Control::kConvert,        Control::kExit,   Control::kPathFrom,
                                      Control::kPathFromBrowse, Control::kPathTo, Control::kPathToBrowse};

// The text pathTo holds until the setting replaces it as the window first shows.
inline constexpr std::string_view kPathToInitial = "C:\\Program Files\\Quarrow Bill of Lading 6\\data";

inline constexpr std::string_view kConvertCaption = "Convert";
inline constexpr std::string_view kExitCaption = "Exit";
inline constexpr std::string_view kBrowseCaption = "...";
inline constexpr std::string_view kBrowseToolTip = "Browse";  // where the toolkit shows tool tips

// The component name of a control, e.g. "btnConvert", "Office97Button2", "pathFrom", "pathToBrowse".
std::string ControlName(const plans::WindowSpec& window, Control control);

// The browse button of a folder field (kPathFrom or kPathTo).
constexpr Control BrowseButtonOf(Control field) {
  return field == Control::kPathFrom ? Control::kPathFromBrowse : Control::kPathToBrowse;
}

// The control the focus starts on, and where the run's completion without a closing message puts it.
inline constexpr Control kInitialFocus = Control::kConvert;

// Whether the picker of a folder field (kPathFrom or kPathTo) opens on the field's folder.
bool PickerStartsWithLast(const plans::WindowSpec& window, Control field);

// The folder a picker opens on: the field's text when it starts with the last folder and the field is not
// empty; otherwise the empty text, which leaves the choice to the picker.
std::string PickerStartFolder(bool startWithLast, std::string_view fieldText);

// A label text as the lines it shows: stored texts break lines with "\r\n"; the blank in front of a
// break stays with its line.
std::vector<std::string> LabelLines(std::string_view stored);

}  // namespace shell
