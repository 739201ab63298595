// Tables written by the store read back exactly: every type, NULLs, blobs around the block size, emptying
// and refilling, rewriting in place, autoincrement numbering and bulk copy.

#include <gtest/gtest.h>

#include <sstream>

#include "adtdump_dump.h"
#include "adtdump_sha256.h"
#include "store/testing/mem_fs.h"
#include "store/coding.h"
#include "store/memo_format.h"
#include "store/table.h"
#include "store/table_format.h"
#include "store_test_util.h"

namespace {

using store::OpenMode;
using store::Table;
using testing_store::MemFileSystem;

const std::filesystem::path kFolder = "/db";
const std::filesystem::path kFile = kFolder / "ALL.ADT";
const std::filesystem::path kMemo = kFolder / "ALL.ADM";

std::string Blob(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + size) & 0xff);
  return s;
}

std::string Csv(Table& t) {
  std::ostringstream out;
  adtdump::DumpCsv(t, out);
  std::string text = out.str();
  return text.substr(text.find('\n') + 1);  // without the column line
}

class StoreRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    auto columns = testing_store::EveryTypeColumns();
    Table::Create(kFile, columns, fs);
  }
  std::unique_ptr<Table> Open(OpenMode mode = OpenMode::kExclusive) {
    return Table::Open(kFolder, "all.adt", mode, "ALL", fs);
  }
  // Columns: 0 Id, 1 Name, 2 Code, 3 Flag, 4 Day, 5 Count, 6 Small, 7 Ratio, 8 Price, 9 Cash, 10 At,
  // 11 Stamp, 12 Note, 13 Data, 14 Picture.
  static void PostFull(Table& t) {
    t.StartNew();
    t.SetText(1, "M\xFCller");
    t.SetText(2, "ab");
    t.SetLogical(3, true);
    t.SetDate(4, store::JulianDay(2024, 2, 29));
    t.SetInteger(5, -2147483647);
    t.SetInteger(6, -32767);
    t.SetDouble(7, 0.1);
    t.SetDouble(8, 12.5);
    t.SetDouble(9, 1234.5678);
    t.SetTime(10, 45296789);
    t.SetTimeStamp(11, store::JulianDay(1999, 12, 31), 86399999);
    t.SetBlob(12, Blob(1));
    t.SetBlob(13, Blob(8));
    t.SetBlob(14, Blob(9));
    t.Post();
  }
  static void PostEdges(Table& t) {
    t.StartNew();
    t.SetInteger(0, 777);  // never written: the store numbers the record
    t.SetText(1, "ABCDEFGHIJKLMNOP");
    t.SetText(2, "   ");
    t.SetLogical(3, false);
    t.SetDate(4, store::JulianDay(1, 1, 1));
    t.SetInteger(5, 2147483647);
    t.SetInteger(6, 32767);
    t.SetDouble(7, -1e-300);
    t.SetInteger(8, 7);
    t.SetDouble(9, -0.0001);
    t.SetTime(10, 0);
    t.SetTimeStamp(11, store::JulianDay(9999, 12, 31), 0);
    t.SetBlob(12, Blob(100000));
    t.SetBlob(13, "");
    t.Post();
  }
  static std::string Expected(int firstId) {
    auto blob = [](std::size_t n) {
      return "<blob len=" + std::to_string(n) + " sha256=" + adtdump::Sha256Hex(Blob(n)).substr(0, 16) + ">";
    };
    std::string id = std::to_string(firstId);
    return id + ",<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,<NULL>\n" +
           std::to_string(firstId + 1) +
           ",M\xC3\xBCller,ab,T,2024-02-29,-2147483647,-32767,0.10000000000000001,12.5,1234.5678,45296789ms," +
           "1999-12-31 23:59:59.999," + blob(1) + "," + blob(8) + "," + blob(9) + "\n" +
           std::to_string(firstId + 2) +
           ",ABCDEFGHIJKL,<NULL>,F,0001-01-01,2147483647,32767,-1e-300,7,-0.0001,0ms,"
           "9999-12-31 00:00:00," + blob(100000) + ",<NULL>,<NULL>\n";
  }
  void PostThree(Table& t) {
    t.StartNew();
    t.Post();
    PostFull(t);
    PostEdges(t);
  }

  MemFileSystem fs;
};

