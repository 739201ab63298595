// The default FileSystem: POSIX files with advisory locks of both kinds, flock() and an fcntl() record
// lock of the open file description (OFD) over the whole file. A kShared open is read-only and takes a
// shared lock; a kExclusive open is read-write and takes an exclusive lock. Locks are non-blocking: a table
// that another process (or another open in this one) holds is refused at once as "in use".
// Only regular files are tables: a path naming a pipe, a device or a folder is refused, and the open that
// finds out never waits (a pipe without a writer would otherwise hold the run forever).
// Sync() is fdatasync(): the data and the size reach the device, which is what makes a stored record final.
// A rename is final once the folder holding it is flushed (fsync of the folder), so Rename and Replace do so.
// A write past the file size limit (ulimit -f) fails with EFBIG like a full disk, rather than ending the
// process with SIGXFSZ: the posix file system ignores that signal from its first use on.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "store/disk_names.h"
#include "store/store_error.h"
#include "store/system_path.h"
#include "store/table.h"

namespace store {
namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

  std::uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) Fail("cannot read the size of", errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("cannot read", errno);
      }
      if (n == 0) {
        throw StoreError(StoreError::Kind::kDamaged, "'" + path_.string() + "' ends at byte " +
                                                         std::to_string(offset + done) + ", before the " +
                                                         std::to_string(out.size()) + " bytes read at " +
                                                         std::to_string(offset));
      }
      done += static_cast<std::size_t>(n);
    }
  }

  void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("cannot write", errno);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  void Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("cannot truncate", errno);
  }

  void Sync() override {
#ifdef UPGRADE_BENCH_SYNC_SWITCH
    // Benchmark builds only: measures what the flush to the device costs. Shipped programs always flush.
    if (std::getenv("UPGRADE_BENCH_NO_SYNC") != nullptr) return;
#endif
    int rc;
    do {
      rc = ::fdatasync(fd_);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) Fail("cannot write", errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    // The descriptor is released whatever close() returns; retrying could close one opened since.
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) Fail("cannot close", errno);
  }

 private:
  [[noreturn]] void Fail(const char* what, int error) {
    throw StoreError(StoreError::Kind::kIO, std::string(what) + " '" + path_.string() + "': " + OsReason(error));
  }

  int fd_;
  std::filesystem::path path_;
};

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

std::unique_ptr<File> OpenLocked(const std::filesystem::path& path, int flags, OpenMode mode) {
  int fd;
  // O_NONBLOCK: opening a pipe or a device returns at once; the file's kind is checked before any read.
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    auto kind = error == ENOENT ? StoreError::Kind::kNotFound
                : error == EEXIST ? StoreError::Kind::kUsage
                : error == EISDIR || error == ENXIO ? StoreError::Kind::kUnsupported
                                  : StoreError::Kind::kIO;
    if (error == EISDIR) {
      throw StoreError(kind, "cannot open '" + path.string() + "': it is a folder, not a regular file");
    }
    throw StoreError(kind, "cannot open '" + path.string() + "': " + OsReason(error));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    throw StoreError(StoreError::Kind::kIO, "cannot open '" + path.string() + "': " + OsReason(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw StoreError(StoreError::Kind::kUnsupported, "cannot open '" + path.string() + "': it is " +
                                                         KindOfFile(st.st_mode) + ", not a regular file");
  }
  // Regular files ignore O_NONBLOCK; it is cleared all the same so that every later call behaves as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int lock = (mode == OpenMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd, lock);
  } while (rc != 0 && errno == EINTR);
  // Other programs lock with fcntl or lockf as well (the table engine on Linux, a file server sharing the
  // folder with Windows PCs): a record lock on the whole file, owned by this open and released only with
  // it, sees theirs. A classic F_SETLK would be lost when any other descriptor of the file closes.
  if (rc == 0) {
    struct flock range {};
    range.l_type = mode == OpenMode::kExclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;  // from byte 0, l_len 0: the whole file, however far it grows
    do {
      rc = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (rc != 0 && errno == EINTR);
    // A file system that keeps no record locks says so; the flock above is then all there is.
    if (rc != 0 && (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP)) rc = 0;
    if (rc != 0 && errno == EACCES) errno = EWOULDBLOCK;
  }
  if (rc != 0) {
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      throw StoreError(StoreError::Kind::kInUse,
                       "'" + path.string() + "' is in use by another program and cannot be opened " +
                           (mode == OpenMode::kExclusive ? "exclusively" : "for reading"));
    }
    throw StoreError(StoreError::Kind::kIO, "cannot lock '" + path.string() + "': " + OsReason(error));
  }
  return std::make_unique<PosixFile>(fd, path);
}

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() { std::signal(SIGXFSZ, SIG_IGN); }
  std::unique_ptr<File> Open(const std::filesystem::path& path, OpenMode mode) override {
    return OpenLocked(path, mode == OpenMode::kExclusive ? O_RDWR : O_RDONLY, mode);
  }
  std::unique_ptr<File> Create(const std::filesystem::path& path) override {
    return OpenLocked(path, O_RDWR | O_CREAT | O_EXCL, OpenMode::kExclusive);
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
  void Remove(const std::filesystem::path& file) override;
  std::filesystem::path LinkTarget(const std::filesystem::path& file) override;
  std::uint64_t LinkCount(const std::filesystem::path& file) override;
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

std::vector<std::string> PosixFileSystem::ListFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
  if (ec) {
    auto kind = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory
                    ? StoreError::Kind::kNotFound
                    : StoreError::Kind::kIO;
    throw StoreError(kind, "cannot read the folder '" + folder.string() + "': " + ec.message());
  }
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) throw StoreError(StoreError::Kind::kIO, "cannot read the folder '" + folder.string() + "': " + ec.message());
    names.push_back(it->path().filename().string());
  }
  if (ec) throw StoreError(StoreError::Kind::kIO, "cannot read the folder '" + folder.string() + "': " + ec.message());
  return names;
}

