// The real file system of the system the tests run on (POSIX or Win32): opens that exclude each other, and
// folder and file names outside ASCII, the same everywhere.

#include <gtest/gtest.h>

#include "store/table.h"
#include "store/utf8_path.h"
#include "store_test_util.h"

namespace {

using store::OpenMode;
using store::StoreError;
using store::Table;

StoreError::Kind SecondOpen(const std::filesystem::path& folder, OpenMode first, OpenMode second, std::string* text) {
  auto held = Table::Open(folder, "t.adt", first, "first");
  try {
    Table::Open(folder, "T.ADT", second, "second");
  } catch (const StoreError& e) {
    *text = e.what();
    return e.kind();
  }
  return StoreError::Kind::kUsage;  // stands for "opened"
}

TEST(StoreSystemFileSystem, OpensExcludeEachOtherAsTheirModesSay) {
  testing_store::TempFolder dir;
  const std::filesystem::path folder = dir.path() / store::PathFromUtf8("Données данные ✓");
  std::filesystem::create_directory(folder);
  Table::Create(folder / "T.ADT", std::vector<store::ColumnSpec>{{"Name", store::AdtType::kCharacter, 10}});
  const std::string table = "'" + store::Utf8(folder / "T.ADT") + "'";
  struct Case {
    OpenMode first, second;
    bool refused;
    std::string words;
  };
  const Case cases[] = {
      {OpenMode::kShared, OpenMode::kShared, false, ""},
      {OpenMode::kShared, OpenMode::kExclusive, true, " is in use by another program and cannot be opened exclusively"},
      {OpenMode::kExclusive, OpenMode::kShared, true, " is in use by another program and cannot be opened for reading"},
      {OpenMode::kExclusive, OpenMode::kExclusive, true,
       " is in use by another program and cannot be opened exclusively"},
  };
  for (const Case& c : cases) {
    std::string text;
    const StoreError::Kind kind = SecondOpen(folder, c.first, c.second, &text);
    if (c.refused) {
      EXPECT_EQ(kind, StoreError::Kind::kInUse);
      EXPECT_EQ(text, "second: " + table + c.words);
    } else {
      EXPECT_EQ(kind, StoreError::Kind::kUsage) << text;
    }
  }
  // Closed, the table opens exclusively again, and a name that is not there is missing whatever the system.
  EXPECT_NO_THROW(Table::Open(folder, "T.ADT", OpenMode::kExclusive, "again"));
  try {
    Table::Open(folder, "Ø.ADT", OpenMode::kShared, "missing");
    ADD_FAILURE() << "opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::kNotFound);
    EXPECT_EQ(std::string(e.what()), "missing: the table 'Ø.ADT' does not exist in the folder '" + store::Utf8(folder) + "'");
  }
}

}  // namespace
