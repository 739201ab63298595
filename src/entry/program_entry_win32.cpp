#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstdlib>

#include "entry/program_entry.h"
#include "store/utf8_path.h"

namespace entry {
namespace {

std::string ToUtf8(const wchar_t* text) {
  return store::Utf8(std::filesystem::path(std::wstring(text)));
}

bool HasStream(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(ToUtf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

std::filesystem::path ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::filesystem::current_path();
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wideName = store::PathFromUtf8(name).wstring();
  const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (n == 0 || n >= size) return std::nullopt;
  value.resize(n);
  return ToUtf8(value.c_str());
}

std::string Utf8FromSystemText(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) > 0) return std::string(bytes);
  const int wideSize = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), wideSize);
  return ToUtf8(wide.c_str());
}

// A console counts as a terminal only when it understands the escape sequences that redraw a line in place
// (Windows 10 and later); older consoles get no progress bar rather than stray characters.
bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Files are opened as handles, never as the C library's descriptors, so none can take a standard stream's
// place; a write to a pipe whose reader has gone fails like any other write.
StandardStreams PrepareStandardStreams() { return {}; }

void PrepareConsole() {
  // The windowed build has no console; started from a command prompt it borrows the prompt's, unless its
  // output was redirected to a file or a pipe already.
  if (::GetConsoleWindow() == nullptr && !HasStream(STD_OUTPUT_HANDLE) && !HasStream(STD_ERROR_HANDLE) &&
      ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace entry
