// The default FileSystem on Windows: files opened with CreateFileW, whose share modes are the locks. A
// kShared open reads and lets others read only; a kExclusive open reads and writes and lets nobody else in.
// So a table that another program (or another open in this one) holds is refused at once as "in use", as the
// flock() locks do on Linux. Only regular files open: a folder, a pipe or a device is refused. Sync() is
// FlushFileBuffers: the data and the size on the device. Names go to the system as UTF-16, in their long
// form (system_path.h); its messages come back as UTF-8 and name a path as the user gave it.

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "store/disk_names.h"
#include "store/store_error.h"
#include "store/system_path.h"
#include "store/table.h"
#include "store/utf8_path.h"

namespace store {

namespace {

// What GetFullPathNameW makes of `text`; nullopt when it cannot.
std::optional<std::wstring> FullPathName(const std::wstring& text) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::nullopt;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // too small: n is the size needed, the terminating NUL included
  }
}

}  // namespace

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)")) return path;
  // Made absolute through a name inside it: the system's clean-up drops the trailing blanks and dots of a
  // path's last name only, and the paths of the tables in the folder keep those of the folder's name.
  if (!text.ends_with(L'\\') && !text.ends_with(L'/')) {
    const std::optional<std::wstring> inside = FullPathName((path / L"x").native());
    if (inside && inside->ends_with(L"\\x")) return inside->substr(0, inside->size() - 2);
  }
  const std::optional<std::wstring> full = FullPathName(text);
  return full ? std::filesystem::path(*full) : path;
}

std::filesystem::path SystemPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)")) return path;
  const std::optional<std::wstring> made = FullPathName(text);
  if (!made) return path;
  const std::wstring& full = *made;
  if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;  // a device: "NUL", "COM1"
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);        // \\server\share\...
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return LR"(\\?\)" + full;
  return full;
}

namespace {

// The system's text for an error code. The failures a user meets most read as they do on Linux.
std::string SystemReason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OsReason(ENOENT);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return OsReason(ENOSPC);
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return "error " + std::to_string(error);
  std::wstring wide(text, n);
  ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.')) {
    wide.pop_back();
  }
  return Utf8(std::filesystem::path(wide));
}

std::string Quoted(const std::filesystem::path& path) { return "'" + Utf8(path) + "'"; }

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Reads and writes are cut into pieces a DWORD can count.
constexpr std::size_t kMaxPiece = 1u << 30;

class Win32File : public File {
 public:
  Win32File(HANDLE handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);  // closing ends the sharing restriction
  }

  std::uint64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) Fail("cannot read the size of");
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED at = At(offset + done);
      DWORD n = 0;
      const DWORD piece = static_cast<DWORD>(std::min(out.size() - done, kMaxPiece));
      if (!::ReadFile(handle_, out.data() + done, piece, &n, &at) && ::GetLastError() != ERROR_HANDLE_EOF) {
        Fail("cannot read");
      }
      if (n == 0) {
        throw StoreError(StoreError::Kind::kDamaged, Quoted(path_) + " ends at byte " + std::to_string(offset + done) +
                                                         ", before the " + std::to_string(out.size()) +
                                                         " bytes read at " + std::to_string(offset));
      }
      done += n;
    }
  }

  void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      OVERLAPPED at = At(offset + done);
      DWORD n = 0;
      const DWORD piece = static_cast<DWORD>(std::min(data.size() - done, kMaxPiece));
      if (!::WriteFile(handle_, data.data() + done, piece, &n, &at)) Fail("cannot write");
      if (n == 0) Fail("cannot write", ERROR_DISK_FULL);
      done += n;
    }
  }

  void Truncate(std::uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) Fail("cannot truncate");
  }

  void Sync() override {
    if (!::FlushFileBuffers(handle_)) Fail("cannot write");
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const BOOL closed = ::CloseHandle(handle_);
    const DWORD error = ::GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    if (!closed) Fail("cannot close", error);
  }

 private:
  [[noreturn]] void Fail(const char* what, DWORD error = ::GetLastError()) {
    throw StoreError(StoreError::Kind::kIO, std::string(what) + " " + Quoted(path_) + ": " + SystemReason(error));
  }

  HANDLE handle_;
  std::filesystem::path path_;
};

[[noreturn]] void NotARegularFile(const std::filesystem::path& path, const char* kind) {
  throw StoreError(StoreError::Kind::kUnsupported, "cannot open " + Quoted(path) + ": it is " + kind + ", not a regular file");
}

