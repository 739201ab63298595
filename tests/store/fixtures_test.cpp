// Real tables written by the legacy engine: every one opens and reads, and the ones with an expected dump
// print exactly that dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "adtdump_dump.h"
#include "store/table.h"
#include "store_test_util.h"

namespace {

namespace fs = std::filesystem;
// Reads stored tables from a folder fixed at build time and checks them in three ways: each field
// of each record converts to text without throwing, whole dumps equal the saved CSV files, and
// chosen fields have known values. The first two tests find their input by listing folders, so a
// table or dump added there is covered without a change here. They also check how many they found,
// since an empty listing would otherwise pass.
const fs::path kFixtures = UPGRADE_FIXTURES_DIR;

std::vector<std::string> FixtureTables() {
  std::vector<std::string> names;
  // Subfolders are not entered, and the extension must be all small or all capital letters. The
  // order of a directory listing is unspecified, hence the sort below.
  for (const auto& e : fs::directory_iterator(kFixtures)) {
    std::string ext = e.path().extension().string();
    if (ext == ".adt" || ext == ".ADT") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoreFixtures, EveryTableReadsEveryField) {
  auto names = FixtureTables();
  ASSERT_GE(names.size(), 30u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto table = store::Table::Open(kFixtures, name, store::OpenMode::kShared, name, store::FileSystem::System());
    std::uint64_t records = 0;
    for (table->First(); !table->Eof(); table->Next(), ++records) {
      for (int col = 0; col < static_cast<int>(table->columns().size()); ++col) {
        EXPECT_NO_THROW(adtdump::FieldText(*table, col)) << "record " << records + 1 << " column " << col + 1;
      }
    }
    // Walking the table and its own count must agree, so a record skipped or visited twice shows
    // up even when its fields read well.
    EXPECT_EQ(records, table->LiveRecordCount());
  }
}

TEST(StoreFixtures, DumpsMatchExpected) {
  int compared = 0;
  for (const auto& e : fs::directory_iterator(kFixtures / "expected")) {
    std::string file = e.path().filename().string();
    // The dump's name is the table's file name plus a suffix: events.adt.expected.csv stands for
    // events.adt, which Open then gets with its extension.
    std::string table = file.substr(0, file.find(".expected.csv"));
    SCOPED_TRACE(table);
    auto t = store::Table::Open(kFixtures, table, store::OpenMode::kShared, table, store::FileSystem::System());
    std::ostringstream out;
    adtdump::DumpCsv(*t, out);
    EXPECT_EQ(out.str(), testing_store::ReadFile(e.path()));
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(StoreFixtures, ValuesOfEveryKind) {
  auto events = store::Table::Open(kFixtures, "events.adt", store::OpenMode::kShared, "events", store::FileSystem::System());
  // The getters read the record the table stands on after opening, so an empty table must stop the
  // test here.
  ASSERT_FALSE(events->Eof());
  EXPECT_EQ(events->GetInteger(0), 1);                       // AutoInc
  EXPECT_EQ(events->GetText(2), "Men's Track and Field");    // trailing blanks gone
  int y, m, d;
  store::CivilFromJulianDay(events->GetDate(3), y, m, d);
  // Puts the three parts into one number, so a single comparison covers them: 1996 * 10000 + 6 *
  // 100 + 15 = 19960615.
  EXPECT_EQ(y * 10000 + m * 100 + d, 19960615);
  EXPECT_EQ(events->GetTime(4), 36000000);
  EXPECT_EQ(events->GetDouble(6), 5.0);                      // CurDouble
  std::string blob;
  events->GetBlob(7, blob);
  EXPECT_EQ(blob.size(), 27286u);

  auto departments = store::Table::Open(kFixtures, "departments.adt", store::OpenMode::kShared, "dep", store::FileSystem::System());
  EXPECT_EQ(departments->GetDouble(2), 350000.0);            // Money, scaled back
}

}  // namespace
