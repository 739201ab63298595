// The snapshot every "nothing changed" check stands on: it must see what a folder-blind reader missed.

#include "folder_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testkit {
namespace {

namespace fs = std::filesystem;

// Gives each test a small tree in dir_ and a folder beside it, outside_, that a read of dir_ can
// reach only through a link. The process id in the name keeps test processes running at once
// apart. root_ must stay declared first, since the other two paths are built from it.
class FolderSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(dir_ / "kept");
    fs::create_directories(outside_);
    // The length is given because a string made from the bare literal would stop at the NUL and
    // hold only "a".
    std::ofstream(dir_ / "a.ADT", std::ios::binary) << std::string("a\0b", 3);
    std::ofstream(dir_ / "kept" / "inner.txt") << "inner";
    std::ofstream(outside_ / "big.txt") << "read through a link, this would show";
  }
  void TearDown() override { fs::remove_all(root_); }

  const fs::path root_ = fs::temp_directory_path() / ("folder_snapshot_" + std::to_string(::getpid()));
  const fs::path dir_ = root_ / "dir";
  const fs::path outside_ = root_ / "outside";
};

TEST_F(FolderSnapshotTest, SeesEveryChangeAFolderBlindReaderMissed) {
  const FolderSnapshot before = ReadFolder(dir_);
  EXPECT_EQ(before.Bytes("a.ADT"), std::string("a\0b", 3));
  EXPECT_EQ(before.Bytes("kept/inner.txt"), "inner");

  const struct {
    const char* what;
    void (*change)(const fs::path& dir);
  } changes[] = {
      {"an empty folder", [](const fs::path& d) { fs::create_directories(d / "before-upgrade5x-20240101-000000"); }},
      {"a byte deep down", [](const fs::path& d) { std::ofstream(d / "kept" / "inner.txt", std::ios::app) << "!"; }},
      {"a folder emptied", [](const fs::path& d) { fs::remove(d / "kept" / "inner.txt"); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Each change starts from a fresh copy, so the one before cannot hide it. The equality check
    // before the change shows that copying alone makes no difference, and that paths are kept
    // relative to the folder read.
    const fs::path copy = root_ / "copy";
    fs::remove_all(copy);
    fs::copy(dir_, copy, fs::copy_options::recursive);
    EXPECT_EQ(ReadFolder(copy), before);
    c.change(copy);
    EXPECT_NE(Differences(before, ReadFolder(copy)), "");
  }
}

TEST_F(FolderSnapshotTest, ALinkIsRecordedAsTheLinkNeverFollowed) {
  std::error_code ec;
  fs::create_directory_symlink(outside_, dir_ / "elsewhere", ec);
  // Where links cannot be made the test is skipped, not failed; the error_code overload reports
  // this without throwing.
  if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
  fs::create_symlink("a.ADT", dir_ / "alias.ADT");
  const FolderSnapshot snapshot = ReadFolder(dir_);
  EXPECT_EQ(snapshot.entries.at("elsewhere"), (FolderEntry{FolderEntry::Kind::kLink, outside_.generic_string()}));
  EXPECT_EQ(snapshot.entries.at("alias.ADT"), (FolderEntry{FolderEntry::Kind::kLink, "a.ADT"}));
  EXPECT_FALSE(snapshot.Has("elsewhere/big.txt"));
  // Changed behind the link: not this folder's entry.
  std::ofstream(outside_ / "big.txt", std::ios::app) << "!";
  EXPECT_EQ(ReadFolder(dir_), snapshot);
  // The link is removed first because copy_file, without options, refuses a target that exists.
  fs::remove(dir_ / "alias.ADT");
  fs::copy_file(dir_ / "a.ADT", dir_ / "alias.ADT");  // the same bytes, but a file where a link was
  EXPECT_EQ(Differences(snapshot, ReadFolder(dir_)), "  changed: alias.ADT\n");
}

TEST_F(FolderSnapshotTest, LeavesOutOnlyTheCopyItIsTold) {
  fs::create_directories(dir_ / "before-upgrade5x-20240101-000000" / "sub");
  std::ofstream(dir_ / "before-upgrade5x-20240101-000000" / "a.ADT") << "copied";
  // Its name begins with the whole name of the copy folder, so leaving entries out by prefix alone
  // would take it too.
  std::ofstream(dir_ / "before-upgrade5x-20240101-000000.txt") << "a file, not the copy";
  const FolderSnapshot snapshot = ReadFolder(dir_);
  EXPECT_EQ(snapshot.CopyFolders(), std::vector<std::string>{"before-upgrade5x-20240101-000000"});
  const FolderSnapshot rest = snapshot.Without("before-upgrade5x-20240101-000000");
  // The folder goes with both entries inside it, while the .txt beside it stays and so is not
  // listed.
  EXPECT_EQ(Differences(snapshot, rest),
            "  gone: before-upgrade5x-20240101-000000\n"
            "  gone: before-upgrade5x-20240101-000000/a.ADT\n"
            "  gone: before-upgrade5x-20240101-000000/sub\n");
}

}  // namespace
}  // namespace testkit
