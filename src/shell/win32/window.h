#pragma once
// The program's window on Windows: a native view of the same View interface the Qt window implements,
// built from the plan's window data. Runs the message loop until the window closes and returns the
// program's exit status.

#include <filesystem>

#include "plans/plan.h"
#include "store/table.h"

namespace shell::win32 {

int RunWindow(const plans::Plan& plan, const std::filesystem::path& settingsFile, store::FileSystem& files);

}  // namespace shell::win32
