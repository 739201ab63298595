#pragma once
// What every system's window takes from a plan's window data before it draws anything: the controls the
// keyboard visits and in which order, their component names, the folder fields' texts and pickers, and
// the label texts as lines. The Qt window and the Win32 window both follow it, so they cannot drift apart.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/ads_ini.h"
#include "shell/view.h"

namespace shell {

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

// The component name of a control, e.g. "btnConvert", "Office97Button2", "pathFrom", "pathToBrowse".
std::string ControlName(const plans::WindowSpec& window, Control control);

// The control the focus starts on, and where the run's completion without a closing message puts it.
inline constexpr Control kInitialFocus = Control::kConvert;

// Whether the picker of a folder field (kPathFrom or kPathTo) opens on the field's folder.
bool PickerStartsWithLast(const plans::WindowSpec& window, Control field);

// The folder a picker opens on: the field's text when it starts with the last folder and the field is not
// empty; otherwise the empty text, which leaves the choice to the picker.
std::string PickerStartFolder(bool startWithLast, std::string_view fieldText);

// Writes the window's setting back, the first time only (WindowSetting::SaveOnce). A failure is shown in an
// error box through `view` while the window can still show one, else (`view` null) written to stderr.
void SaveWindowSetting(WindowSetting& setting, const plans::Plan& plan, View* view);

// A label text as the lines it shows: stored texts break lines with "\r\n"; the blank in front of a
// break stays with its line.
std::vector<std::string> LabelLines(std::string_view stored);

}  // namespace shell