// Makes the entries of `folder` (a rename into it, a file created in it) survive a loss of power.
void PosixFileSystem::SyncFolder(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  int fd;
  do {
    fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  int rc = fd < 0 ? -1 : 0;
  if (fd >= 0) {
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
  }
  const int error = errno;
  if (fd >= 0) ::close(fd);
  // A file system that cannot flush a folder says EINVAL: it has nothing more to offer.
  if (rc != 0 && error != EINVAL) {
    throw StoreError(StoreError::Kind::kIO, "cannot write the folder '" + where.string() + "': " + OsReason(error));
  }
}

void PosixFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw StoreError(StoreError::Kind::kIO,
                     "cannot rename '" + from.string() + "' to '" + to.string() + "': " + OsReason(errno));
  }
  SyncFolder(to.parent_path());
  if (from.parent_path() != to.parent_path()) SyncFolder(from.parent_path());
}

std::optional<FileSystem::NewFile> PosixFileSystem::CreateBeside(const std::filesystem::path& file) {
  struct stat target;
  const bool exists = ::stat(file.c_str(), &target) == 0;
  if (!exists && errno != ENOENT) {
    throw StoreError(StoreError::Kind::kIO, "cannot read the state of '" + file.string() + "': " + OsReason(errno));
  }
  // A new name beside one that a run cut short left behind.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = NewFileBeside(file, attempt);
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST) continue;
      if (error == EACCES || error == EPERM || error == EROFS) return std::nullopt;
      throw StoreError(StoreError::Kind::kIO, "cannot create '" + candidate.string() + "': " + OsReason(error));
    }
    auto dropped = [&](int error) {
      ::close(fd);
      ::unlink(candidate.c_str());
      return error;
    };
    if (exists) {
      struct stat made;
      if (::fstat(fd, &made) != 0) {
        throw StoreError(StoreError::Kind::kIO, "cannot create '" + candidate.string() + "': " + OsReason(dropped(errno)));
      }
      if ((made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
          ::fchown(fd, target.st_uid, target.st_gid) != 0) {
        const int error = dropped(errno);
        if (error == EPERM) return std::nullopt;  // another user's file: only the file itself can take the change
        throw StoreError(StoreError::Kind::kIO, "cannot create '" + candidate.string() + "': " + OsReason(error));
      }
      if (::fchmod(fd, target.st_mode & 07777) != 0) {
        throw StoreError(StoreError::Kind::kIO, "cannot create '" + candidate.string() + "': " + OsReason(dropped(errno)));
      }
    }
    return NewFile{candidate, std::make_unique<PosixFile>(fd, candidate)};
  }
  throw StoreError(StoreError::Kind::kIO, "cannot create a new file beside '" + file.string() + "': too many left behind");
}

void PosixFileSystem::Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) {
  if (::rename(replacement.c_str(), file.c_str()) != 0) {
    throw StoreError(StoreError::Kind::kIO, "cannot replace '" + file.string() + "': " + OsReason(errno));
  }
  SyncFolder(file.parent_path());
}

std::filesystem::path PosixFileSystem::LinkTarget(const std::filesystem::path& file) {
  std::filesystem::path at = file;
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int followed = 0; followed <= 40; ++followed) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n;
    while ((n = ::readlink(at.c_str(), target.data(), target.size())) == static_cast<ssize_t>(target.size())) {
      target.resize(target.size() * 2);  // the link changed since: read it again, whole
    }
    if (n < 0) {
      throw StoreError(StoreError::Kind::kIO, "cannot read the link '" + at.string() + "': " + OsReason(errno));
    }
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path next(target);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  throw StoreError(StoreError::Kind::kIO, "cannot follow the link '" + file.string() + "': " + OsReason(ELOOP));
}

std::uint64_t PosixFileSystem::LinkCount(const std::filesystem::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_nlink) : 1;
}

