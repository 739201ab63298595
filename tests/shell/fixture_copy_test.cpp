// Tables the legacy engine wrote, copied record by record through the text rules into tables of the same
// columns: every value must come out as the same text it went in as.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/tables/ads.h"
#include "store/table.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using layouts::FieldType;
using store::AdtType;

// The layout type a disk column travels as; Time and TimeStamp columns have none and stay out of the layout.
std::optional<FieldType> LayoutType(AdtType type) {
  // Several disk types share one layout type, so the mapping cannot be reversed. That is why the
  // copy below is created from the disk column types and not from the layout.
  switch (type) {
    case AdtType::kCharacter:
    case AdtType::kCICharacter: return FieldType::ftString;
    case AdtType::kInteger: return FieldType::ftInteger;
    case AdtType::kShortInt: return FieldType::ftSmallint;
    case AdtType::kAutoInc: return FieldType::ftAutoInc;
    case AdtType::kDouble: return FieldType::ftFloat;
    case AdtType::kCurDouble:
    case AdtType::kMoney: return FieldType::ftCurrency;
    case AdtType::kDate: return FieldType::ftDate;
    case AdtType::kLogical: return FieldType::ftBoolean;
    case AdtType::kMemo:
    case AdtType::kBinary:
    case AdtType::kImage: return FieldType::ftBlob;
    default: return std::nullopt;
  }
}

// Lists the fixture tables in a fixed order.
std::vector<fs::path> FixtureTables() {
  std::vector<fs::path> tables;
  for (const auto& entry : fs::directory_iterator(UPGRADE_FIXTURES_DIR)) {
    std::string ext = entry.path().extension().string();
    // Lower-cases the extension so that .ADT and .adt are both found where file names are
    // case-sensitive. The cast to unsigned char is needed because tolower is undefined for
    // negative char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".adt") tables.push_back(entry.path());
  }
  // A directory iterator promises no order, so sorting keeps the order of runs and messages the
  // same everywhere.
  std::sort(tables.begin(), tables.end());
  return tables;
}

TEST(FixtureCopy, EveryValueSurvivesTheTextRules) {
  // The process id keeps test runs going on at the same time apart. Ids are used again, so a
  // folder left by an earlier run is removed first.
  const fs::path work = fs::temp_directory_path() / ("shell_fixture_copy_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  AdsConnection from("AdsConnectionFrom", store::FileSystem::System());
  AdsConnection to("AdsConnectionTo", store::FileSystem::System());
  from.SetConnectPath(UPGRADE_FIXTURES_DIR);
  to.SetConnectPath(work.string());
  from.Connect();
  to.Connect();

  const std::vector<fs::path> tables = FixtureTables();
  // With no fixtures the loop would not run and the final check would read 0 >= 0, so the test
  // would pass without having tested anything.
  ASSERT_FALSE(tables.empty());
  std::size_t copiedTables = 0;
  std::size_t copiedValues = 0;
  for (const fs::path& path : tables) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    std::unique_ptr<store::Table> probe;
    try {
      // This first opening only serves to learn the columns, from which both the new table and the
      // layout are built.
      probe = store::Table::Open(path.parent_path(), file, store::OpenMode::kShared, "probe", store::FileSystem::System());
    } catch (const store::StoreError&) {
      continue;  // tables the store declines are the store's tests' business
    }
    // Adding to the end of a deque leaves references to its earlier elements valid, which a vector
    // does not once it reallocates. The layout entries are built from these elements while the
    // list is still growing.
    std::deque<std::string> names;
    std::vector<layouts::Column> layout;
    std::vector<store::ColumnSpec> specs;
    std::vector<int> numbers;
    for (const store::ColumnInfo& c : probe->columns()) {
      // Every column goes into the new table, including those without a layout type, so that
      // column positions agree in both tables.
      specs.push_back({c.name, c.type, c.length, c.decimals});
      const auto type = LayoutType(c.type);
      if (!type) continue;
      names.push_back(c.name);
      // The number is the column's position in the whole table, counted from 1. If the second of
      // three columns is a TimeStamp, the numbers are 1 and 3.
      numbers.push_back(static_cast<int>(specs.size()));
      layout.push_back({numbers.back(), names.back(), *type, *type == FieldType::ftString ? c.length : 1});
    }
    // Lets go of the table before the source opens the same file through its connection.
    probe.reset();
    store::Table::Create(work / file, specs, store::FileSystem::System());

    const plans::TableComponent src{"FromFixture", plans::Side::kSource, file, layout};
    const plans::TableComponent dst{"ToCopy", plans::Side::kDestination, file, layout};
    AdsTable source(src, from);
    AdsTable destination(dst, to);
    source.Open();
    destination.Open();
    std::vector<std::string> texts;
    std::string value;
    // The texts go into one flat list, record after record: with 3 columns, the second column of
    // the third record is at index 2 * 3 + 1 = 7.
    for (source.First(); !source.Eof(); source.Next()) {
      destination.Append();
      for (int n : numbers) {
        source.ReadText(n, value);
        texts.push_back(value);
        destination.AssignText(n, value);
      }
      destination.Post();
    }
    // Autoincrement columns are numbered anew, so only the other columns are compared.
    std::size_t i = 0;
    int mismatches = 0;
    for (destination.First(); !destination.Eof(); destination.Next()) {
      // i advances in the loop header together with k, so it also moves past the autoincrement
      // columns that are not compared. Without that, every later value would be held against the
      // wrong text. The walk relies on the records coming back in the order they were appended.
      for (std::size_t k = 0; k < numbers.size(); ++k, ++i) {
        destination.ReadText(numbers[k], value);
        // The counter comes last in the condition, so it rises only on a real mismatch. At most
        // three are reported for each table.
        if (layout[k].type != FieldType::ftAutoInc && value != texts[i] && ++mismatches <= 3) {
          ADD_FAILURE() << layout[k].name << ": '" << texts[i] << "' came back as '" << value << "'";
        }
      }
    }
    // Fails when the copy holds fewer records than were written, which the comparison above would
    // not notice.
    EXPECT_EQ(i, texts.size());
    ++copiedTables;
    copiedValues += texts.size();
    EXPECT_EQ(destination.RecordCount(), source.RecordCount());
  }
  fs::remove_all(work);
  std::printf("%zu of %zu tables copied, %zu values\n", copiedTables, tables.size(), copiedValues);
  // Declined tables are skipped silently, so this limits how many may be: of 7 tables at least 4
  // must be copied, as 3 * 2 is below 7.
  EXPECT_GE(copiedTables * 2, tables.size());
}

}  // namespace
}  // namespace shell
