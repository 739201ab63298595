// Connections and table components over small tables made with the store.

#include "shell/tables/ads.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/table.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using layouts::Column;
using layouts::FieldType;
using store::AdtType;
using store::ColumnSpec;

// Runs connections and table components against real files in a temporary folder. A test creates
// its files through the store, names the expected columns in a layout, and ties file, layout and
// side together in a component. An AdsTable then opens that component on a connection, and texts
// move in and out by column number. Between tests nothing is shared, because the folder and both
// connections belong to the fixture. Refusals are checked by catching the exception and comparing
// its text, in full or only for the leading component name.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    // The text is copied into the returned string before the exception object goes away. Something
    // not derived from std::exception is not caught here and reaches gtest.
    return e.what();
  }
  // This matches no expected message and no "FromS: " prefix, so an action that wrongly succeeds
  // fails its check.
  return "(no failure)";
}

// Both connections point at one folder, so a source file and a destination file can lie side by
// side under different names.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test programs running at the same time apart, as in
    // shell_ads_4711_NumbersFollowTheDisk.
    folder_ = fs::temp_directory_path() /
              ("shell_ads_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run with the same process id may have died before TearDown. Removing a folder
    // that does not exist is no error.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The path has to come before Connect: connecting without one is refused, and so is changing
    // it once connected.
    from_.SetConnectPath(folder_.string());
    to_.SetConnectPath(folder_.string());
    from_.Connect();
    to_.Connect();
  }
  // gtest calls this while from_ and to_ still exist, but after the test body has ended and its
  // local tables are gone.
  void TearDown() override { fs::remove_all(folder_); }

  void Create(const std::string& file, std::vector<ColumnSpec> columns) {
    store::Table::Create(folder_ / file, columns, store::FileSystem::System());
  }

  // Fills a table through the store, one record per row; "" leaves a column without a value.
  void Fill(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    // The open is exclusive, so the tests call Fill before any component opens the file, and the
    // handle is a local that ends with the function.
    auto table = store::Table::Open(folder_, file, store::OpenMode::kExclusive, "Fill", store::FileSystem::System());
    for (const auto& row : rows) {
      table->StartNew();
      // A row may be shorter than the table: {"", "a", "1"} reaches the first three columns and
      // leaves the rest without a value. A longer row would index past the table's columns.
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].empty()) continue;
        // The store counts columns from 0 while components count from 1, so row[1] is what
        // ReadText(2) gives back in a layout holding that column.
        const int col = static_cast<int>(i);
        // The type on disk picks the setter, so each text must parse as that type; std::stoll and
        // its kin throw on anything else.
        switch (table->columns()[i].type) {
          case AdtType::kCharacter:
          case AdtType::kCICharacter: table->SetText(col, row[i]); break;
          case AdtType::kInteger:
          case AdtType::kShortInt: table->SetInteger(col, std::stoll(row[i])); break;
          case AdtType::kDouble:
          case AdtType::kCurDouble:
          case AdtType::kMoney: table->SetDouble(col, std::stod(row[i])); break;
          // Dates are written as a day number in digits, which is why callers pass std::to_string
          // of a JulianDay.
          case AdtType::kDate: table->SetDate(col, std::stoi(row[i])); break;
          // Only "T" means true. Any other text that is not empty, such as "F", is stored as
          // false.
          case AdtType::kLogical: table->SetLogical(col, row[i] == "T"); break;
          case AdtType::kMemo:
          case AdtType::kBinary:
          case AdtType::kImage: table->SetBlob(col, row[i]); break;
          // Autoincrement and timestamp columns end up here, so a text given for them is dropped
          // without notice.
          default: break;
        }
      }
      table->Post();
    }
  }

  // Every record of a table as "a|b|c" lines, read through a component.
  static std::string Dump(AdsTable& table, int columns) {
    std::string out, value;
    // This moves the table's own position and leaves it at the end, so a caller that needs a
    // record afterwards must position again.
    for (table.First(); !table.Eof(); table.Next()) {
      for (int n = 1; n <= columns; ++n) {
        // Each number from 1 to columns must be held by the layout, or ReadText throws. A column
        // without a value adds nothing between its bars, so an empty record numbered 2 reads
        // "2||||||||" over nine columns.
        table.ReadText(n, value);
        out += (n > 1 ? "|" : "") + value;
      }
      out += '\n';
    }
    return out;
  }

  fs::path folder_;
  // Two connections rather than one let a test close one side and see that the other stays open.
  AdsConnection from_{"AdsConnectionFrom", store::FileSystem::System()};
  AdsConnection to_{"AdsConnectionTo", store::FileSystem::System()};
};

