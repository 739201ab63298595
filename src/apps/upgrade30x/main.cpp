// upgrade30x: converts the tables of a Quarrow BOL 3.0x installation to the version 6.xx layouts.
// Without arguments it opens its window; see shell/command_line.h for the command line.

#include "plans/plans.h"
#include "shell/run_program.h"

int main(int argc, char** argv) { return shell::RunProgram(plans::Plan30x(), argc, argv); }
