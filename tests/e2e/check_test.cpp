// The dry run over damaged old installations: every problem is listed at once, the counts add up to the
// final line, and neither folder changes by a single byte. A clean folder is ready, and the run that
// follows it completes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "folder_check.h"
#include "recording_view.h"
#include "layouts/v5.h"
#include "layouts/v6.h"
#include "plans/plans.h"
#include "shell/check/check.h"
#include "shell/console/check_print.h"
#include "shell/run/conversion.h"
#include "store/forwarding_file_system.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/layout_tables.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {

std::string Printed(const shell::CheckReport& report) {
  std::FILE* out = std::tmpfile();
  shell::PrintCheckReport(report, out);
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

const std::int32_t kBadDay = store::JulianDay(10000, 1, 1);  // past 9999-12-31: no date text reads it back

// Replaces an old table by one holding `records` records with nothing but a date in HDate; the records
// numbered in `bad` (from 1) carry a day the date text rules refuse.
void BillHeaders(const fs::path& dir, std::string_view file, int records, std::vector<int> bad) {
  MakeEmpty(dir, file, layouts::v5::kBOLH);
  auto table = store::Table::Open(dir, file, store::OpenMode::kExclusive, "test", store::FileSystem::System());
  const int date = table->FindColumn("HDate");
  for (int r = 1; r <= records; ++r) {
    table->StartNew();
    table->SetInteger(table->FindColumn("HBOLNO"), r);
    table->SetDate(date, std::ranges::count(bad, r) ? kBadDay : store::JulianDay(2001, 2, 3));
    table->Post();
  }
  table->Flush();
}

// A 6.xx table whose every text column keeps only three characters.
void NarrowTexts(const fs::path& dir, std::string_view file, layouts::Layout layout) {
  fs::remove(dir / std::string(file));
  std::vector<store::ColumnSpec> specs = tools::ColumnSpecs(layout);
  for (store::ColumnSpec& c : specs) {
    if (c.type == store::AdtType::kCharacter) c.length = 3;
  }
  store::Table::Create(dir / std::string(file), specs, store::FileSystem::System());
}

// The placard table with its first column renamed and its second of another kind.
void PlacardsOfAnotherLayout(const fs::path& dir) {
  fs::remove(dir / "plac.adt");
  std::vector<store::ColumnSpec> specs = tools::ColumnSpecs(layouts::v6::kPlac);
  specs[0].name = "Placard";
  specs[1].type = store::AdtType::kInteger;
  specs[1].length = 0;
  store::Table::Create(dir / "plac.adt", specs, store::FileSystem::System());
}

struct Damage {
  std::string name;
  std::function<void(const fs::path& old, const fs::path& fresh)> apply;
  std::uint64_t problems;
  std::vector<std::string> lines;  // each must appear in the printed report
};

void BadDates(const fs::path& old, const fs::path&) {
  BillHeaders(old, "BOLH.ADT", 6, {2, 5});
  BillHeaders(old, "prgh.adt", 2, {1});
}
void MissingTable(const fs::path& old, const fs::path&) { fs::remove(old / "clas.ADT"); }
void LayoutMismatch(const fs::path&, const fs::path& fresh) { PlacardsOfAnotherLayout(fresh); }
void TextTooLong(const fs::path&, const fs::path& fresh) { NarrowTexts(fresh, "desc.ADT", layouts::v6::kDesc); }
// The control record's logo points past the end of a shortened memo file.
void DamagedMemo(const fs::path& old, const fs::path&) { fs::resize_file(old / "ctrl.ADM", 1024); }

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages{
      {"bad values in two tables", BadDates, 3,
       {"BOLH.ADT -> BOLH.ADT, source column 8 'HDate' -> destination column 8 'HDate': 2 values",
        "      record 2 (HBOLNO 2): '10000-01-01': '10000-01-01' is not a valid date",
        "      record 5 (HBOLNO 5): '10000-01-01': '10000-01-01' is not a valid date",
        "prgh.adt -> prgh.adt, source column 8 'HDate' -> destination column 8 'HDate': 1 value",
        "3 problems would stop the run"}},
      {"a missing table", MissingTable, 1,
       {"  clas.ADT (old folder): missing\n", "1 problem would stop the run"}},
      {"a layout mismatch", LayoutMismatch, 2,
       {"  plac.adt (6.xx folder): does not match its layout\n", "      Field 'pPlacard' not found\n",
        "      Type mismatch for field 'pPlacardUM', expecting: String actual: Integer\n",
        "2 problems would stop the run"}},
      {"a text too long", TextTooLong, 0,
       {"Texts that would be cut to fit their column:\n",
        "desc.ADT -> desc.ADT, source column 1 'DDesc' -> destination column 1 'DDesc' (keeps 3 characters): ",
        "ready to convert"}},
      {"a damaged memo file", DamagedMemo, 1, {"step ctrl.ADT -> ctrl.ADT, source record 1: ctrl.ADT (old folder): "}},
      {"all at once",
       [](const fs::path& old, const fs::path& fresh) {
         BadDates(old, fresh);
         MissingTable(old, fresh);
         LayoutMismatch(old, fresh);
         TextTooLong(old, fresh);
       },
       6, {"clas.ADT (old folder): missing", "      Field 'pPlacard' not found", "'10000-01-01' is not a valid date",
           "(keeps 3 characters)", "6 problems would stop the run"}},
  };
  return damages;
}

class CheckTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("upgrade-check-" + std::to_string(::getpid()));
  fs::path old = root / "old";
  fs::path fresh = root / "new";

  void SetUp() override {
    fs::remove_all(root);
    tools::GenerateSample(old, {tools::Release::k5x, 20, 7});
    tools::MakeV6Folder(fresh);
    FillWithOldRecords(fresh, 2);
  }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(CheckTest, ListsEveryProblemOfADamagedFolderAndChangesNothing) {
  const fs::path pristineOld = root / "pristine-old";
  const fs::path pristineNew = root / "pristine-new";
  fs::copy(old, pristineOld);
  fs::copy(fresh, pristineNew);
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.name);
    fs::remove_all(old);
    fs::remove_all(fresh);
    fs::copy(pristineOld, old);
    fs::copy(pristineNew, fresh);
    damage.apply(old, fresh);
    const auto oldBefore = ReadFolder(old);
    const auto newBefore = ReadFolder(fresh);

    const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
    const std::string text = Printed(report);
    EXPECT_EQ(report.Problems(), damage.problems) << text;
    for (const std::string& line : damage.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_TRUE(ReadFolder(old) == oldBefore);
    EXPECT_TRUE(ReadFolder(fresh) == newBefore) << "the check changed the destination folder";

    // The run agrees: it stops exactly when the check counted a problem.
    testkit::RecordingView view(old.string(), fresh.string());
    const shell::RunOutcome outcome = shell::Conversion(plans::Plan5x(), view, store::FileSystem::System()).Convert();
    EXPECT_EQ(outcome == shell::RunOutcome::kCompleted, damage.problems == 0);
  }
}

TEST_F(CheckTest, ACleanFolderIsReadyAndTheRunThatFollowsCompletes) {
  fs::path index = fresh / "BOLH.adi";
  std::ofstream(index).put('\n');
  const auto before = ReadFolder(fresh);
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
  const std::string text = Printed(report);
  EXPECT_TRUE(report.Ready()) << text;
  EXPECT_TRUE(report.refused.empty() && report.tables.empty() && report.stops.empty());
  EXPECT_EQ(report.indexFiles, std::vector<std::string>{index.string()});
  EXPECT_TRUE(text.ends_with("ready to convert\n")) << text;
  ASSERT_TRUE(report.space.needed.has_value());
  EXPECT_GT(*report.space.needed, 0u);
  EXPECT_TRUE(ReadFolder(fresh) == before);

  testkit::RecordingView view(old.string(), fresh.string());
  EXPECT_EQ(shell::Conversion(plans::Plan5x(), view, store::FileSystem::System()).Convert(), shell::RunOutcome::kCompleted);
  EXPECT_TRUE(view.errors.empty());
}