TEST_F(StoreRoundTrip, EveryTypeReadsBackAsWritten) {
  {
    auto t = Open();
    PostThree(*t);
    EXPECT_EQ(t->LiveRecordCount(), 3u);
    EXPECT_EQ(Csv(*t), Expected(1));  // before closing: reading flushes what was posted
  }
  auto t = Open(OpenMode::kShared);
  EXPECT_EQ(Csv(*t), Expected(1));
  t->First();
  t->Next();
  t->Next();
  std::string blob;
  t->GetBlob(12, blob);
  EXPECT_EQ(blob, Blob(100000));
  EXPECT_TRUE(t->IsNull(13));  // an empty blob is stored without a value

  // The bytes on disk: header count, file size, memo blocks allocated in order.
  const auto& bytes = fs.Bytes(kFile);
  std::uint32_t recordLength = store::coding::DecodeFixed32(std::span(bytes).subspan(store::format::kRecordLengthOffset));
  std::uint32_t dataOffset = store::coding::DecodeFixed32(std::span(bytes).subspan(store::format::kDataOffsetOffset));
  EXPECT_EQ(dataOffset, store::format::DataOffset(15));
  EXPECT_EQ(bytes.size(), dataOffset + 3 * recordLength);
  EXPECT_EQ(store::coding::DecodeFixed32(std::span(bytes).subspan(store::format::kRecordCountOffset)), 3u);
  EXPECT_EQ(store::coding::DecodeFixed32(std::span(bytes).subspan(store::format::kNextAutoIncOffset)), 4u);
  EXPECT_EQ(std::to_integer<int>(bytes[dataOffset]), 4);  // live flag as writers write it
  const auto& memo = fs.Bytes(kMemo);
  EXPECT_EQ(store::coding::DecodeBigEndian32(memo), 128u + 1 + 1 + 2 + 12500);
  EXPECT_EQ(memo.size(), (128u + 1 + 1 + 2) * 8 + 100000);
}

TEST_F(StoreRoundTrip, ZapEmptiesAndRestartsNumbering) {
  // Zapped with the records still waiting, and zapped after they reached the disk.
  for (const bool flushedFirst : {false, true}) {
  SCOPED_TRACE(flushedFirst ? "flushed before the zap" : "zapped with records waiting");
  auto t = Open();
  t->Zap();
  PostThree(*t);
  if (flushedFirst) t->Flush();
  t->Zap();
  EXPECT_EQ(store::coding::DecodeFixed32(std::span(fs.Bytes(kFile)).subspan(store::format::kNextAutoIncOffset)), 1u);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->LiveRecordCount(), 0u);
  EXPECT_EQ(fs.Bytes(kFile).size(), store::format::DataOffset(15));
  EXPECT_EQ(fs.Bytes(kMemo).size(), store::memo::kHeaderRegionSize);
  EXPECT_EQ(store::coding::DecodeBigEndian32(fs.Bytes(kMemo)), 128u);
  PostThree(*t);
  t->Flush();
  EXPECT_EQ(Csv(*t), Expected(1));
  PostThree(*t);  // numbering goes on after the table's highest number
  t->First();
  for (int i = 0; i < 5; ++i) t->Next();
  EXPECT_EQ(t->GetInteger(0), 6);
  }
}

