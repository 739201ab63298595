// The sample installations the end-to-end checks and the benchmark stand on: the same seed gives the same
// bytes, every table opens under its release's layout, and the awkward values the checks rely on are there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "folder_check.h"
#include "layouts/v6.h"
#include "tools/gensample.h"
#include "tools/layout_tables.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {

fs::path Scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("upgrade-sample-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  return p;
}

TEST(Sample, SameSeedSameBytesOtherSeedOtherBytes) {
  const fs::path a = Scratch("a"), b = Scratch("b"), c = Scratch("c");
  tools::GenerateSample(a, {tools::Release::k5x, 30, 11});
  tools::GenerateSample(b, {tools::Release::k5x, 30, 11});
  tools::GenerateSample(c, {tools::Release::k5x, 30, 12});
  EXPECT_TRUE(ReadFolder(a) == ReadFolder(b));
  EXPECT_FALSE(ReadFolder(a) == ReadFolder(c));
  for (const auto& p : {a, b, c}) fs::remove_all(p);
}

TEST(Sample, EveryReleaseHoldsWhatTheChecksNeed) {
  for (tools::Release release : {tools::Release::k4x, tools::Release::k5x, tools::Release::k31x,
                                 tools::Release::k30x, tools::Release::k252, tools::Release::k211}) {
    SCOPED_TRACE(std::string(tools::ReleaseName(release)));
    const fs::path dir = Scratch("release");
    const auto written = tools::GenerateSample(dir, {release, 40, 5});
    ASSERT_EQ(written.size(), tools::ReleaseTables(release).size());

    int nulls = 0, blanks = 0, full = 0;
    for (const layouts::TableLayout& table : tools::ReleaseTables(release)) {
      SCOPED_TRACE(std::string(table.file));
      const TableRows strict = ReadTable(dir, table.file, Reading::kStrict);
      ASSERT_EQ(strict.columns.size(), table.layout.size());
      EXPECT_GT(strict.rows.size(), 0u);
      for (const auto& row : strict.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
          const Value& v = row[c];
          if (v.kind == Value::kNull) ++nulls;
          if (v.kind == Value::kText && v.text.empty()) ++blanks;  // stored blanks read as the empty text
          if (v.kind == Value::kText && v.text.size() == strict.columns[c].length && v.text.size() > 1) ++full;
        }
      }
      const int logo = strict.Find("CoLogo");
      if (logo >= 0) {
        EXPECT_EQ(strict.rows[0][static_cast<std::size_t>(logo)].kind, Value::kBlob);
      }
    }
    EXPECT_GT(nulls, 0);
    EXPECT_GT(blanks, 0);
    EXPECT_GT(full, 0);
    fs::remove_all(dir);
  }
}

// Detail lines belong to existing bills, several to a bill; 3.1x placard texts may exceed the 20
// characters of their 6.xx column.
TEST(Sample, BillsAndTheirDetailLines) {
  const fs::path dir = Scratch("bills");
  tools::GenerateSample(dir, {tools::Release::k31x, 40, 9});
  const TableRows headers = ReadTable(dir, "BOLH.ADT", Reading::kLenient);
  const TableRows lines = ReadTable(dir, "BOLD.ADT", Reading::kLenient);
  ASSERT_EQ(headers.rows.size(), 40u);
  std::set<std::int64_t> bills;
  for (const auto& row : headers.rows) bills.insert(row[0].whole);
  std::set<std::int64_t> billed;
  for (const auto& row : lines.rows) {
    EXPECT_TRUE(bills.contains(row[0].whole)) << row[0].whole;
    billed.insert(row[0].whole);
  }
  EXPECT_EQ(billed, bills);
  EXPECT_GT(lines.rows.size(), 2 * headers.rows.size());

  const int placards = headers.Find("HPlacardsReg");
  const bool longPlacard = std::any_of(headers.rows.begin(), headers.rows.end(), [&](const auto& row) {
    return row[static_cast<std::size_t>(placards)].text.size() > 20;
  });
  EXPECT_TRUE(longPlacard);
  fs::remove_all(dir);
}

// The blank 6.xx folder every end-to-end case converts into: the seventeen files under their stored names,
// empty, with exactly the listed columns, types and text widths.
TEST(Sample, BlankV6Folder) {
  const fs::path dir = Scratch("v6");
  tools::MakeV6Folder(dir);
  const auto files = ReadFolder(dir);
  for (const layouts::TableLayout& table : layouts::v6::kTables) {
    SCOPED_TRACE(std::string(table.file));
    EXPECT_TRUE(files.Has(table.file));
    const TableRows rows = ReadTable(dir, table.file, Reading::kStrict);
    EXPECT_TRUE(rows.rows.empty());
    ASSERT_EQ(rows.columns.size(), table.layout.size());
    for (std::size_t c = 0; c < rows.columns.size(); ++c) {
      const layouts::Column& want = table.layout[c];
      EXPECT_EQ(rows.columns[c].name, want.name);
      EXPECT_EQ(rows.columns[c].type, tools::StoreType(want.type)) << want.name;
      if (want.type == layouts::FieldType::ftString) {
        EXPECT_EQ(rows.columns[c].length, want.size) << want.name;
      }
    }
  }
  EXPECT_THROW(tools::MakeV6Folder(dir), store::StoreError);  // never replaces a table
  fs::remove_all(dir);
}

}  // namespace
}  // namespace e2e
