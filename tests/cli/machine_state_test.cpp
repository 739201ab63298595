// The machines users really have, one row each: an index file the run may not move aside, blobs that many
// records share on a small disk, a file size limit, a file system out of inodes, a record lock another
// program holds. Each row goes through --check and then the run of the real program, and both folders are
// compared, every file and folder byte for byte, before and after each: --check changes nothing in any
// row, its verdict is the run's, and a run that fails changes nothing either. Rows that need root to set up
// (mounts, owners, inode flags) run the program as an ordinary user where the row is about permissions, and
// are skipped where they cannot be set up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "folder_snapshot.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeliverables[] = {DELIVERABLES};
constexpr uid_t kNobody = 65534;

using testkit::Differences;
using testkit::ReadFolder;

bool SetInodeFlag(const fs::path& file, int flag, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// Every entry under `folder`, not the folder itself.
void ChownAll(const fs::path& folder, uid_t uid) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) ::lchown(entry.path().c_str(), uid, uid);
}

// One machine: the two folders, where the 6.xx folder may sit on a small disk of its own, how the program
// is started, and what must be undone afterwards.
class Machine {
 public:
  Machine() : root_(dir_.path()) { fs::permissions(root_, fs::perms(0755)); }
  ~Machine() {
    for (const auto& undo : undo_) undo();
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  // The 6.xx folder on a tmpfs of its own, mounted with `options`; the reason when it cannot be.
  std::optional<std::string> Disk(const std::string& options) {
    if (::geteuid() != 0) return "mounting a tmpfs needs root";
    fs::create_directories(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return "cannot mount a tmpfs (" + options + "): " + std::strerror(errno);
    }
    mounted_ = true;
    to = disk_ / "new";
    return std::nullopt;
  }
  std::optional<std::string> Remount(const std::string& options) {
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) != 0) {
      return "cannot remount the tmpfs (" + options + "): " + std::strerror(errno);
    }
    return std::nullopt;
  }
  void MakeFolders(std::uint64_t bills) {
    tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = bills, .seed = 9});
    tools::MakeV6Folder(to);
  }
  void AsNobody() { startWith_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}; }
  void WithFileSizeLimit(int kilobytes) {
    startWith_ = {"/bin/sh", "-c", "ulimit -f " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\""};
  }
  void Undo(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void Holding(pid_t child) { child_ = child; }

  childprocess::Result Start(const std::vector<std::string>& args) {
    const std::string program = childprocess::ProgramNamed(kDeliverables, "upgrade5x");
    if (startWith_.empty()) return childprocess::Run(program, args);
    std::vector<std::string> all(startWith_.begin() + 1, startWith_.end());
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    return childprocess::Run(startWith_.front(), all);
  }

  fs::path from, to;

 private:
  childprocess::ScratchFolder dir_;
  const fs::path root_;
  const fs::path disk_ = root_ / "disk";
  bool mounted_ = false;
  std::vector<std::string> startWith_;
  std::vector<std::function<void()>> undo_;
  pid_t child_ = 0;

 public:
  const fs::path& root() const { return root_; }
};

