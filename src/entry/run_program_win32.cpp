// The program entry on Windows: the window without arguments, the shared command line otherwise.

#include "entry/run_program.h"

#include <cstdio>

#include "entry/program_entry.h"
#include "shell/console/command_line.h"
#include "shell/console/swallowed_quote.h"
#include "shell/win32/window.h"

namespace entry {

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  const StandardStreams streams = PrepareStandardStreams();
  PrepareConsole();
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  if (args.empty()) return shell::win32::RunWindow(plan, shell::DefaultSettingsFile());
  try {
    args = shell::SplitSwallowedArguments(args);  // "C:\old\" as Explorer copies folders
  } catch (const shell::UsageError& e) {
    return shell::ReportUsageError(plan, e.what(), stderr);
  }
  return shell::RunCommandLine(plan, args,
                               shell::Terminal{stdout, stderr, IsTerminal(stderr), streams.outClosed, streams.errClosed,
                                               IsTerminal(stdout)});
}

}  // namespace entry