// The run moves text bytes where it can; the check asks the text rules. Both must count the same cuts.
TEST_F(CheckTest, CountsTheTextsTheRunCuts) {
  fs::remove_all(old);
  tools::GenerateSample(old, {tools::Release::k31x, 60, 11});
  const shell::CheckReport report = shell::CheckFolders(plans::Plan31x(), old.string(), fresh.string(), store::FileSystem::System());
  std::map<std::string, std::uint64_t> counted;
  for (const shell::ValueGroup& g : report.cut) counted[g.step] += g.count;
  ASSERT_FALSE(counted.empty());
  std::vector<std::string> expected;
  for (const auto& [step, count] : counted) expected.push_back(step + ": " + std::to_string(count));
  testkit::RecordingView view(old.string(), fresh.string());
  EXPECT_EQ(shell::Conversion(plans::Plan31x(), view, store::FileSystem::System()).Convert(), shell::RunOutcome::kCompleted);
  std::vector<std::string> cut = view.cuts;
  std::sort(cut.begin(), cut.end());
  EXPECT_EQ(cut, expected);
}

// A 6.xx folder whose tables may be written but that takes no new folder (no permission for it): the run
// cannot make its copy, so the check does not call the folders ready, and the run says why it stops.
class NoNewFolder : public store::ForwardingFileSystem {
 public:
  NoNewFolder() : ForwardingFileSystem(store::FileSystem::System()) {}
  bool CreateFolder(const fs::path& folder) override {
    throw store::StoreError(store::StoreError::Kind::kIO,
                            "cannot create the folder '" + folder.string() + "': Permission denied");
  }
  std::optional<std::string> WhyNoNewEntries(const fs::path& folder) override {
    return "cannot create files in the folder '" + folder.string() + "': Permission denied";
  }
};

TEST_F(CheckTest, AFolderThatTakesNoCopyIsNotReady) {
  const auto before = ReadFolder(fresh);
  NoNewFolder files;
  const shell::CheckReport report =
      shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), files);
  const std::string text = Printed(report);
  EXPECT_EQ(report.Problems(), 1u) << text;
  EXPECT_NE(text.find("the copy of the 6.xx files cannot be made in " + fresh.string() + ": cannot create files in the folder"),
            std::string::npos) << text;

  testkit::RecordingView view(old.string(), fresh.string());
  EXPECT_EQ(shell::Conversion(plans::Plan5x(), view, files).Convert(), shell::RunOutcome::kOpeningFailed);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(view.errors[0].starts_with("The copy of the 6.xx files could not be made in " + fresh.string() + ": "))
      << view.errors[0];
  EXPECT_TRUE(ReadFolder(fresh) == before);
}

TEST_F(CheckTest, ATableHeldByAnotherProgramIsNamed) {
  const auto other = store::Table::Open(fresh, "desc.ADT", store::OpenMode::kExclusive, "Other", store::FileSystem::System());
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
  ASSERT_EQ(report.tables.size(), 1u) << Printed(report);
  EXPECT_EQ(report.tables[0].component, "ToDesc");
  EXPECT_EQ(report.tables[0].what, "held by another program");
  EXPECT_EQ(report.Problems(), 1u);
}

// A second run holding every 6.xx table: one line for the folder, not seventeen.
TEST_F(CheckTest, EveryTableHeldIsOneLine) {
  std::vector<std::unique_ptr<store::Table>> held;
  std::vector<std::string> files;
  for (const plans::Step& step : plans::Plan5x().steps) {
    const std::string file(step.destination->file);
    if (std::find(files.begin(), files.end(), file) != files.end()) continue;
    files.push_back(file);
    held.push_back(store::Table::Open(fresh, file, store::OpenMode::kExclusive, "Other", store::FileSystem::System()));
  }
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
  EXPECT_TRUE(report.tables.empty()) << Printed(report);
  const auto line = std::find_if(report.stops.begin(), report.stops.end(), [](const std::string& stop) {
    return stop.starts_with("every one of the 17 tables of the 6.xx folder ");
  });
  ASSERT_NE(line, report.stops.end()) << Printed(report);
  EXPECT_NE(line->find(": held by another program ("), std::string::npos) << *line;
  EXPECT_EQ(report.Problems(), report.stops.size()) << Printed(report);
}

// An index file another program holds cannot be copied before the run's first change: named as held, not
// as a room that could not be worked out.
TEST_F(CheckTest, AnIndexFileHeldByAnotherProgramIsNamedAsHeld) {
  const fs::path index = fresh / "BOLD.ADI";
  std::ofstream(index).put('\n');
  auto held = store::FileSystem::System().Open(index, store::OpenMode::kExclusive);
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
  held.reset();
  ASSERT_EQ(report.stops.size(), 1u) << Printed(report);
  EXPECT_NE(report.stops[0].find("is in use by another program"), std::string::npos) << report.stops[0];
  EXPECT_TRUE(report.stops[0].ends_with(": the run copies it before its first change; close the program that holds it"))
      << report.stops[0];
}

