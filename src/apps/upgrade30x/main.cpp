// upgrade30x: converts the tables of a Quarrow BOL 3.0x installation to the version 6.xx layouts.
// Without arguments it opens its window; see shell/console/command_line.h for the command line.

#include "launch/run_program.h"
#include "plans/plans.h"

int main(int argc, char** argv) { return launch::RunProgram(plans::Plan30x(), argc, argv); }