// --- connections ---

TEST(AdsConnectionTest, RefusalsAndStates) {
  AdsConnection c("AdsConnectionTo", store::FileSystem::System());
  EXPECT_EQ(FailureOf([&] { c.Connect(); }), "Must specify connection string before getting a server connection.");
  EXPECT_FALSE(c.IsConnected());

  c.SetConnectPath("/no/such/folder/anywhere");
  c.Connect();  // the folder is looked at only when a table opens
  EXPECT_TRUE(c.IsConnected());
  EXPECT_EQ(FailureOf([&] { c.SetConnectPath("/tmp"); }),
            "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE");
  // The refused change left the old path in place.
  EXPECT_EQ(c.ConnectPath(), "/no/such/folder/anywhere");

  c.Disconnect();
  EXPECT_FALSE(c.IsConnected());
  // Once disconnected, the path can be set again.
  c.SetConnectPath("/tmp");
  EXPECT_EQ(c.ConnectPath(), "/tmp");
}

TEST_F(AdsTest, MissingFolderFailsAtOpenWithTheComponentName) {
  static constexpr Column kLayout[] = {{1, "A", FieldType::ftString, 5}};
  const plans::TableComponent component{"FromT", plans::Side::kSource, "T.ADT", kLayout};
  AdsConnection c("AdsConnectionFrom", store::FileSystem::System());
  c.SetConnectPath((folder_ / "missing").string());
  c.Connect();
  AdsTable table(component, c);
  // rfind with position 0 looks at the start of the text only, so a result of 0 means "begins
  // with". The rest of the message is left open.
  EXPECT_EQ(FailureOf([&] { table.Open(); }).rfind("FromT: ", 0), 0u);
  EXPECT_FALSE(table.Active());
}

TEST_F(AdsTest, DisconnectClosesEveryTableOfTheConnection) {
  Create("S.ADT", {{"A", AdtType::kCharacter, 5}});
  Create("D.ADT", {{"A", AdtType::kCharacter, 5}});
  static constexpr Column kLayout[] = {{1, "A", FieldType::ftString, 5}};
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kLayout};
  // The file was created as D.ADT, so opening this component also shows that file names match
  // whatever their case.
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "d.adt", kLayout};
  AdsTable source(src, from_);
  AdsTable destination(dst, to_);
  source.Open();
  destination.Open();
  source.Open();  // opening an open table does nothing
  EXPECT_TRUE(source.Active());
  // The component's side decides how the file is opened: a source is shared, a destination
  // exclusive.
  EXPECT_FALSE(source.Exclusive());
  EXPECT_TRUE(destination.Exclusive());

  // Each connection closes its own tables, so the destination stays active until to_ disconnects
  // as well.
  from_.Disconnect();
  EXPECT_FALSE(source.Active());
  EXPECT_TRUE(destination.Active());
  to_.Disconnect();
  EXPECT_FALSE(destination.Active());
}

// --- binding ---

