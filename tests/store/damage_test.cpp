// Damaged tables fail with a clear StoreError that names the table, never a crash: a valid table is built
// in memory, then one field is changed or the file is cut short.

#include <gtest/gtest.h>

#include <functional>

#include "store/testing/mem_fs.h"
#include "store/coding.h"
#include "store/table.h"
#include "store/table_format.h"
#include "store_test_util.h"

namespace {

using store::OpenMode;
using store::StoreError;
using store::Table;
using testing_store::MemFileSystem;
namespace format = store::format;

// Builds a three-record table and its memo file in memory, overwrites or cuts their bytes, and
// checks what the table code then reports. SetUp writes the files through Table itself and keeps
// the table's bytes in good. The truncation and broken-field tests start from known bytes, apply
// one change and call ReadAllFails, which turns a thrown StoreError into text to compare. The test
// of kept memo files also writes through the changed header, and checks that a blob lands past the
// old end or that neither file changes.
const std::filesystem::path kFolder = "/db";
const std::filesystem::path kFile = kFolder / "ALL.ADT";
const std::filesystem::path kMemo = kFolder / "ALL.ADM";

class StoreDamage : public ::testing::Test {
 protected:
  // The expected messages further down count on exactly three records and on blobs of 20 bytes in
  // column 12, 'Note'.
  void SetUp() override {
    Table::Create(kFile, testing_store::EveryTypeColumns(), fs);
    auto t = Open();
    for (int i = 0; i < 3; ++i) {
      t->StartNew();
      t->SetText(1, "row");
      t->SetBlob(12, std::string(20, 'm'));
      t->Post();
    }
    // The table is destroyed before its bytes are copied, so good holds the file as a closed table
    // leaves it.
    t.reset();
    good = fs.Bytes(kFile);
    recordLength = store::coding::DecodeFixed32(std::span(good).subspan(format::kRecordLengthOffset));
  }
  std::unique_ptr<Table> Open() { return Table::Open(kFolder, "ALL.ADT", OpenMode::kExclusive, "ALL", fs); }
  // The span points straight into the file's bytes, so writing through it is the damage. Assigning
  // or resizing the file can move those bytes; take a new span afterwards.
  std::span<std::byte> Bytes(std::size_t at) { return std::span(fs.Bytes(kFile)).subspan(at); }
  // Columns count from 0 here but from 1 in the messages: Descriptor(5) belongs to 'column 6'.
  std::size_t Descriptor(int col) { return format::kHeaderSize + format::kDescriptorSize * static_cast<std::size_t>(col); }

  // Opens and reads every field of every record; returns the failure.
  std::string ReadAllFails(StoreError::Kind* kind = nullptr) {
    // Opening is inside the try as well, since damage may show there or only when GetBlob follows
    // a record's pointer into the memo file. An exception of another type is not caught and fails
    // the test.
    try {
      auto t = Table::Open(kFolder, "ALL.ADT", OpenMode::kShared, "ALL", fs);
      std::string blob;
      for (t->First(); !t->Eof(); t->Next()) {
        for (int col : {12, 13, 14}) t->GetBlob(col, blob);
      }
    } catch (const StoreError& e) {
      // Set on failure only, so callers must also check that the returned text is not "no error".
      if (kind) *kind = e.kind();
      std::string what = e.what();
      EXPECT_LE(what.size(), store::kMaxMessage);
      EXPECT_EQ(what.rfind("ALL: ", 0), 0u) << what;
      return what;
    }
    return "no error";
  }