// Money keeps four decimals, rounded to the nearest: values whose binary form lies just below the decimal
// one (0.57 is 0.56999...) must not lose their last digit.
TEST_F(StoreRoundTrip, ARecordInTheMakingOutlivesAFlushOfTheWaitingOnes) {
  // A new record is built just past the records waiting to be written: a flush meanwhile must neither
  // write it nor lose what was already set.
  auto t = Open();
  t->Zap();
  t->StartNew();
  t->SetText(1, "first");
  t->Post();
  t->StartNew();
  t->SetText(1, "second");
  t->Flush();
  const auto header = std::span(fs.Bytes(kFile));
  EXPECT_EQ(store::coding::DecodeFixed32(header.subspan(store::format::kRecordCountOffset)), 1u);
  EXPECT_EQ(header.size(), store::format::DataOffset(15) +
                               store::coding::DecodeFixed32(header.subspan(store::format::kRecordLengthOffset)));
  t->SetText(2, "cd");
  t->Post();
  t->Flush();
  t->First();
  EXPECT_EQ(t->GetText(1), "first");
  t->Next();
  EXPECT_EQ(t->GetText(1), "second");
  EXPECT_EQ(t->GetText(2), "cd");
  EXPECT_EQ(t->LiveRecordCount(), 2u);
}

TEST_F(StoreRoundTrip, MoneyIsRoundedToFourDecimals) {
  struct Case {
    double value;
    std::int64_t stored;  // ten-thousandths
  };
  const Case cases[] = {
      {0.57, 5700}, {-0.57, -5700}, {-0.29, -2900}, {1.1, 11000}, {2.675, 26750},
      {1234.56789, 12345679}, {-1234.56789, -12345679}, {0.00004, 0}, {4.35, 43500}, {0.1 + 0.2, 3000},
  };
  auto t = Open();
  for (const Case& c : cases) {
    t->StartNew();
    t->SetDouble(9, c.value);
    t->Post();
  }
  t->Flush();
  t->First();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_FALSE(t->Eof());
    EXPECT_EQ(t->GetDouble(9), static_cast<double>(c.stored) / 10000.0);
    t->Next();
  }
}

TEST_F(StoreRoundTrip, EditFirstRewritesInPlace) {
  auto t = Open();
  t->EditFirst();  // no record yet: a new one is started
  t->SetText(1, "first");
  t->Post();
  PostFull(*t);
  t->EditFirst();
  EXPECT_EQ(t->GetText(1), "first");
  t->SetText(1, "changed");
  t->SetBlob(12, "memo");
  t->SetInteger(0, 99);  // ignored
  t->Post();
  t.reset();
  auto r = Open(OpenMode::kShared);
  EXPECT_EQ(r->LiveRecordCount(), 2u);
  EXPECT_EQ(r->GetInteger(0), 1);
  EXPECT_EQ(r->GetText(1), "changed");
  std::string blob;
  r->GetBlob(12, blob);
  EXPECT_EQ(blob, "memo");
  r->Next();
  EXPECT_EQ(r->GetText(1), "M\xFCller");
  r->GetBlob(14, blob);
  EXPECT_EQ(blob, Blob(9));
}

TEST_F(StoreRoundTrip, DeletedSlotsAreSkipped) {
  {
    auto t = Open();
    PostThree(*t);
  }
  auto& bytes = fs.Bytes(kFile);
  std::uint32_t recordLength = store::coding::DecodeFixed32(std::span(bytes).subspan(store::format::kRecordLengthOffset));
  bytes[store::format::DataOffset(15) + recordLength] = store::format::kDeletedFlag;      // the second record
  bytes[store::format::DataOffset(15)] = store::format::kLiveFlag;                        // old engines write 0
  auto t = Open(OpenMode::kShared);
  EXPECT_EQ(t->LiveRecordCount(), 2u);
  EXPECT_EQ(t->GetInteger(0), 1);
  t->Next();
  EXPECT_EQ(t->GetInteger(0), 3);
  t->Next();
  EXPECT_TRUE(t->Eof());
}

