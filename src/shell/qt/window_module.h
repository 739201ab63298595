#pragma once
// The window of the Linux programs is a module of its own, "upgrade_window.so" beside the programs, loaded
// only when a program opens its window (launch/run_program_linux.cpp): a command-line run loads no Qt library, so it
// starts in a fraction of the time and runs where no display libraries are installed.

#include "plans/plan.h"
#include "shell/console/command_line.h"
#include "store/table.h"

namespace shell::qt {

inline constexpr const char* kWindowModuleFile = "upgrade_window.so";
inline constexpr const char* kWindowEntryName = "UpgradeRunWindow";

// Opens the window of `plan` and returns the program's exit status when it closes (or, with
// options.screenshot, when the picture is saved).
int RunWindow(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options, store::FileSystem& files);
using WindowEntry = int (*)(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options,
                            store::FileSystem& files);

}  // namespace shell::qt