std::unique_ptr<File> OpenShared(const std::filesystem::path& path, OpenMode mode, DWORD disposition,
                                 DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  // Only regular files are tables. A folder would be refused as "access denied"; say what it is instead.
  const std::filesystem::path system = SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(system.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    NotARegularFile(path, "a folder");
  }
  const DWORD access = mode == OpenMode::kExclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share = mode == OpenMode::kExclusive ? 0 : FILE_SHARE_READ;
  HANDLE handle = ::CreateFileW(system.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      throw StoreError(StoreError::Kind::kInUse,
                       Quoted(path) + " is in use by another program and cannot be opened " +
                           (mode == OpenMode::kExclusive ? "exclusively" : "for reading"));
    }
    const auto kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StoreError::Kind::kNotFound
                      : error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS  ? StoreError::Kind::kUsage
                                                                                     : StoreError::Kind::kIO;
    throw StoreError(kind, "cannot open " + Quoted(path) + ": " + SystemReason(error));
  }
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    NotARegularFile(path, type == FILE_TYPE_PIPE ? "a named pipe" : type == FILE_TYPE_CHAR ? "a device" : "a special file");
  }
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      ::CloseHandle(handle);
      throw StoreError(StoreError::Kind::kUnsupported,
                       Quoted(path) + " is a symbolic link, junction or other reparse point, not the file itself");
    }
  }
  return std::make_unique<Win32File>(handle, path);
}

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::filesystem::path& path, OpenMode mode) override {
    return OpenShared(path, mode, OPEN_EXISTING);
  }
  std::unique_ptr<File> Create(const std::filesystem::path& path) override {
    return OpenShared(path, OpenMode::kExclusive, CREATE_NEW);
  }
  std::vector<std::string> ListFolder(const std::filesystem::path& folder) override;
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) override;
  std::uint64_t AllocationUnit(const std::filesystem::path& folder) override;
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override;
  bool CreateFolder(const std::filesystem::path& folder) override;
  void RemoveFolder(const std::filesystem::path& folder) override;
  void SyncFolder(const std::filesystem::path& folder) override;
  std::optional<NewFile> CreateBeside(const std::filesystem::path& file) override;
  void Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) override;
  std::filesystem::path LinkTarget(const std::filesystem::path& file) override;
  std::uint64_t LinkCount(const std::filesystem::path& file) override;
  void Remove(const std::filesystem::path& file) override;
  std::optional<std::string> WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::string> WhyNoNewEntries(const std::filesystem::path& folder) override;
  Limits LimitsFor(const std::filesystem::path& folder) override;
  EntryKind KindOf(const std::filesystem::path& path) override;
  std::unique_ptr<File> OpenUnlinked(const std::filesystem::path& path, OpenMode mode) override;
  std::optional<std::string> IdentityOf(const std::filesystem::path& path) override;
  void ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                   std::unique_ptr<File> held) override;
};

}  // namespace

std::vector<std::string> Win32FileSystem::ListFolder(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(L".") : folder;
  // The pattern is cleaned up whole, as the system would: a folder named "data." here is the folder
  // "data." in the paths of its files too.
  const std::filesystem::path pattern = SystemPath(where / L"*");
  WIN32_FIND_DATAW entry;
  std::vector<std::string> names;
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(SystemPath(where).c_str());
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (error == ERROR_FILE_NOT_FOUND && isFolder) return names;  // a drive's root with nothing in it
    const auto kind = !isFolder && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                                    error == ERROR_DIRECTORY || attributes != INVALID_FILE_ATTRIBUTES)
                          ? StoreError::Kind::kNotFound
                          : StoreError::Kind::kIO;
    throw StoreError(kind, "cannot read the folder " + Quoted(folder) + ": " + SystemReason(error));
  }
  do {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names.push_back(Utf8(std::filesystem::path(entry.cFileName)));
  } while (::FindNextFileW(find, &entry));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) {
    throw StoreError(StoreError::Kind::kIO, "cannot read the folder " + Quoted(folder) + ": " + SystemReason(error));
  }
  return names;
}

void Win32FileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw StoreError(StoreError::Kind::kIO,
                     "cannot rename " + Quoted(from) + " to " + Quoted(to) + ": " + SystemReason(::GetLastError()));
  }
}