TEST_F(AdsTest, BindingFailuresNameTheFieldAndCloseTheTable) {
  Create("T.ADT", {{"Name", AdtType::kCharacter, 10},
                   {"Qty", AdtType::kInteger},
                   {"Stamp", AdtType::kTimeStamp},
                   {"Notes", AdtType::kMemo},
                   {"Pic", AdtType::kImage},
                   {"Amount", AdtType::kMoney},
                   {"Flag", AdtType::kLogical}});
  struct Row {
    const char* name;
    Column column;
    std::string message;
  };
  // Messages spell the field as the layout does, so 'qty' appears although the disk has 'Qty'. The
  // actual type is the one found on disk, shown under its field type name: kMoney as Currency,
  // kImage as Graphic.
  static const Row rows[] = {
      {"missing", {1, "Gone", FieldType::ftString, 5}, "ToT: Field 'Gone' not found"},
      {"text as whole", {1, "Name", FieldType::ftInteger}, "ToT: Type mismatch for field 'Name', expecting: Integer actual: String"},
      {"whole as text", {2, "qty", FieldType::ftString, 4}, "ToT: Type mismatch for field 'qty', expecting: String actual: Integer"},
      {"timestamp as date", {3, "Stamp", FieldType::ftDate}, "ToT: Type mismatch for field 'Stamp', expecting: Date actual: DateTime"},
      {"memo as text", {4, "Notes", FieldType::ftString, 10}, "ToT: Type mismatch for field 'Notes', expecting: String actual: Memo"},
      {"image as float", {5, "Pic", FieldType::ftFloat}, "ToT: Type mismatch for field 'Pic', expecting: Float actual: Graphic"},
      {"money as whole", {6, "Amount", FieldType::ftSmallint}, "ToT: Type mismatch for field 'Amount', expecting: SmallInt actual: Currency"},
      {"logical as whole", {7, "Flag", FieldType::ftAutoInc}, "ToT: Type mismatch for field 'Flag', expecting: AutoInc actual: Boolean"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The first column fits, since NAME finds Name whatever the case, so each expected failure is
    // owed to the second column.
    const Column layout[] = {{1, "NAME", FieldType::ftString, 10}, row.column};
    const plans::TableComponent component{"ToT", plans::Side::kDestination, "T.ADT", layout};
    AdsTable table(component, to_);
    EXPECT_EQ(FailureOf([&] { table.Open(); }), row.message);
    EXPECT_FALSE(table.Active());
    // The failed open released the file: it opens exclusively again.
    EXPECT_NO_THROW(store::Table::Open(folder_, "T.ADT", store::OpenMode::kExclusive, "again", store::FileSystem::System()));
  }
}

TEST_F(AdsTest, KindsMatchWhateverTheWidth) {
  Create("T.ADT", {{"S", AdtType::kCICharacter, 3},
                   {"I", AdtType::kShortInt},
                   {"N", AdtType::kAutoInc},
                   {"F", AdtType::kCurDouble},
                   {"M", AdtType::kMoney},
                   {"B", AdtType::kBinary},
                   {"G", AdtType::kImage}});
  // Widths differ on purpose, 40 in the layout against 3 on disk for "s". Short and autoincrement
  // columns both pass as ftInteger, and binary and image columns both pass as ftBlob.
  static constexpr Column kLayout[] = {{1, "s", FieldType::ftString, 40}, {2, "i", FieldType::ftInteger},
                                       {3, "n", FieldType::ftInteger},     {4, "f", FieldType::ftFloat},
                                       {5, "m", FieldType::ftCurrency},    {6, "b", FieldType::ftBlob, 1},
                                       {7, "g", FieldType::ftBlob, 1}};
  const plans::TableComponent component{"ToT", plans::Side::kDestination, "t.adt", kLayout};
  AdsTable table(component, to_);
  EXPECT_NO_THROW(table.Open());
}

// Numbers are disk positions: extra disk columns shift them, and a number that no layout column holds
// fails when it is used, not when the table opens.
TEST_F(AdsTest, NumbersFollowTheDisk) {
  Create("T.ADT", {{"A", AdtType::kCharacter, 10}, {"Extra", AdtType::kInteger}, {"B", AdtType::kInteger}});
  Fill("T.ADT", {{"abcdefghij", "5", "7"}});
  // The layout's own numbers run against the disk: "b" is 1 here but third on disk, "a" is 2 here
  // but first. Columns are found by name, and the calls below use the disk's numbers.
  static constexpr Column kLayout[] = {{1, "b", FieldType::ftInteger}, {2, "a", FieldType::ftString, 4}};
  const plans::TableComponent component{"FromT", plans::Side::kSource, "T.ADT", kLayout};
  AdsTable table(component, from_);
  table.Open();
  // A leftover text shows that ReadText replaces what the string held.
  std::string value = "stale";
  table.ReadText(1, value);
  EXPECT_EQ(value, "abcdefghij");  // read as stored: the layout's width only cuts what is assigned
  table.ReadText(3, value);
  EXPECT_EQ(value, "7");
  // Column 2 exists on disk as Extra but has no layout column, so the message leaves out the
  // column count that a number outside 1 to 3 gets.
  EXPECT_EQ(FailureOf([&] { table.ReadText(2, value); }), "FromT: Column 2 is not part of the table's layout");
  EXPECT_EQ(FailureOf([&] { table.ReadText(4, value); }),
            "FromT: Column 4 is not part of the table's layout (the table has 3 columns)");
  EXPECT_EQ(FailureOf([&] { table.AssignText(0, "x"); }),
            "FromT: Column 0 is not part of the table's layout (the table has 3 columns)");
  // No Append or Edit came before, and still it is the column number that is refused.
  EXPECT_EQ(FailureOf([&] { table.AssignLogical(2, true); }), "FromT: Column 2 is not part of the table's layout");
}

// --- values ---

constexpr Column kAllTypes[] = {
    {1, "Id", FieldType::ftAutoInc},     {2, "Name", FieldType::ftString, 6}, {3, "Qty", FieldType::ftInteger},
    {4, "Small", FieldType::ftSmallint}, {5, "Weight", FieldType::ftFloat},   {6, "Price", FieldType::ftCurrency},
    {7, "Day", FieldType::ftDate},       {8, "Flag", FieldType::ftBoolean},   {9, "Notes", FieldType::ftBlob, 1},
};

// Name's width is the one thing that varies: 6 equals the width in kAllTypes, 20 is wider than it.
std::vector<ColumnSpec> AllTypesOnDisk(std::uint16_t nameWidth) {
  return {{"Id", AdtType::kAutoInc},  {"Name", AdtType::kCharacter, nameWidth}, {"Qty", AdtType::kInteger},
          {"Small", AdtType::kShortInt}, {"Weight", AdtType::kDouble},         {"Price", AdtType::kCurDouble},
          {"Day", AdtType::kDate},      {"Flag", AdtType::kLogical},           {"Notes", AdtType::kMemo}};
}

// A record copy through the text rules keeps every value, and no value stays no value.
TEST_F(AdsTest, RecordCopyKeepsValuesAndMissingValues) {
  Create("S.ADT", AllTypesOnDisk(6));
  Create("D.ADT", AllTypesOnDisk(6));
  const std::int32_t day = store::JulianDay(2024, 2, 29);
  // The whole numbers stop one above the lowest of their type, because the lowest itself marks "no
  // value" in the file. The second record has no value in any column that Fill could set.
  Fill("S.ADT", {{"", "Widget", "-2147483647", "-32767", "0.1", "12.5", std::to_string(day), "T", "line 1\r\nline 2"},
                 {"", "", "", "", "", "", "", "", ""},
                 {"", "x", "2147483647", "32767", "1e-300", "-3.25", std::to_string(store::JulianDay(1, 1, 1)), "F", ""}});
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kAllTypes};
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "D.ADT", kAllTypes};
  AdsTable source(src, from_);
  AdsTable destination(dst, to_);
  source.Open();
  destination.Open();
  destination.Zap();
  std::string value;
  for (source.First(); !source.Eof(); source.Next()) {
    destination.Append();
    for (int n = 1; n <= 9; ++n) {
      // One string serves all columns, so a missing value must empty it. Otherwise the second
      // record would be given texts from the first.
      source.ReadText(n, value);
      destination.AssignText(n, value);
    }
    destination.Post();
  }
  // Both tables numbered their records themselves.
  const std::string expected =
      "1|Widget|-2147483647|-32767|0.1|12.5|2024-02-29|True|line 1\r\nline 2\n"
      "2||||||||\n"
      "3|x|2147483647|32767|1E-300|-3.25|0001-01-01|False|\n";
  // The texts differ from what Fill was given: 1e-300 reads as 1E-300, T as True, and the day
  // number as 2024-02-29. The destination has to parse these same forms back.
  EXPECT_EQ(Dump(source, 9), expected);
  EXPECT_EQ(Dump(destination, 9), expected);
  EXPECT_EQ(destination.RecordCount(), 3u);
}

