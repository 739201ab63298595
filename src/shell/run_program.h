#pragma once
// The start of every program: the window when started without arguments, the command line otherwise (see
// shell/command_line.h). Each system brings its own: the Qt window on Linux, the Win32 one on Windows.

#include "plans/plan.h"

namespace shell {

int RunProgram(const plans::Plan& plan, int argc, char** argv);

}  // namespace shell