void PosixFileSystem::Remove(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    throw StoreError(StoreError::Kind::kIO, "cannot remove '" + file.string() + "': " + OsReason(errno));
  }
}

std::optional<std::uint64_t> PosixFileSystem::FreeSpace(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return space.available;
}

std::uint64_t PosixFileSystem::AllocationUnit(const std::filesystem::path& folder) {
  struct statvfs fs;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0 || fs.f_frsize == 0) return 4096;
  return fs.f_frsize;
}

bool PosixFileSystem::SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool PosixFileSystem::CreateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const bool created = std::filesystem::create_directory(folder, ec);
  if (ec) throw StoreError(StoreError::Kind::kIO, "cannot create the folder '" + folder.string() + "': " + ec.message());
  return created;
}

void PosixFileSystem::RemoveFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove(folder, ec);
  if (ec) throw StoreError(StoreError::Kind::kIO, "cannot remove the folder '" + folder.string() + "': " + ec.message());
}

namespace {

// The inode flags (chattr) of `path`, or 0 when they cannot be read: a file system without them, a file
// this process may not open for reading (its other reasons show elsewhere).
int InodeFlags(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  ::close(fd);
  return flags;
}

// Whether the system lets this process rename or remove `file` out of `folder`, a folder with the sticky
// bit: only the owner of the file or of the folder may, or a privileged process.
bool StickyForbids(const struct stat& folder, const std::filesystem::path& file) {
  if ((folder.st_mode & S_ISVTX) == 0 || ::geteuid() == 0) return false;
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) return false;
  return st.st_uid != ::geteuid() && folder.st_uid != ::geteuid();
}

}  // namespace

std::optional<std::string> PosixFileSystem::WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string what = "cannot rename '" + from.string() + "' to '" + to.string() + "': ";
  const std::filesystem::path folder = from.parent_path().empty() ? std::filesystem::path(".") : from.parent_path();
  // Write and search access to the folder; the system's answer includes a read-only file system and an
  // immutable folder.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return what + OsReason(errno);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return what + OsReason(errno);
  for (const std::filesystem::path& file : {from, to}) {
    if (StickyForbids(st, file)) {
      return what + OsReason(EPERM) + " (the folder lets only the owner of '" + file.string() + "' move it)";
    }
  }
  constexpr int kFixed = FS_IMMUTABLE_FL | FS_APPEND_FL;
  for (const std::filesystem::path& file : {from, to, folder}) {
    const int flags = InodeFlags(file);
    if ((flags & kFixed) != 0) {
      return what + OsReason(EPERM) + " ('" + file.string() + "' is marked " +
             ((flags & FS_IMMUTABLE_FL) != 0 ? "immutable" : "append-only") + ")";
    }
  }
  return std::nullopt;
}

std::optional<std::string> PosixFileSystem::WhyNoNewEntries(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  if (::faccessat(AT_FDCWD, where.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return "cannot create files in the folder '" + where.string() + "': " + OsReason(errno);
  }
  return std::nullopt;
}

FileSystem::Limits PosixFileSystem::LimitsFor(const std::filesystem::path& folder) {
  Limits limits;
  struct rlimit size;
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY) limits.fileBytes = size.rlim_cur;
  struct statvfs fs;
  // A file system that reports no inodes at all (f_files 0) has no such limit.
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_files != 0) limits.freeEntries = fs.f_favail;
  return limits;
}

FileSystem::EntryKind PosixFileSystem::KindOf(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryKind::kMissing;
    throw StoreError(StoreError::Kind::kIO, "cannot read the state of '" + path.string() + "': " + OsReason(errno));
  }
  return S_ISLNK(st.st_mode) ? EntryKind::kLink : S_ISREG(st.st_mode) ? EntryKind::kRegular : EntryKind::kOther;
}

std::unique_ptr<File> PosixFileSystem::OpenUnlinked(const std::filesystem::path& path, OpenMode mode) {
  try {
    return OpenLocked(path, (mode == OpenMode::kExclusive ? O_RDWR : O_RDONLY) | O_NOFOLLOW, mode);
  } catch (const StoreError&) {
    if (KindOf(path) == EntryKind::kLink) {
      throw StoreError(StoreError::Kind::kUnsupported, "'" + path.string() + "' is a symbolic link, not the file itself");
    }
    throw;
  }
}

std::optional<std::string> PosixFileSystem::IdentityOf(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void PosixFileSystem::ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                             std::unique_ptr<File> held) {
  Replace(replacement, file);
  try {
    if (held) held->Close();
  } catch (const StoreError&) {
    // Only held, never written through: its close cannot cost a byte.
  }
}

FileSystem& FileSystem::System() {
  static PosixFileSystem fs;
  return fs;
}

std::filesystem::path SystemPath(const std::filesystem::path& path) { return path; }

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

}  // namespace store
