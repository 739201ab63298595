// The program entry on Linux: the window without arguments, loaded from its module (shell/qt/
// window_module.h), the shared command line otherwise. Nothing here touches Qt. A build without the window
// (UPGRADE_WITH_QT=OFF) gives command-line programs, which say so when asked for their window.

#include "launch/run_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "entry/program_entry.h"
#include "shell/console/command_line.h"
#include "store/table.h"

#if UPGRADE_WINDOW_MODULE
#include <dlfcn.h>

#include "shell/qt/window_module.h"
#include "store/utf8_path.h"
#endif

namespace launch {
namespace {

bool WantsScreenshot(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--screenshot" || arg.starts_with("--screenshot=")) return true;
  }
  return false;
}

#if UPGRADE_WINDOW_MODULE
// Qt picks its display from these; without any of them it could only abort. A display named but not
// answering is caught as the window starts (shell/qt/run_window.cpp).
bool DisplayNamed() {
  return entry::EnvironmentVariable("QT_QPA_PLATFORM") || entry::EnvironmentVariable("DISPLAY") ||
         entry::EnvironmentVariable("WAYLAND_DISPLAY");
}

int OpenWindow(const plans::Plan& plan, int argc, char** argv, const shell::ProgramOptions& options,
               store::FileSystem& files) {
  if (!DisplayNamed()) {
    return shell::ReportNoDisplay(plan, "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)", stderr);
  }
  // Only the module beside the program is loaded, never one found on a search path.
  const std::string module = store::Utf8(entry::ProgramFolder() / shell::qt::kWindowModuleFile);
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = handle == nullptr ? nullptr : ::dlsym(handle, shell::qt::kWindowEntryName);
  if (entry == nullptr) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "The window cannot be opened: %s\nThe command line works without it (--help).\n",
                 why != nullptr ? why : module.c_str());
    return shell::kExitFailed;
  }
  // The module stays loaded until the process ends: Qt keeps state of its own past the call.
  return reinterpret_cast<shell::qt::WindowEntry>(entry)(plan, argc, argv, options, files);
}
#else
int OpenWindow(const plans::Plan& plan, int, char**, const shell::ProgramOptions&, store::FileSystem&) {
  return shell::ReportUsageError(plan, "this build has no window; convert with --from and --to", stderr);
}
#endif

}  // namespace

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  // The one place the programs take the real disk: everything below is handed it.
  store::FileSystem& files = store::FileSystem::System();
  const entry::StandardStreams streams = entry::PrepareStandardStreams();
  const std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  if (args.empty() || WantsScreenshot(args)) {
    shell::ProgramOptions options;
    try {
      options = shell::ParseArguments(plan, args);
    } catch (const shell::UsageError& e) {
      return shell::ReportUsageError(plan, e.what(), stderr);
    }
    return OpenWindow(plan, argc, argv, options, files);
  }
  return shell::RunCommandLine(plan, args,
                               shell::Terminal{stdout, stderr, entry::IsTerminal(stderr), streams.outClosed, streams.errClosed,
                                               entry::IsTerminal(stdout)},
                               files);
}

}  // namespace launch