TEST_F(AdsTest, AssignedTextsFollowTheDestinationLayout) {
  // The disk is wider than the layout for Name: texts are cut to the layout's 6 characters.
  Create("D.ADT", AllTypesOnDisk(20));
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "D.ADT", kAllTypes};
  AdsTable table(dst, to_);
  table.Open();
  table.Append();
  table.AssignText(1, "99");  // autoincrement: checked, then left to the store
  table.AssignText(2, "abcdefghij");
  // An empty text leaves Qty without a value, which is the gap between "abcdef" and "12" in the
  // dump.
  table.AssignText(3, "");
  table.AssignText(4, "12");
  table.AssignText(5, "7");  // a whole number into a floating column
  table.AssignLogical(8, true);
  table.Post();
  // Edit works on the record just posted, with no positioning in between, and the fields not
  // assigned again keep their values.
  table.Edit();
  table.AssignText(6, "2.5");
  // A lower-case "f" is enough for False, and it replaces the true assigned before the first Post.
  table.AssignText(8, "f");
  // Blanks in a memo are a value and come back as three blanks, whereas a character column holding
  // only blanks has no value.
  table.AssignText(9, "   ");
  table.Post();
  EXPECT_EQ(Dump(table, 9), "1|abcdef||12|7|2.5||False|   \n");

  table.Append();
  EXPECT_EQ(FailureOf([&] { table.AssignText(4, "40000"); }),
            "40000 is not a valid value for field 'Small'. The allowed range is -32768 to 32767");
  // The text for an autoincrement column must be a whole number even though it is not what gets
  // stored.
  EXPECT_EQ(FailureOf([&] { table.AssignText(1, "x"); }), "'x' is not a valid integer value for field 'Id'");
  // February 2024 has 29 days, so the text has the right form but names no day.
  EXPECT_EQ(FailureOf([&] { table.AssignText(7, "2024-02-30"); }), "'2024-02-30' is not a valid date");
  // A logical value goes by the column's text rules as "True", which an integer column cannot
  // take.
  EXPECT_EQ(FailureOf([&] { table.AssignLogical(3, true); }), "'True' is not a valid integer value for field 'Qty'");
  // The lowest numbers of the types are the file's marks for "no value": the store refuses them rather
  // than let them turn into no value.
  EXPECT_EQ(FailureOf([&] { table.AssignText(3, "-2147483648"); }).rfind("ToD: ", 0), 0u);
  EXPECT_EQ(FailureOf([&] { table.AssignText(4, "-32768"); }).rfind("ToD: ", 0), 0u);
}