TEST_F(CheckTest, TheSameFolderTwiceIsOneTableNotATableInUse) {
  const shell::CheckReport same = shell::CheckFolders(plans::Plan5x(), fresh.string(), fresh.string(), store::FileSystem::System());
  // The 6.xx folder lacks no table of the 5.xx names, but every step reads and writes one file.
  bool found = false;
  for (const std::string& stop : same.stops) found = found || stop.find("are one file") != std::string::npos;
  EXPECT_TRUE(found) << Printed(same);
}

// A cause that every table would meet is one line in the check and the one line under the run's message,
// never a line per table.
TEST_F(CheckTest, AFolderProblemIsOneLineInTheCheckAndUnderTheRunsMessage) {
  const fs::path empty = root / "empty";
  fs::create_directories(empty);
  const fs::path old31 = root / "old31";
  tools::GenerateSample(old31, {tools::Release::k31x, 5, 3});
  struct Case {
    const char* name;
    fs::path from, to;
    std::string line;
  };
  const Case cases[] = {
      {"no such old folder", root / "nowhere", fresh, "old folder " + (root / "nowhere").string() + ": no such folder"},
      {"a file for the old folder", old / "BOLH.ADT", fresh,
       "old folder " + (old / "BOLH.ADT").string() + " is a file, not a folder: give the folder that holds it, " + old.string()},
      {"a file for the 6.xx folder", old, fresh / "BOLH.ADT",
       "6.xx folder " + (fresh / "BOLH.ADT").string() + " is a file, not a folder: give the folder that holds it, " +
           fresh.string()},
      {"an old folder without tables", empty, fresh,
       "the old folder " + empty.string() + " holds none of the tables of release 5.xx (BOLH.ADT and the others): "
                                            "is it the folder of the old installation's data?"},
      {"a 6.xx folder without tables", old, empty,
       "the 6.xx folder " + empty.string() + " holds none of the 6.xx tables (BOLH.ADT and the others): "
                                             "is 6.xx installed here?"},
      {"an old folder of another release", old31, fresh, "the old folder looks like 3.1x: use upgrade31x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const shell::CheckReport report =
        shell::CheckFolders(plans::Plan5x(), c.from.string(), c.to.string(), store::FileSystem::System());
    EXPECT_EQ(report.stops, std::vector<std::string>{c.line}) << Printed(report);
    EXPECT_TRUE(report.tables.empty()) << Printed(report);
    EXPECT_EQ(report.Problems(), 1u);

    testkit::RecordingView view(c.from.string(), c.to.string());
    EXPECT_EQ(shell::Conversion(plans::Plan5x(), view, store::FileSystem::System()).Convert(),
              shell::RunOutcome::kOpenCheckFailed);
    EXPECT_EQ(view.details, (std::vector<std::string>{c.line, "nothing was changed"}));
  }
}

// The first table held by another program (a second run at the same time): the run's fixed message, and
// under it the file, why, and that nothing was changed.
TEST_F(CheckTest, AHeldFirstTableIsNamedUnderTheOpenCheckMessage) {
  const auto other = store::Table::Open(fresh, "BOLH.ADT", store::OpenMode::kShared, "Other", store::FileSystem::System());
  testkit::RecordingView view(old.string(), fresh.string());
  EXPECT_EQ(shell::Conversion(plans::Plan5x(), view, store::FileSystem::System()).Convert(),
            shell::RunOutcome::kOpenCheckFailed);
  EXPECT_EQ(view.errors, std::vector<std::string>{"Files do not exist in this folder.  Try again."});
  ASSERT_EQ(view.details.size(), 2u);
  EXPECT_TRUE(view.details[0].starts_with("BOLH.ADT (6.xx folder): held by another program (")) << view.details[0];
  EXPECT_EQ(view.details[1], "nothing was changed");
}

TEST_F(CheckTest, WithoutADestinationFolderNothingIsOpened) {
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), "", store::FileSystem::System());
  ASSERT_EQ(report.stops.size(), 1u);
  EXPECT_EQ(report.stops[0],
            "6.xx folder: Must specify connection string before getting a server connection.");
  EXPECT_TRUE(report.tables.empty());
}

}  // namespace
}  // namespace e2e
