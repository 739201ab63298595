// The program entry on Windows: the window without arguments, the shared command line otherwise.

#include "launch/run_program.h"

#include <cstdio>

#include "entry/program_entry.h"
#include "shell/console/command_line.h"
#include "shell/console/swallowed_quote.h"
#include "shell/win32/window.h"
#include "store/table.h"

namespace launch {

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  // The one place the programs take the real disk: everything below is handed it.
  store::FileSystem& files = store::FileSystem::System();
  const entry::StandardStreams streams = entry::PrepareStandardStreams();
  entry::PrepareConsole();
  std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  if (args.empty()) return shell::win32::RunWindow(plan, shell::DefaultSettingsFile(), files);
  try {
    args = shell::SplitSwallowedArguments(args);  // "C:\old\" as Explorer copies folders
  } catch (const shell::UsageError& e) {
    return shell::ReportUsageError(plan, e.what(), stderr);
  }
  return shell::RunCommandLine(plan, args,
                               shell::Terminal{stdout, stderr, entry::IsTerminal(stderr), streams.outClosed, streams.errClosed,
                                               entry::IsTerminal(stdout)},
                               files);
}

}  // namespace launch
