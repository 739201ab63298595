#pragma once
// The start of every program: the window when started without arguments, the command line otherwise (see
// shell/console/command_line.h). One per system: run_program_linux.cpp loads the Qt window from its module,
// run_program_win32.cpp opens the Win32 window.

#include "plans/plan.h"

namespace launch {

int RunProgram(const plans::Plan& plan, int argc, char** argv);

}  // namespace launch