TEST_F(StoreRoundTrip, SharedOpenNeverWritesAndRefusesChanges) {
  {
    auto t = Open();
    PostThree(*t);
  }
  auto tableWrites = fs.Writes(kFile), memoWrites = fs.Writes(kMemo);
  {
    auto t = Open(OpenMode::kShared);
    Csv(*t);
    // A record may be built, to be set beside a stored one, but never stored.
    t->StartNew();
    t->SetInteger(t->FindColumn("Count"), 7);
    EXPECT_THROW(t->Post(), store::StoreError);
    EXPECT_THROW(t->EditFirst(), store::StoreError);
    EXPECT_THROW(t->Zap(), store::StoreError);
    t->Flush();
  }
  EXPECT_EQ(fs.Writes(kFile), tableWrites);
  EXPECT_EQ(fs.Writes(kMemo), memoWrites);
}

TEST_F(StoreRoundTrip, BulkCopyOfIdenticalLayoutMovesBlobsIntoOwnMemo) {
  {
    auto t = Open();
    PostThree(*t);
  }
  Table::Create(kFolder / "COPY.ADT", testing_store::EveryTypeColumns(), fs);
  {
    auto source = Open(OpenMode::kShared);
    auto dest = Table::Open(kFolder, "COPY.ADT", OpenMode::kExclusive, "COPY", fs);
    dest->AppendAllFrom(*source);
    dest->AppendAllFrom(*source);
  }
  // The source memo is gone: the copy must not point into it.
  fs.Bytes(kMemo).assign(store::memo::kHeaderRegionSize, std::byte{0});
  auto dest = Table::Open(kFolder, "copy.adt", OpenMode::kShared, "COPY", fs);
  EXPECT_EQ(Csv(*dest), Expected(1) + Expected(4));
}

TEST_F(StoreRoundTrip, BulkCopyByNameAcrossLayouts) {
  {
    auto t = Open();
    PostThree(*t);
  }
  using store::AdtType;
  std::vector<store::ColumnSpec> other = {
      {"picture", AdtType::kBinary}, {"NAME", AdtType::kCharacter, 4}, {"count", AdtType::kInteger},
      {"small", AdtType::kInteger},  {"Extra", AdtType::kLogical},     {"Id", AdtType::kAutoInc},
  };
  Table::Create(kFolder / "OTHER.ADT", other, fs);
  auto source = Open(OpenMode::kShared);
  auto dest = Table::Open(kFolder, "OTHER.ADT", OpenMode::kExclusive, "OTHER", fs);
  dest->AppendAllFrom(*source);
  std::string blob9 = "<blob len=9 sha256=" + adtdump::Sha256Hex(Blob(9)).substr(0, 16) + ">";
  EXPECT_EQ(Csv(*dest),
            "<NULL>,<NULL>,<NULL>,<NULL>,<NULL>,1\n" + blob9 + ",M\xC3\xBCll,-2147483647,-32767,<NULL>,2\n" +
                "<NULL>,ABCD,2147483647,32767,<NULL>,3\n");

  // Columns of different kinds cannot be copied into each other.
  std::vector<store::ColumnSpec> mismatch = {{"Name", AdtType::kInteger}};
  Table::Create(kFolder / "BAD.ADT", mismatch, fs);
  auto bad = Table::Open(kFolder, "BAD.ADT", OpenMode::kExclusive, "BAD", fs);
  try {
    bad->AppendAllFrom(*source);
    FAIL() << "no error";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.kind(), store::StoreError::Kind::kUnsupported);
    EXPECT_STREQ(e.what(), "BAD: cannot copy column 2 'Name' of 'ALL.ADT' (Character) into column 1 'Name' (Integer)");
  }
}

TEST_F(StoreRoundTrip, CreateRefusesExistingFileInAnyCase) {
  EXPECT_THROW(Table::Create(kFolder / "all.adt", testing_store::EveryTypeColumns(), fs), store::StoreError);
}

}  // namespace
