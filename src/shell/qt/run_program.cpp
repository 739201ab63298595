// The program entry on Linux: the window without arguments, loaded from its module (window_module.h), the
// shared command line otherwise. Nothing here touches Qt.

#include "shell/run_program.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "entry/program_entry.h"
#include "shell/command_line.h"
#include "shell/qt/window_module.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

bool WantsScreenshot(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--screenshot" || arg.starts_with("--screenshot=")) return true;
  }
  return false;
}

// Qt picks its display from these; without any of them it could only abort. A display named but not
// answering is caught as the window starts (run_window.cpp).
bool DisplayNamed() {
  return entry::EnvironmentVariable("QT_QPA_PLATFORM") || entry::EnvironmentVariable("DISPLAY") ||
         entry::EnvironmentVariable("WAYLAND_DISPLAY");
}

int OpenWindow(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options) {
  if (!DisplayNamed()) return ReportNoDisplay(plan, "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)", stderr);
  // Only the module beside the program is loaded, never one found on a search path.
  const std::string module = store::Utf8(entry::ProgramFolder() / qt::kWindowModuleFile);
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = handle == nullptr ? nullptr : ::dlsym(handle, qt::kWindowEntryName);
  if (entry == nullptr) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "The window cannot be opened: %s\nThe command line works without it (--help).\n",
                 why != nullptr ? why : module.c_str());
    return kExitFailed;
  }
  // The module stays loaded until the process ends: Qt keeps state of its own past the call.
  return reinterpret_cast<qt::WindowEntry>(entry)(plan, argc, argv, options);
}

}  // namespace

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  const entry::StandardStreams streams = entry::PrepareStandardStreams();
  const std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  if (args.empty() || WantsScreenshot(args)) {
    ProgramOptions options;
    try {
      options = ParseArguments(plan, args);
    } catch (const UsageError& e) {
      return ReportUsageError(plan, e.what(), stderr);
    }
    return OpenWindow(plan, argc, argv, options);
  }
  return RunCommandLine(plan, args,
                        Terminal{stdout, stderr, entry::IsTerminal(stderr), streams.outClosed, streams.errClosed});
}

}  // namespace shell
