// The program entry on Windows: the window without arguments, the shared command line otherwise.

#include "shell/run_program.h"

#include <cstdio>

#include "entry/program_entry.h"
#include "shell/command_line.h"
#include "shell/swallowed_quote.h"
#include "shell/win32/window.h"

namespace shell {

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  const entry::StandardStreams streams = entry::PrepareStandardStreams();
  entry::PrepareConsole();
  std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  if (args.empty()) return win32::RunWindow(plan, DefaultSettingsFile());
  try {
    args = SplitSwallowedArguments(args);  // "C:\old\" as Explorer copies folders
  } catch (const UsageError& e) {
    return ReportUsageError(plan, e.what(), stderr);
  }
  return RunCommandLine(plan, args,
                        Terminal{stdout, stderr, entry::IsTerminal(stderr), streams.outClosed, streams.errClosed});
}

}  // namespace shell
