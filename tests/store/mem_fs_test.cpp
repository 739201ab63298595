// The in-memory file system the tests run on answers every call as the real one does, so that a test on
// it shows what the programs do on a disk.
#include "store/testing/mem_fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "store/disk_names.h"

namespace {

using Kind = store::StoreError::Kind;

// Drives MemFileSystem through folders, locks, renames, replacements and a full disk, and compares
// contents and error kinds with what a disk would give. Each test has its own file system, seeds
// it with Put, changes it through handles and reads it back with Text. Refusals go through KindOf,
// which turns a thrown StoreError into a comparable value. Sorted makes a comparison independent
// of the order in which a folder is listed.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the call and returns the kind of its StoreError. If nothing is thrown, the failure is
// already recorded and kUsage only fills the return value, so a test expecting kUsage still fails.
Kind KindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const store::StoreError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no StoreError";
  return Kind::kUsage;
}

TEST(MemFileSystemTest, FilesAndFoldersAreMadeListedAndRemovedAsOnADisk) {
  testing_store::MemFileSystem fs;
  EXPECT_TRUE(fs.ListFolder("/db").empty()) << "every folder can be listed";
  // No CreateFolder comes before this: putting the file is enough to make /db a folder, which the
  // refusal to create /db below relies on.
  fs.Put("/db/T.ADT", "table");
  ASSERT_TRUE(fs.CreateFolder("/db/copy"));
  EXPECT_FALSE(fs.CreateFolder("/db/copy")) << "made before";
  EXPECT_FALSE(fs.CreateFolder("/db/T.ADT")) << "a file stands there";
  EXPECT_FALSE(fs.CreateFolder("/db")) << "a folder holding files";
  EXPECT_EQ(Sorted(fs.ListFolder("/db")), (std::vector<std::string>{"T.ADT", "copy"}));
  EXPECT_EQ(KindOf([&] { fs.Open("/db/copy", store::OpenMode::kShared); }), Kind::kUnsupported);
  EXPECT_EQ(KindOf([&] { fs.Create("/db/copy"); }), Kind::kUsage);
  EXPECT_EQ(KindOf([&] { fs.ListFolder("/db/T.ADT"); }), Kind::kNotFound);

  // The handle is a temporary that goes at the end of the statement, so nothing holds the file
  // when it is removed.
  fs.Create("/db/copy/T.ADT")->WriteAt(0, std::as_bytes(std::span("x", 1)));
  EXPECT_EQ(KindOf([&] { fs.RemoveFolder("/db/copy"); }), Kind::kIO) << "it holds a file";
  fs.Remove("/db/copy/T.ADT");
  fs.Remove("/db/copy/T.ADT");  // gone already: no failure
  fs.RemoveFolder("/db/copy");
  EXPECT_EQ(fs.ListFolder("/db"), std::vector<std::string>{"T.ADT"});
  EXPECT_TRUE(fs.CreateFolder("/db/copy")) << "removed, so it can be made again";
}