TEST_F(AdsTest, LayoutWiderThanDiskNeverWritesPastTheDisk) {
  Create("D.ADT", {{"Code", AdtType::kCharacter, 3}, {"Qty", AdtType::kShortInt}});
  static constexpr Column kLayout[] = {{1, "Code", FieldType::ftString, 10}, {2, "Qty", FieldType::ftInteger}};
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "D.ADT", kLayout};
  AdsTable table(dst, to_);
  table.Open();
  table.Append();
  table.AssignText(1, "   abc");  // cut to the disk's 3 characters: blanks only, so no value
  // The layout says ftInteger, but the column on disk is a short integer, and the narrower disk
  // range is the one that counts.
  EXPECT_EQ(FailureOf([&] { table.AssignText(2, "40000"); }),
            "40000 is not a valid value for field 'Qty'. The allowed range is -32768 to 32767");
  // The refused assignment did not end the record, which still takes a value and can be posted.
  table.AssignText(2, "-5");
  table.Post();
  table.Append();
  table.AssignText(1, "abcdef");
  table.Post();
  // The first record has no Code, and the second has "abcdef" cut to the 3 characters on disk and
  // no Qty.
  EXPECT_EQ(Dump(table, 2), "|-5\nabc|\n");
}

TEST_F(AdsTest, EmptySourceReadsAsEmptyTextsAndEditAppends) {
  Create("S.ADT", AllTypesOnDisk(6));
  Create("D.ADT", AllTypesOnDisk(6));
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kAllTypes};
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "D.ADT", kAllTypes};
  AdsTable source(src, from_);
  AdsTable destination(dst, to_);
  source.Open();
  destination.Open();
  // An empty table is at its end as soon as it opens, without a call to First.
  ASSERT_TRUE(source.Eof());
  destination.Edit();  // no record: a new one is started
  std::string value = "stale";
  // Reading with no current record yields empty texts instead of an exception, and these can be
  // assigned to all nine columns.
  for (int n = 1; n <= 9; ++n) {
    source.ReadText(n, value);
    EXPECT_EQ(value, "");
    destination.AssignText(n, value);
  }
  destination.AssignText(2, "6.00");
  destination.Post();
  EXPECT_EQ(Dump(destination, 9), "1|6.00|||||||\n");
  EXPECT_EQ(source.RecordCount(), 0u);
}

