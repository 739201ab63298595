/*
 * Shows the system's folder dialog and returns the chosen path as UTF-8. Each COM call that the
 * result depends on ends in nullopt when it fails, and ComRef releases the interfaces on every way
 * out.
 */
#include "shell/win32/folder_picker.h"

#include <shobjidl.h>

#include "shell/win32/wide_text.h"

namespace shell::win32 {
namespace {

// Releases a COM interface at the end of its scope.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  // A copy would release the same reference a second time.
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  // REQUIRES: still null, since a pointer already held would be overwritten without its Release.
  T** out() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace

std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder) {
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.out())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's own defaults. FOS_FORCEFILESYSTEM keeps out virtual folders, which have
  // no path for SIGDN_FILESYSPATH below.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (!startFolder.empty()) {
    // A folder that does not exist leaves the picker where it would open anyway.
    ComRef<IShellItem> start;
    const std::wstring wide = Wide(startFolder);
    if (SUCCEEDED(::SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(start.out())))) {
      dialog->SetFolder(start.operator->());
    }
  }
  // Cancel also arrives as a failing HRESULT.
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  ComRef<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.out()))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  // Converted before the shell's buffer is freed.
  std::string out = Utf8(path);
  ::CoTaskMemFree(path);
  return out;
}

}  // namespace shell::win32
