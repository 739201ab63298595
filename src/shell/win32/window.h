#pragma once
// The program's window on Windows: a native view of the same View interface the Qt window implements, built
// from the plan's window data. Returns the program's exit status.
//
// This build has no window yet: RunWindow says how to use the command line and returns kExitUsage.

#include <filesystem>

#include "plans/plan.h"

namespace shell::win32 {

int RunWindow(const plans::Plan& plan, const std::filesystem::path& settingsFile);

}  // namespace shell::win32