// NTFS keeps a folder's entries in its journal, and renames here are write-through: nothing to flush.
void Win32FileSystem::SyncFolder(const std::filesystem::path&) {}

namespace {

// A handle that reads nothing and lets every other program in: enough to ask what a file is.
HANDLE OpenToAsk(const std::filesystem::path& file) {
  return ::CreateFileW(SystemPath(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Gives `made` (a new file, open with READ_CONTROL and WRITE_DAC) the access rules of `file`, and its
// attributes but read-only. A rename keeps the renamed file's own security, which a new file takes from
// its folder, not the rules the old file was given; false when `made` cannot take them, or cannot have
// `file`'s owner (giving a file away takes a privilege): then `file` is better written in place.
bool TakeSecurityOf(const std::filesystem::path& file, HANDLE made) {
  PSID owner = nullptr, madeOwner = nullptr;
  PACL rules = nullptr;
  PSECURITY_DESCRIPTOR old = nullptr, mine = nullptr;
  if (::GetNamedSecurityInfoW(SystemPath(file).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &rules, nullptr,
                              &old) != ERROR_SUCCESS) {
    return false;
  }
  bool taken = ::GetSecurityInfo(made, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &madeOwner, nullptr, nullptr,
                                 nullptr, &mine) == ERROR_SUCCESS &&
               owner != nullptr && madeOwner != nullptr && ::EqualSid(owner, madeOwner);
  if (taken) {
    // Rules the file inherits from its folder come with the folder again, as they did for the old file.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(old, &control, &revision);
    const SECURITY_INFORMATION inheriting =
        (control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    taken = ::SetSecurityInfo(made, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheriting, nullptr, nullptr, rules,
                              nullptr) == ERROR_SUCCESS;
  }
  if (mine != nullptr) ::LocalFree(mine);
  ::LocalFree(old);
  const DWORD attributes = ::GetFileAttributesW(SystemPath(file).c_str());
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (taken && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept) != 0) {
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes & kKept;
    taken = ::SetFileInformationByHandle(made, FileBasicInfo, &basic, sizeof basic);
  }
  return taken;
}

}  // namespace

std::optional<FileSystem::NewFile> Win32FileSystem::CreateBeside(const std::filesystem::path& file) {
  const bool exists = ::GetFileAttributesW(SystemPath(file).c_str()) != INVALID_FILE_ATTRIBUTES;
  // "<name>.new", or "<name>.<n>.new" beside one that a run cut short left behind.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = NewFileBeside(file, attempt);
    HANDLE handle = ::CreateFileW(SystemPath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                  0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return std::nullopt;
      throw StoreError(StoreError::Kind::kIO, "cannot create " + Quoted(candidate) + ": " + SystemReason(error));
    }
    if (exists && !TakeSecurityOf(file, handle)) {
      ::CloseHandle(handle);
      ::DeleteFileW(SystemPath(candidate).c_str());
      return std::nullopt;
    }
    return NewFile{candidate, std::make_unique<Win32File>(handle, candidate)};
  }
  throw StoreError(StoreError::Kind::kIO, "cannot create a new file beside " + Quoted(file) + ": too many left behind");
}

// A rename, not ReplaceFileW: that one needs a backup name to fail safely, and the backup name can be a
// user's own file, or the file a link leads to. The replacement carries the old file's security already.
void Win32FileSystem::Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) {
  if (!::MoveFileExW(SystemPath(replacement).c_str(), SystemPath(file).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw StoreError(StoreError::Kind::kIO, "cannot replace " + Quoted(file) + ": " + SystemReason(::GetLastError()));
  }
}

// The file opened through its name is the one the links lead to; the system knows the name it lies under.
// (Under wine that is also how a link of the host's file system is seen through.)
std::filesystem::path Win32FileSystem::LinkTarget(const std::filesystem::path& file) {
  HANDLE handle = OpenToAsk(file);
  if (handle == INVALID_HANDLE_VALUE) return file;
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      name.clear();
      break;
    }
    const bool fits = n < name.size();
    name.resize(n);
    if (fits) break;
  }
  ::CloseHandle(handle);
  if (name.empty() || ::CompareStringOrdinal(name.c_str(), -1, SystemPath(file).c_str(), -1, TRUE) == CSTR_EQUAL) {
    return file;
  }
  return name;
}

