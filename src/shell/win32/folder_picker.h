#pragma once
// The system's folder picker (the Explorer-style folder dialog): file-system folders only, the OK button
// enabled as it opens.

#include <windows.h>

#include <optional>
#include <string>

namespace shell::win32 {

// Opens the picker owned by `owner`, on `startFolder` unless it is empty or no folder. Returns the folder
// chosen with OK, or nullopt when the picker was cancelled or could not open. REQUIRES: COM initialised
// on this thread (single-threaded apartment).
std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder);

}  // namespace shell::win32