TEST(MemFileSystemTest, LocksRenamesAndReplacementsBehaveAsOnADisk) {
  testing_store::MemFileSystem fs;
  fs.Put("/db/T.ADT", "table");
  fs.Put("/db/T.ADI", "index");
  EXPECT_EQ(KindOf([&] { fs.Open("/db/U.ADT", store::OpenMode::kShared); }), Kind::kNotFound);
  EXPECT_EQ(KindOf([&] { fs.Create("/db/T.ADT"); }), Kind::kUsage);
  {
    // Both shared handles need names to stay open during the exclusive attempt. They close with
    // the block, which lets the exclusive open after it succeed.
    auto shared = fs.Open("/db/T.ADT", store::OpenMode::kShared);
    auto another = fs.Open("/db/T.ADT", store::OpenMode::kShared);
    EXPECT_EQ(KindOf([&] { fs.Open("/db/T.ADT", store::OpenMode::kExclusive); }), Kind::kInUse);
  }
  auto held = fs.Open("/db/T.ADT", store::OpenMode::kExclusive);
  EXPECT_EQ(KindOf([&] { fs.Open("/db/T.ADT", store::OpenMode::kShared); }), Kind::kInUse);
  EXPECT_TRUE(fs.SameFile("/db/T.ADT", "/db/./T.ADT"));
  EXPECT_FALSE(fs.SameFile("/db/T.ADT", "/db/T.ADI"));
  EXPECT_FALSE(fs.SameFile("/db/T.ADT", "/db/missing"));

  fs.Rename("/db/T.ADI", store::StaleIndexOf("/db/T.ADI"));
  EXPECT_FALSE(fs.Exists("/db/T.ADI"));
  EXPECT_EQ(fs.Text(store::StaleIndexOf("/db/T.ADI")), "index");
  fs.Rename("/db/T.ADT", "/db/moved.ADT");
  // The handle was opened under the old name, yet its write turns "table" into "Table" in the
  // renamed file.
  held->WriteAt(0, std::as_bytes(std::span("T", 1)));
  EXPECT_EQ(fs.Text("/db/moved.ADT"), "Table") << "a handle follows its file";
  EXPECT_EQ(KindOf([&] { fs.Rename("/db/T.ADT", "/db/X.ADT"); }), Kind::kIO);
  EXPECT_GE(fs.FolderSyncs("/db"), 2) << "a rename is final once the folder is flushed";

  fs.Put("/app/ads.ini", "old");
  // This leftover occupies the first candidate name, so CreateBeside has to go on to the one
  // numbered 1.
  fs.Put(store::NewFileBeside("/app/ads.ini"), "left behind by a run cut short");
  auto fresh = fs.CreateBeside("/app/ads.ini");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->path, store::NewFileBeside("/app/ads.ini", 1));
  fresh->file->WriteAt(0, std::as_bytes(std::span("new", 3)));
  // The handle is closed before its file takes the place of the old one.
  fresh->file.reset();
  fs.Replace(fresh->path, "/app/ads.ini");
  EXPECT_EQ(fs.Text("/app/ads.ini"), "new");
  fs.refuseNewFilesIn = "/app";
  // A folder that refuses new files gives an empty result here, not an exception.
  EXPECT_FALSE(fs.CreateBeside("/app/ads.ini"));
}

TEST(MemFileSystemTest, AFullDiskRefusesWritesAndReportsItsRoom) {
  testing_store::MemFileSystem fs;
  EXPECT_EQ(fs.FreeSpace("/db"), std::nullopt) << "no capacity: the room cannot be told";
  fs.allocationUnit = 512;
  EXPECT_EQ(fs.AllocationUnit("/db"), 512u);
  fs.Put("/db/T.ADT", "12345");
  fs.capacity = 8;
  // Five of the eight bytes are used, which leaves 3.
  EXPECT_EQ(fs.FreeSpace("/db"), 3u);
  auto file = fs.Open("/db/T.ADT", store::OpenMode::kExclusive);
  // Four bytes at offset 5 would end at 9, past the capacity of 8. The write is refused as a
  // whole, while the three bytes below end exactly at 8.
  EXPECT_EQ(KindOf([&] { file->WriteAt(5, std::as_bytes(std::span("abcd", 4))); }), Kind::kIO);
  EXPECT_EQ(fs.Text("/db/T.ADT"), "12345") << "nothing written";
  file->WriteAt(5, std::as_bytes(std::span("abc", 3)));
  EXPECT_EQ(fs.FreeSpace("/db"), 0u);
  // The exclusive handle is still open, so the open itself throws and the write is never reached.
  EXPECT_EQ(KindOf([&] { fs.Open("/db/T.ADT", store::OpenMode::kShared)->WriteAt(0, std::as_bytes(std::span("x", 1))); }),
            Kind::kInUse);
}

}  // namespace
