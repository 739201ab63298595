// The record a restore keeps while it works: what it writes reads back the same, and anything it would not
// write (a line cut off, a name the copy does not cover) makes the whole record excuse nothing.
#include "shell/backup/restore_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/disk_names.h"
#include "store/testing/mem_fs.h"

namespace {

using shell::ParseRestoreRecord;
using shell::RestoreRecordLine;

// The names handed to the parser as those the copy covers. One holds two blanks in a row, so a
// name read only up to its next blank, or with its blanks squeezed, would not match.
const std::vector<std::string> kNames = {"BOLH.ADT", "BOLH.adm", "name with  blanks.ADT", "BOLH.ADI.stale"};
// Digests of 32 and of 64 lowercase hex digits are both accepted; the cases below refuse 31 digits
// and capitals.
const std::string kBlock(32, 'a');
const std::string kSha(64, 'b');

TEST(RestoreRecordTest, WrittenLinesReadBackTheFirstLineOfEachFileCounting) {
  // BOLH.ADT is written twice, first with kBlock and last with kSha; the map expected below keeps
  // kBlock, so a later line never replaces an earlier one.
  const std::string text = RestoreRecordLine(kBlock, "BOLH.ADT") + RestoreRecordLine(kSha, "name with  blanks.ADT") +
                           RestoreRecordLine(shell::kAbsentDigest, "BOLH.ADI.stale") +
                           RestoreRecordLine(kSha, "BOLH.ADT");  // a second restore began it again
  const shell::RestoreRecord read = ParseRestoreRecord(text, kNames);
  EXPECT_EQ(read.digests, (std::map<std::string, std::string>{
                              {"BOLH.ADT", kBlock}, {"name with  blanks.ADT", kSha}, {"BOLH.ADI.stale", "-"}}));
}

TEST(RestoreRecordTest, AnythingTheRestoreWouldNotWriteMakesTheRecordExcuseNothing) {
  // Every case starts with this valid line, so an empty result shows that one bad line discards
  // the good ones before it too.
  const std::string good = RestoreRecordLine(kBlock, "BOLH.ADT");
  const struct {
    const char* what;
    // In the first case the digest and the name are whole and covered; only the closing newline is
    // absent, and that alone voids the record.
    std::string text;
  } cases[] = {
      {"a line cut off", good + kBlock + " BOLH.adm"},
      {"no blank", good + kBlock + "\n"},
      {"a name the copy does not cover", good + RestoreRecordLine(kBlock, "OTHER.ADT")},
      {"a digest of another length", good + RestoreRecordLine(std::string(31, 'a'), "BOLH.adm")},
      {"capital hex", good + RestoreRecordLine(std::string(32, 'A'), "BOLH.adm")},
      {"a carriage return kept in the name", good + kBlock + " BOLH.adm\r\n"},
      {"an empty name", good + kBlock + " \n"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ParseRestoreRecord(c.text, kNames).digests.empty()) << c.what;
  }
  EXPECT_TRUE(ParseRestoreRecord("", kNames).digests.empty());
}

TEST(RestoreRecordTest, NoRecordIsToldFromAnEmptyOneOnDisk) {
  testing_store::MemFileSystem files;
  files.CreateFolder("/copy");
  const std::filesystem::path record = std::filesystem::path("/copy") / std::string(store::kRestoreBegunName);
  EXPECT_FALSE(shell::ReadRestoreRecord(files, record, kNames).has_value());
  files.Create(record)->Close();
  // Asserted rather than expected, because the next line dereferences the optional.
  ASSERT_TRUE(shell::ReadRestoreRecord(files, record, kNames).has_value());
  EXPECT_TRUE(shell::ReadRestoreRecord(files, record, kNames)->digests.empty());
  shell::AppendToRestoreRecord(files, record, kBlock, "BOLH.ADT");
  shell::AppendToRestoreRecord(files, record, shell::kAbsentDigest, "BOLH.ADI.stale");
  // Two entries show that the second append kept the line written by the first.
  EXPECT_EQ(shell::ReadRestoreRecord(files, record, kNames)->digests.size(), 2u);
}

}  // namespace