std::uint64_t Win32FileSystem::LinkCount(const std::filesystem::path& file) {
  HANDLE handle = OpenToAsk(file);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL known = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  return known && info.nNumberOfLinks > 0 ? info.nNumberOfLinks : 1;
}

void Win32FileSystem::Remove(const std::filesystem::path& file) {
  if (!::DeleteFileW(SystemPath(file).c_str())) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    throw StoreError(StoreError::Kind::kIO, "cannot remove " + Quoted(file) + ": " + SystemReason(error));
  }
}

// The folder calls go to the system here rather than through std::filesystem, whose calls take a path
// only in its short form: CreateDirectoryW refuses one of 248 characters or more that way, so a copy
// folder inside a deep 6.xx folder could not be made although its tables open.
std::optional<std::uint64_t> Win32FileSystem::FreeSpace(const std::filesystem::path& folder) {
  std::wstring where = SystemPath(folder.empty() ? std::filesystem::path(L".") : folder).native();
  if (!where.ends_with(L'\\')) where += L'\\';
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(where.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

// NTFS and exFAT hand out 4096-byte clusters unless formatted otherwise.
std::uint64_t Win32FileSystem::AllocationUnit(const std::filesystem::path&) { return 4096; }

bool Win32FileSystem::SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto identity = [](const std::filesystem::path& path) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
    // No access asked and every kind of sharing allowed: a file another program holds exclusively is
    // still recognised; backup semantics let a folder open too.
    HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    return info;
  };
  const auto first = identity(a), second = identity(b);
  return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
         first->nFileIndexHigh == second->nFileIndexHigh && first->nFileIndexLow == second->nFileIndexLow;
}

bool Win32FileSystem::CreateFolder(const std::filesystem::path& folder) {
  if (::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  throw StoreError(StoreError::Kind::kIO, "cannot create the folder " + Quoted(folder) + ": " + SystemReason(error));
}

void Win32FileSystem::RemoveFolder(const std::filesystem::path& folder) {
  if (::RemoveDirectoryW(SystemPath(folder).c_str())) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  throw StoreError(StoreError::Kind::kIO, "cannot remove the folder " + Quoted(folder) + ": " + SystemReason(error));
}

namespace {

// Opens `path` with exactly `access`, sharing everything, and closes it at once: the system checks the
// access and the sharing of other handles, and nothing changes. The refusal's text, or nullopt.
std::optional<std::string> WhyNoAccess(const std::filesystem::path& path, DWORD access, const std::string& what) {
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;  // nothing there to stand in the way
    return what + ": " + SystemReason(error);
  }
  ::CloseHandle(handle);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Win32FileSystem::WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string what = "cannot rename " + Quoted(from) + " to " + Quoted(to);
  if (auto why = WhyNoAccess(from, DELETE, what)) return why;
  return WhyNoAccess(to, DELETE, what);
}

std::optional<std::string> Win32FileSystem::WhyNoNewEntries(const std::filesystem::path& folder) {
  return WhyNoAccess(folder, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, "cannot create files in the folder " + Quoted(folder));
}

// Windows sets no file size limit on a process and has no inode count to run out of.
FileSystem::Limits Win32FileSystem::LimitsFor(const std::filesystem::path&) { return {}; }

FileSystem::EntryKind Win32FileSystem::KindOf(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return EntryKind::kMissing;
    throw StoreError(StoreError::Kind::kIO, "cannot read the state of " + Quoted(path) + ": " + SystemReason(error));
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::kOther
                                                                                                    : EntryKind::kRegular;
}

std::unique_ptr<File> Win32FileSystem::OpenUnlinked(const std::filesystem::path& path, OpenMode mode) {
  return OpenShared(path, mode, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<std::string> Win32FileSystem::IdentityOf(const std::filesystem::path& path) {
  // No access asked and every kind of sharing allowed, so a folder in use still answers.
  HANDLE handle = ::CreateFileW(SystemPath(path.empty() ? std::filesystem::path(L".") : path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL known = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%08lx:%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  return std::string(text);
}

void Win32FileSystem::ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                             std::unique_ptr<File> held) {
  // A file held open without delete sharing cannot be replaced: the hold ends first. It was never written
  // through, so a failure to close it cannot cost a byte.
  try {
    if (held) held->Close();
  } catch (const StoreError&) {
  }
  held.reset();
  Replace(replacement, file);
}

FileSystem& FileSystem::System() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace store
