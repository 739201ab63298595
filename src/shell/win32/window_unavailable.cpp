/*
 * Answers a request for the window with a notice that the program runs from the command line only,
 * followed by the help text, and returns the usage exit status.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "entry/program_entry.h"
#include "shell/command_line.h"
#include "shell/win32/window.h"
#include "store/utf8_path.h"

namespace shell::win32 {

int RunWindow(const plans::Plan& plan, const std::filesystem::path&) {
  const std::string text = "This version of " + std::string(plan.program) +
                           " runs from the command line only.\n\n" + HelpText(plan);
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  // Without a console, stderr may still be redirected to a file or pipe; GetFileType tells such a
  // handle from an unusable one.
  const bool canPrint = ::GetConsoleWindow() != nullptr ||
                        (err != nullptr && err != INVALID_HANDLE_VALUE && ::GetFileType(err) != FILE_TYPE_UNKNOWN);
  if (canPrint) {
    std::fputs(text.c_str(), stderr);
  } else {
    // Double-clicked: there is nothing to print to.
    const std::wstring wide = store::PathFromUtf8(text).wstring();
    const std::wstring title = store::PathFromUtf8(plan.applicationTitle).wstring();
    ::MessageBoxW(nullptr, wide.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
  }
  return kExitUsage;
}

}  // namespace shell::win32
