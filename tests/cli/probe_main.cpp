// A program like the six, over the two-step test plan, so the command line can be driven end to end.
#include "launch/run_program.h"
#include "tiny_plan.h"

int main(int argc, char** argv) { return launch::RunProgram(tiny::kWithMessage, argc, argv); }