// A child process that holds a POSIX record lock (lockf) on the whole of `file` until it is killed.
std::optional<std::string> HoldRecordLock(Machine& m, const fs::path& file) {
  int ready[2];
  if (::pipe(ready) != 0) return std::string("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) return std::string("fork failed");
  if (pid == 0) {
    const int fd = ::open(file.c_str(), O_RDWR);
    const char answer = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  m.Holding(pid);
  ::close(ready[1]);
  char answer = 'n';
  (void)::read(ready[0], &answer, 1);
  ::close(ready[0]);
  if (answer != 'y') return std::string("the child could not lock ") + file.string();
  return std::nullopt;
}

// 40 company records in the old control table, all pointing at one 100 kB logo.
void ShareOneLogo(const fs::path& from) {
  auto table = store::Table::Open(from, "ctrl.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
  const int logo = table->FindColumn("CoLogo");
  table->EditFirst();
  table->SetBlob(logo, std::string(100 * 1024, 'L'));
  table->Post();
  table->Flush();
  table->First();
  const std::vector<std::byte> first(table->RecordBytes().begin(), table->RecordBytes().end());
  for (int i = 0; i < 39; ++i) {
    table->StartNew();
    std::copy(first.begin() + 1, first.end(), table->RecordBufferBytes().begin() + 1);
    table->Post();
  }
  table->Flush();
}

struct Row {
  const char* id;  // the test's name
  const char* name;
  // Sets the machine up; the reason the row cannot be, or nullopt.
  std::function<std::optional<std::string>(Machine&)> setUp;
  const char* runSays;  // in the run's error output
};

std::optional<std::string> NeedsRoot() {
  if (::geteuid() != 0) return std::string("setting this machine up needs root");
  return std::nullopt;
}

const Row kRows[] = {
    {"StickyFolderOtherUsersIndex", "an index file of another user in a folder with the sticky bit, the run as an ordinary user",
     [](Machine& m) -> std::optional<std::string> {
       if (auto why = NeedsRoot()) return why;
       m.MakeFolders(20);
       std::ofstream(m.to / "BOLD.ADI") << "index";
       ChownAll(m.to, kNobody);
       ::chown((m.to / "BOLD.ADI").c_str(), 0, 0);
       fs::permissions(m.to, fs::perms(01777));
       m.AsNobody();
       return std::nullopt;
     },
     "cannot rename"},
    {"ImmutableIndex", "an immutable index file",
     [](Machine& m) -> std::optional<std::string> {
       if (auto why = m.Disk("size=8m")) return why;
       m.MakeFolders(20);
       std::ofstream(m.to / "BOLD.ADI") << "index";
       if (!SetInodeFlag(m.to / "BOLD.ADI", FS_IMMUTABLE_FL, true)) return std::string("this file system takes no chattr +i");
       m.Undo([to = m.to] { SetInodeFlag(to / "BOLD.ADI", FS_IMMUTABLE_FL, false); });
       return std::nullopt;
     },
     "cannot rename"},
    {"ImmutableStaleIndex", "an immutable index file moved aside by an earlier run",
     [](Machine& m) -> std::optional<std::string> {
       if (auto why = m.Disk("size=8m")) return why;
       m.MakeFolders(20);
       std::ofstream(m.to / "BOLD.ADI") << "index";
       std::ofstream(m.to / "BOLD.ADI.stale") << "older index";
       if (!SetInodeFlag(m.to / "BOLD.ADI.stale", FS_IMMUTABLE_FL, true)) return std::string("this file system takes no chattr +i");
       m.Undo([to = m.to] { SetInodeFlag(to / "BOLD.ADI.stale", FS_IMMUTABLE_FL, false); });
       return std::nullopt;
     },
     "cannot rename"},
    {"SharedLogoOnSmallDisk", "a logo 40 company records share, on a 1.4 MB disk",
     [](Machine& m) -> std::optional<std::string> {
       if (auto why = m.Disk("size=1400k")) return why;
       m.MakeFolders(5);
       ShareOneLogo(m.from);
       return std::nullopt;
     },
     "not enough free space"},
    {"FileSizeLimit", "a file size limit of 64 kB",
     [](Machine& m) -> std::optional<std::string> {
       m.from = m.root() / "old";
       m.to = m.root() / "new";
       m.MakeFolders(300);
       m.WithFileSizeLimit(64);
       return std::nullopt;
     },
     "file size limit"},
    {"InodesUsedUp", "a file system with too few inodes left for the copy",
     [](Machine& m) -> std::optional<std::string> {
       if (auto why = m.Disk("size=8m,nr_inodes=200")) return why;
       m.MakeFolders(20);
       struct statvfs st;
       if (::statvfs(m.to.c_str(), &st) != 0) return std::string("statvfs failed");
       return m.Remount("nr_inodes=" + std::to_string(st.f_files - st.f_ffree + 3));
     },
     "free inodes"},
    {"PosixRecordLock", "a later 6.xx table under a POSIX record lock of another program",
     [](Machine& m) -> std::optional<std::string> {
       m.from = m.root() / "old";
       m.to = m.root() / "new";
       m.MakeFolders(20);
       return HoldRecordLock(m, m.to / "carr.ADT");
     },
     "is in use by another program"},
};

class MachineState : public ::testing::TestWithParam<Row> {};

TEST_P(MachineState, TheCheckForetellsTheRunAndAFailingRunChangesNothing) {
  const Row& row = GetParam();
  Machine m;
  m.from = m.root() / "old";
  m.to = m.root() / "new";
  if (auto why = row.setUp(m)) GTEST_SKIP() << *why;
  const auto oldBefore = ReadFolder(m.from);
  const auto newBefore = ReadFolder(m.to);
  const std::vector<std::string> folders = {"--from", m.from.string(), "--to", m.to.string()};
  std::vector<std::string> check = folders;
  check.insert(check.begin(), "--check");

  const childprocess::Result checked = m.Start(check);
  EXPECT_EQ(Differences(oldBefore, ReadFolder(m.from)), "");
  EXPECT_EQ(Differences(newBefore, ReadFolder(m.to)), "") << "--check changed the 6.xx folder";
  const childprocess::Result run = m.Start(folders);
  ASSERT_NE(run.status, -1) << "the run did not end";
  EXPECT_EQ(checked.status, run.status) << checked.out << checked.err << run.out << run.err;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(row.runSays), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
  EXPECT_EQ(Differences(oldBefore, ReadFolder(m.from)), "");
  EXPECT_EQ(Differences(newBefore, ReadFolder(m.to)), "") << "the failing run changed the 6.xx folder";
}

INSTANTIATE_TEST_SUITE_P(Rows, MachineState, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.id); });

}  // namespace