TEST_F(AdsTest, BulkCopyAppendsEveryRecord) {
  Create("S.ADT", AllTypesOnDisk(6));
  Create("D.ADT", AllTypesOnDisk(6));
  Fill("S.ADT", {{"", "a", "1"}, {"", "b", "2"}});
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kAllTypes};
  const plans::TableComponent dst{"ToD", plans::Side::kDestination, "D.ADT", kAllTypes};
  AdsTable source(src, from_);
  AdsTable destination(dst, to_);
  source.Open();
  destination.Open();
  destination.Zap();
  // The caller neither positions the source nor starts a record in the destination. Both tables
  // are already open.
  destination.BulkCopyFrom(source);
  EXPECT_EQ(Dump(destination, 3), "1|a|1\n2|b|2\n");
  EXPECT_EQ(destination.RecordCount(), 2u);
}

TEST_F(AdsTest, SourceTablesAreNeverWritten) {
  Create("S.ADT", AllTypesOnDisk(6));
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kAllTypes};
  AdsTable source(src, from_);
  source.Open();
  EXPECT_EQ(FailureOf([&] { source.Zap(); }).rfind("FromS: ", 0), 0u);
  EXPECT_EQ(FailureOf([&] { source.Edit(); }).rfind("FromS: ", 0), 0u);
  // A record may be built (--verify sets it beside a stored one), never stored.
  source.Append();
  // Append succeeded on the source, so the refusal comes only when the record would be stored.
  EXPECT_EQ(FailureOf([&] { source.Post(); }).rfind("FromS: ", 0), 0u);
}

TEST_F(AdsTest, ClosedTableRefusesWork) {
  Create("S.ADT", AllTypesOnDisk(6));
  const plans::TableComponent src{"FromS", plans::Side::kSource, "S.ADT", kAllTypes};
  AdsTable source(src, from_);
  std::string value;
  EXPECT_EQ(FailureOf([&] { source.ReadText(1, value); }), "FromS: The table is not open");
  EXPECT_EQ(FailureOf([&] { source.First(); }), "FromS: The table is not open");
  // Unlike First and ReadText, Eof does not throw on a closed table, so a loop that runs until Eof
  // simply ends.
  EXPECT_TRUE(source.Eof());
}

}  // namespace
}  // namespace shell