  MemFileSystem fs;
  std::vector<std::byte> good;
  std::uint32_t recordLength = 0;
};

// The cuts run from an empty file to one byte short of the whole, so they fall in the header, the
// descriptors and the records alike.
TEST_F(StoreDamage, TruncatedAtEveryLength) {
  for (std::size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    fs.Bytes(kFile).assign(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    StoreError::Kind kind{};
    std::string what = ReadAllFails(&kind);
    EXPECT_NE(what, "no error");
    EXPECT_EQ(kind, StoreError::Kind::kDamaged);
  }
}

TEST_F(StoreDamage, MemoTruncatedAtEveryLength) {
  auto memo = fs.Bytes(kMemo);
  // The memo file has 1092 bytes, so the step stays 1 and each length is tried. Even losing the
  // last byte must show, because the blob of record 3 ends exactly at the end of the file.
  for (std::size_t size = 0; size < memo.size(); size += (size < 1100 ? 1 : 7)) {
    SCOPED_TRACE(size);
    fs.Bytes(kMemo).assign(memo.begin(), memo.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(ReadAllFails(), "no error");
  }
}

TEST_F(StoreDamage, EachBrokenFieldHasItsMessage) {
  struct Case {
    const char* name;
    // Runs after the loop has restored both files. The lambdas capture by reference, so their
    // spans are made from the bytes as they are at that moment.
    std::function<void()> damage;
    std::string message;
  };
  const std::size_t dataOffset = format::DataOffset(15);
  // The numbers in the messages follow from the layout. Each column adds 200 bytes to the data
  // offset: 15 columns give 3400, 60000 give 12000400. 'Name' starts at byte 9, so a length of 200
  // makes it end at 209, and 'Code' moved to byte 10 falls inside it. The huge count is there
  // because its product with the record length does not fit in 32 bits; a wrapped product could
  // pass for a small one.
  const std::vector<Case> cases = {
      {"signature", [&] { Bytes(0)[0] = std::byte{'a'}; },
       "ALL: 'ALL.ADT' is not an ADT table (it does not start with the signature 'Advantage Table')"},
      {"no columns", [&] { store::coding::EncodeFixed16(Bytes(format::kColumnCountOffset), 0); },
       "ALL: the table 'ALL.ADT' is damaged: the header gives no columns"},
      {"data offset", [&] { store::coding::EncodeFixed32(Bytes(format::kDataOffsetOffset), 3000); },
       "ALL: the table 'ALL.ADT' is damaged: the header gives the data offset 3000, but 15 columns put the records "
       "at byte 3400"},
      {"too many columns", [&] { store::coding::EncodeFixed16(Bytes(format::kColumnCountOffset), 60000); },
       "ALL: the table 'ALL.ADT' is damaged: the header gives the data offset 3400, but 60000 columns put the "
       "records at byte 12000400"},
      {"column past the record",
       [&] { store::coding::EncodeFixed16(Bytes(Descriptor(1) + format::kFieldLengthOffset), 200); },
       "ALL: the table 'ALL.ADT' is damaged: column 2 'Name' ends at byte 209, past the record length " +
           std::to_string(recordLength)},
      {"type code 0", [&] { store::coding::EncodeFixed16(Bytes(Descriptor(5) + format::kTypeOffset), 0); },
       "ALL: the table 'ALL.ADT' is damaged: column 6 'Count' has the type code 0, which is no column type"},
      {"type code 4660", [&] { store::coding::EncodeFixed16(Bytes(Descriptor(5) + format::kTypeOffset), 0x1234); },
       "ALL: the table 'ALL.ADT' is damaged: column 6 'Count' has the type code 4660, which is no column type"},
      {"fixed width", [&] { store::coding::EncodeFixed16(Bytes(Descriptor(3) + format::kTypeOffset), 11); },
       "ALL: the table 'ALL.ADT' is damaged: column 4 'Flag' is Integer but 1 bytes long instead of 4"},
      {"overlap", [&] { store::coding::EncodeFixed32(Bytes(Descriptor(2) + format::kFieldOffsetOffset), 10); },
       "ALL: the table 'ALL.ADT' is damaged: column 3 'Code' at byte 10 overlaps column 2 'Name'"},
      {"in prefix", [&] { store::coding::EncodeFixed32(Bytes(Descriptor(0) + format::kFieldOffsetOffset), 2); },
       "ALL: the table 'ALL.ADT' is damaged: column 1 'Id' starts at byte 2, inside the 5-byte record prefix"},
      {"record length", [&] { store::coding::EncodeFixed32(Bytes(format::kRecordLengthOffset), recordLength + 1); },
       "ALL: the table 'ALL.ADT' is damaged: the record length " + std::to_string(recordLength + 1) +
           " does not match the columns, which end at byte " + std::to_string(recordLength)},
      {"count past the end", [&] { store::coding::EncodeFixed32(Bytes(format::kRecordCountOffset), 1000); },
       "ALL: the table 'ALL.ADT' is damaged: the header counts 1000 records of " + std::to_string(recordLength) +
           " bytes, but the file holds only " + std::to_string(3 * recordLength) +
           " bytes of records (3 whole records); the file was cut short"},
      {"huge count", [&] { store::coding::EncodeFixed32(Bytes(format::kRecordCountOffset), 0xffffffff); },
       "ALL: the table 'ALL.ADT' is damaged: the header counts 4294967295 records of " + std::to_string(recordLength) +
           " bytes, but the file holds only " + std::to_string(3 * recordLength) +
           " bytes of records (3 whole records); the file was cut short"},
      {"flag byte", [&] { Bytes(dataOffset + recordLength)[0] = std::byte{0x41}; },
       "ALL: the table 'ALL.ADT' is damaged: record 2 starts with the unknown flag byte 65"},
      {"memo pointer past the memo",
       [&] {
         auto pointer = Bytes(dataOffset + recordLength + store::coding::DecodeFixed32(
                                                              Bytes(Descriptor(12) + format::kFieldOffsetOffset)));
         // The pointer holds the block number in its first 4 bytes and the blob's length in the
         // next 4. Record 2 has its blob at block 131, byte 131 * 8 = 1048, so a length of 5000
         // would end at 6048.
         store::coding::EncodeFixed32(pointer.subspan(4), 5000);
       },
       "ALL: the memo file 'ALL.ADM' is damaged: column 13 'Note' of record 2 points to bytes 1048 to 6048, past "
       "the end of the memo file (1092 bytes)"},
      {"memo pointer into the header",
       [&] { store::coding::EncodeFixed32(Bytes(dataOffset + 72), 3); },
       "ALL: the memo file 'ALL.ADM' is damaged: column 13 'Note' of record 1 points to block 3, inside the memo "
       "header"},
      {"memo block size 0", [&] { store::coding::EncodeBigEndian32(std::span(fs.Bytes(kMemo)).subspan(4), 0); },
       "ALL: the memo file 'ALL.ADM' is damaged: its header gives a block size of 0 bytes (1 to 65535 expected)"},
      {"memo block size 1 GiB",
       [&] { store::coding::EncodeBigEndian32(std::span(fs.Bytes(kMemo)).subspan(4), 1u << 30); },
       "ALL: the memo file 'ALL.ADM' is damaged: its header gives a block size of 1073741824 bytes (1 to 65535 "
       "expected)"},
      {"memo block size all ones",
       [&] { store::coding::EncodeBigEndian32(std::span(fs.Bytes(kMemo)).subspan(4), 0xFFFFFFFFu); },
       "ALL: the memo file 'ALL.ADM' is damaged: its header gives a block size of 4294967295 bytes (1 to 65535 "
       "expected)"},
      {"memo missing", [&] { fs.Rename(kMemo, kFolder / "OTHER.ADM"); },
       "ALL: the memo file 'ALL.ADM' does not exist in the folder '/db'"},
  };
  auto memo = fs.Bytes(kMemo);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go back to their valid bytes before each case, or the damage of one would be
    // reported in the next. A case may have renamed the memo file away, hence the Put before its
    // bytes are assigned.
    fs.Bytes(kFile) = good;
    if (!fs.Exists(kMemo)) fs.Put(kMemo, memo);
    fs.Bytes(kMemo) = memo;
    c.damage();
    EXPECT_EQ(ReadAllFails(), c.message);
  }
}

// A memo file that is kept takes a new blob past every byte of the file, wherever its header's next free
// block lies below that: the blob never overwrites one in use or the header, and the file grows by the
// blob alone. A next free block or a record's blob past the end of the file (a file cut short) is damage:
// a new blob there would land on bytes a record claims, so nothing is written at all.
TEST_F(StoreDamage, AKeptMemoFileTakesNewBlobsOnlyPastEveryClaimedByte) {
  // Three blobs of 20 bytes at blocks 128, 131 and 134: the file ends at byte 1092, in block 136.
  struct Case {
    const char* name;
    std::uint32_t nextFree;
    std::size_t cutTo = 0;  // the memo file's new length, 0 to keep it
    // The message after its common beginning; empty means that storing must succeed.
    std::string damage = {};
  };
  // The 1092 bytes reach into 137 blocks of 8, so a next free block up to 137 is accepted and 138
  // is not. Cut to 1080 bytes, the file has exactly 135 blocks: 137 now fails the header check,
  // while 135 passes it and the damage is found through record 3, whose blob runs from 1072 to
  // 1092.
  const Case cases[] = {
      {"zero", 0},
      {"inside the header region", 5},
      {"below the blobs in use", 129},
      {"the end of the file", 137},
      {"one block past the end of the file", 138, 0,
       "its header gives block 138 as the next free one, past the end of the file (1092 bytes, 137 blocks of 8 "
       "bytes); the file was cut short"},
      {"the last block number", 0xFFFFFFFFu, 0,
       "its header gives block 4294967295 as the next free one, past the end of the file (1092 bytes, 137 blocks "
       "of 8 bytes); the file was cut short"},
      {"cut inside a blob, the next free block as it was", 137, 1080,
       "its header gives block 137 as the next free one, past the end of the file (1080 bytes, 135 blocks of 8 "
       "bytes); the file was cut short"},
      {"cut inside a blob, the next free block at the end", 135, 1080,
       "column 13 'Note' of record 3 claims bytes 1072 to 1092, past the end of the memo file (1080 bytes); the file "
       "was cut short"},
  };
  const auto memo = fs.Bytes(kMemo);
  // The block numbers and messages in the cases hold for this size alone, so a changed fixture
  // stops the test here.
  ASSERT_EQ(memo.size(), 1092u);
  const std::string added(30, 'n');
  const std::string old(20, 'm');
  for (const Case& c : cases) {
    for (bool edit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (edit ? ", first record edited" : ", record appended"));
      fs.Bytes(kFile) = good;
      fs.Bytes(kMemo) = memo;
      if (c.cutTo != 0) fs.Bytes(kMemo).resize(c.cutTo);
      store::coding::EncodeBigEndian32(std::span(fs.Bytes(kMemo)).subspan(0), c.nextFree);
      // Taken after the cut and the header change, so a later difference can come only from
      // storing.
      const auto memoBefore = fs.Bytes(kMemo);
      // Close belongs to the attempt, so that a failure which appears only on closing is thrown
      // inside the try below too.
      auto store = [&] {
        auto t = Open();
        edit ? t->EditFirst() : t->StartNew();
        t->SetBlob(12, added);
        t->Post();
        t->Close();
      };
      if (!c.damage.empty()) {
        const std::string message = "ALL: the memo file 'ALL.ADM' is damaged: " + c.damage;
        try {
          store();
          ADD_FAILURE() << "no failure";
        } catch (const StoreError& e) {
          EXPECT_EQ(e.kind(), StoreError::Kind::kDamaged);
          EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(fs.Bytes(kFile), good);
        EXPECT_EQ(fs.Bytes(kMemo), memoBefore);
        // The same check, asked before anything changes (a table open for reading will do).
        try {
          Table::Open(kFolder, "ALL.ADT", OpenMode::kShared, "ALL", fs)->CheckMemoForAppend();
          ADD_FAILURE() << "no failure";
        } catch (const StoreError& e) {
          EXPECT_EQ(std::string(e.what()), message);
        }
        continue;
      }
      Table::Open(kFolder, "ALL.ADT", OpenMode::kShared, "ALL", fs)->CheckMemoForAppend();
      store();
      // 1092 rounds up to 1096, the start of block 137, which leaves a gap of 4 bytes; the 30 new
      // bytes then end at 1126.
      EXPECT_EQ(fs.Bytes(kMemo).size(), memo.size() + 4 + added.size());  // from the next whole block on
      // The first 8 bytes hold the next free block and the block size and are left out, as storing
      // may move the former on. Everything after them up to the old end must be unchanged,
      // including the blob that an edited record no longer uses.
      EXPECT_TRUE(std::equal(memo.begin() + 8, memo.end(), fs.Bytes(kMemo).begin() + 8));
      auto t = Table::Open(kFolder, "ALL.ADT", OpenMode::kShared, "ALL", fs);
      std::vector<std::string> blobs;
      std::string blob;
      for (t->First(); !t->Eof(); t->Next()) {
        t->GetBlob(12, blob);
        blobs.push_back(blob);
      }
      EXPECT_EQ(blobs, edit ? (std::vector<std::string>{added, old, old}) : (std::vector<std::string>{old, old, old, added}));
    }
  }
}

// The label opens the message, so 700 characters of it take the text to the limit; the broken
// signature serves to make Open throw. Equality shows that the text is cut to fit, not dropped.
TEST_F(StoreDamage, LongNamesStayWithinTheMessageLimit) {
  std::string label(700, 'L');
  fs.Bytes(kFile)[0] = std::byte{'x'};
  try {
    Table::Open(kFolder, "ALL.ADT", OpenMode::kShared, label, fs);
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()).size(), store::kMaxMessage);
  }
}

}  // namespace
