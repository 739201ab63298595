/*
 * Starts COM and the common controls, then runs one main window and its message loop on the
 * calling thread until the loop ends.
 */
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "shell/console/command_line.h"
#include "shell/win32/main_window.h"
#include "shell/win32/window.h"

namespace shell::win32 {

int RunWindow(const plans::Plan& plan, const std::filesystem::path& settingsFile, store::FileSystem& files) {
  // The folder picker is a COM object of the shell, which wants a single-threaded apartment.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  {
    // The enclosing block destroys the window before CoUninitialize, so its destructor still runs
    // inside the apartment.
    MainWindow window(plan, settingsFile, files);
    window.Show(SW_SHOWNORMAL);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (window.PreTranslate(message)) continue;
      if (window.handle() != nullptr && ::IsDialogMessageW(window.handle(), &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  // S_FALSE counts as success and needs its balancing call too.
  if (SUCCEEDED(com)) ::CoUninitialize();
  return kExitCompleted;
}

}  // namespace shell::win32
