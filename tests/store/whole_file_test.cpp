// A whole file written all or nothing: the old content or the new one, and nothing left beside it.
#include "store/whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "store/testing/mem_fs.h"
#include "store/disk_names.h"

namespace {

std::string Text(testing_store::MemFileSystem& fs, const std::filesystem::path& file) {
  const std::vector<std::byte>& bytes = fs.Bytes(file);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The second text is shorter than the first, 7 bytes against 18, so a write over the old bytes
// that did not cut the file would leave the tail of "first, and longer" and fail the comparison.
TEST(WholeFileTest, WritesANewFileAndReplacesAnOldOne) {
  testing_store::MemFileSystem fs;
  const std::filesystem::path file = "/copy/manifest.txt";
  ASSERT_TRUE(store::WriteWholeFile(fs, file, "first, and longer\n"));
  EXPECT_EQ(Text(fs, file), "first, and longer\n");
  ASSERT_TRUE(store::WriteWholeFile(fs, file, "second\n"));
  EXPECT_EQ(Text(fs, file), "second\n");
  EXPECT_EQ(fs.ListFolder("/copy"), std::vector<std::string>{"manifest.txt"});
}

TEST(WholeFileTest, AFailureLeavesTheFileAsItWasAndNothingBesideIt) {
  testing_store::MemFileSystem fs;
  const std::filesystem::path file = "/app/ads.ini";
  ASSERT_TRUE(store::WriteWholeFile(fs, file, "old"));

  // The failure is set on the new file's sync, before it can take the old one's place; the listing
  // then shows that the half-made file was taken away too.
  fs.failSyncOf = store::NewFileBeside(file);
  EXPECT_THROW(store::WriteWholeFile(fs, file, "new"), store::StoreError);
  EXPECT_EQ(Text(fs, file), "old");
  EXPECT_EQ(fs.ListFolder("/app"), std::vector<std::string>{"ads.ini"});
  // Cleared so that the next refusal comes from the folder alone.
  fs.failSyncOf.reset();

  fs.refuseNewFilesIn = "/app";
  EXPECT_FALSE(store::WriteWholeFile(fs, file, "new")) << "no new file may be made: the caller decides";
  EXPECT_EQ(Text(fs, file), "old");
}

}  // namespace
