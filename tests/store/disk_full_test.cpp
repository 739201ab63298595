// A disk that fills up while records are stored: the failure is reported, and the table reopens with
// exactly the records that reached the disk before it, each one whole.

#include <gtest/gtest.h>

#include "store/testing/mem_fs.h"
#include "store/table.h"
#include "store/table_format.h"
#include "store/utf8_path.h"

namespace {

using store::OpenMode;
using store::StoreError;
using store::Table;
using testing_store::MemFileSystem;

const std::filesystem::path kFolder = "/db";

struct Outcome {
  std::string error;
  std::uint64_t stored = 0;
};

// Posts `n` records (with a blob every `blobEvery` records when the table has one) until something fails.
Outcome PostUntilFull(MemFileSystem& fs, const std::string& name, int n, int blobEvery) {
  Outcome out;
  auto t = Table::Open(kFolder, name, OpenMode::kExclusive, "T", fs);
  try {
    for (int i = 0; i < n; ++i) {
      t->StartNew();
      t->SetText(1, "record " + std::to_string(i));
      if (blobEvery && i % blobEvery == 0) t->SetBlob(2, std::string(static_cast<std::size_t>(100 + i), 'a' + i % 26));
      t->Post();
    }
    t->Flush();
  } catch (const StoreError& e) {
    out.error = e.what();
    EXPECT_EQ(e.kind(), StoreError::Kind::kIO);
  }
  return out;
}

void ExpectWholePrefix(MemFileSystem& fs, const std::string& name, int blobEvery, std::uint64_t& count) {
  auto t = Table::Open(kFolder, name, OpenMode::kShared, "T", fs);
  count = t->LiveRecordCount();
  int i = 0;
  std::string blob;
  for (t->First(); !t->Eof(); t->Next(), ++i) {
    ASSERT_EQ(t->GetInteger(0), i + 1);
    ASSERT_EQ(t->GetText(1), "record " + std::to_string(i));
    if (blobEvery) {
      t->GetBlob(2, blob);
      ASSERT_EQ(blob, i % blobEvery == 0 ? std::string(static_cast<std::size_t>(100 + i), 'a' + i % 26) : "");
    }
  }
  EXPECT_EQ(static_cast<std::uint64_t>(i), count);
}

TEST(StoreDiskFull, TableKeepsEveryRecordThatFit) {
  for (std::uint64_t room : {0ull, 10ull, 35ull, 70ull, 1000ull, 300000ull, 1000000ull}) {
    SCOPED_TRACE(room);
    MemFileSystem fs;
    Table::Create(kFolder / "T.ADT", std::vector<store::ColumnSpec>{{"Id", store::AdtType::kAutoInc},
                                                                    {"Name", store::AdtType::kCharacter, 26}},
                  fs);
    const std::uint64_t recordLength = 5 + 4 + 26;
    fs.capacity = fs.TotalBytes() + room;
    Outcome out = PostUntilFull(fs, "T.ADT", 40000, 0);
    EXPECT_EQ(out.error, "T: cannot write '" + store::Utf8(kFolder / "T.ADT") + "': No space left on device");
    fs.capacity.reset();
    std::uint64_t count = 0;
    ExpectWholePrefix(fs, "T.ADT", 0, count);
    EXPECT_EQ(count, room / recordLength);  // every record that fit, not one more
    EXPECT_EQ(fs.Bytes(kFolder / "T.ADT").size(), store::format::DataOffset(2) + count * recordLength);
    // Once there is room again, the next record is numbered after every record that reached the disk.
    {
      auto t = Table::Open(kFolder, "T.ADT", OpenMode::kExclusive, "T", fs);
      t->StartNew();
      t->SetText(1, "record " + std::to_string(count));
      t->Post();
      t->Flush();
    }
    std::uint64_t after = 0;
    ExpectWholePrefix(fs, "T.ADT", 0, after);
    EXPECT_EQ(after, count + 1);
  }
}

// The last moment of a step: records written, then the flush to the device, or closing a file, fails.
// The failure reaches the caller with the file's name and the reason, every file is let go all the same,
// and the records stay readable. A file only read cannot lose data: its failed close is no failure.
TEST(StoreDiskFull, FailedFlushOrCloseIsReported) {
  MemFileSystem fs;
  Table::Create(kFolder / "S.ADT", std::vector<store::ColumnSpec>{{"Id", store::AdtType::kAutoInc},
                                                                  {"Name", store::AdtType::kCharacter, 26},
                                                                  {"Memo", store::AdtType::kMemo}},
                fs);
  std::uint64_t records = 0;
  for (const char* failing : {"S.ADT", "S.ADM"}) {
    SCOPED_TRACE(failing);
    fs.failSyncOf = kFolder / failing;
    Outcome out = PostUntilFull(fs, "S.ADT", 5, 2);
    EXPECT_EQ(out.error, "T: cannot write '" + store::Utf8(kFolder / failing) + "': Input/output error");
    fs.failSyncOf.reset();
    records += 5;

    fs.failCloseOf = kFolder / failing;
    auto t = Table::Open(kFolder, "S.ADT", OpenMode::kExclusive, "T", fs);
    t->StartNew();
    t->SetBlob(2, "closing");
    t->Post();
    try {
      t->Close();
      ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
      EXPECT_EQ(std::string(e.what()), "T: cannot close '" + store::Utf8(kFolder / failing) + "': Input/output error");
    }
    records += 1;
    EXPECT_EQ(Table::Open(kFolder, "S.ADT", OpenMode::kExclusive, "T", fs)->LiveRecordCount(), records);
    Table::Open(kFolder, "S.ADT", OpenMode::kShared, "T", fs)->Close();
    fs.failCloseOf.reset();
  }
}

TEST(StoreDiskFull, BlobsAndRecordsStayInStep) {
  for (std::uint64_t room : {50ull, 500ull, 5000ull, 50000ull, 400000ull}) {
    SCOPED_TRACE(room);
    MemFileSystem fs;
    Table::Create(kFolder / "M.ADT", std::vector<store::ColumnSpec>{{"Id", store::AdtType::kAutoInc},
                                                                    {"Name", store::AdtType::kCharacter, 26},
                                                                    {"Memo", store::AdtType::kMemo}},
                  fs);
    fs.capacity = fs.TotalBytes() + room;
    Outcome out = PostUntilFull(fs, "M.ADT", 20000, 3);
    EXPECT_NE(out.error.find("No space left on device"), std::string::npos);
    fs.capacity.reset();
    std::uint64_t count = 0;
    ExpectWholePrefix(fs, "M.ADT", 3, count);
    // The table goes on from there once there is room again.
    PostUntilFull(fs, "M.ADT", 0, 0);
  }
}

TEST(StoreDiskFull, FailedZapLeavesAnEmptyOrWholeTable) {
  MemFileSystem fs;
  Table::Create(kFolder / "Z.ADT", std::vector<store::ColumnSpec>{{"Id", store::AdtType::kAutoInc},
                                                                  {"Name", store::AdtType::kCharacter, 26},
                                                                  {"Memo", store::AdtType::kMemo}},
                fs);
  PostUntilFull(fs, "Z.ADT", 10, 2);
  fs.failAllWrites = true;
  {
    auto t = Table::Open(kFolder, "Z.ADT", OpenMode::kExclusive, "T", fs);
    EXPECT_THROW(t->Zap(), StoreError);
  }
  fs.failAllWrites = false;
  std::uint64_t count = 0;
  ExpectWholePrefix(fs, "Z.ADT", 2, count);
  EXPECT_EQ(count, 10u);
}

}  // namespace
