// What the run and the check must both know before the first change, tested without root: the room at the
// run's worst moment (an in-memory file system measures the real peak), the system's limits on files, index
// files that cannot be moved aside, the release rule on a folder that shares no table with a release, and
// a constant cut to fit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "store/testing/mem_fs.h"
#include "plans/plan.h"
#include "plans/plans.h"
#include "recording_view.h"
#include "shell/check/check.h"
#include "shell/run/conversion.h"
#include "shell/run/release_rule.h"
#include "store/folder_lookup.h"
#include "store/table.h"
#include "table_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace plans;
using layouts::Column;
using enum layouts::FieldType;
using Rows = std::vector<std::string>;

constexpr Column kRow[] = {{1, "Id", ftInteger}, {2, "Text", ftString, 200}};
constexpr Column kLogoRow[] = {{1, "Id", ftInteger}, {2, "Logo", ftBlob, 10}};
constexpr AssignRun kRowRuns[] = {Src(1, 2, 1)};
constexpr AssignRun kCutRuns[] = {Src(1, 1, 1), Text(2, 2, std::string_view("a constant longer than the column"))};
constexpr Column kShort[] = {{1, "Id", ftInteger}, {2, "Text", ftString, 5}};

const TableComponent kFromA{"FromA", Side::kSource, "A.ADT", kRow};
const TableComponent kToA{"ToA", Side::kDestination, "A.ADT", kRow};
const TableComponent kFromB{"FromB", Side::kSource, "B.ADT", kRow};
const TableComponent kToB{"ToB", Side::kDestination, "B.ADT", kRow};
const TableComponent kFromC{"FromC", Side::kSource, "C.ADT", kRow};
const TableComponent kToC{"ToC", Side::kDestination, "C.ADT", kRow};
const TableComponent kFromLogo{"FromLogo", Side::kSource, "LOGO.ADT", kLogoRow};
const TableComponent kToLogo{"ToLogo", Side::kDestination, "LOGO.ADT", kLogoRow};
const TableComponent kToShort{"ToShort", Side::kDestination, "SHORT.ADT", kShort};

const Step kLargeLastStep[] = {
    {&kFromA, &kToA, StepKind::kRecordCopy, kRowRuns, "A", 30},
    {&kFromB, &kToB, StepKind::kBulkCopy, {}, "B", 60},
    {&kFromC, &kToC, StepKind::kRecordCopy, kRowRuns, "C", 90},
};
// A fills up; then B, which held many records, is emptied by a step whose source is empty: the run's
// files are largest after the first step, not at its end.
const Step kLateStepEmpties[] = {
    {&kFromA, &kToA, StepKind::kRecordCopy, kRowRuns, "A", 30},
    {&kFromB, &kToB, StepKind::kRecordCopy, kRowRuns, "B", 60},
};
const Step kSharedLogo[] = {{&kFromLogo, &kToLogo, StepKind::kBulkCopy, {}, "LOGO", 50}};
const Step kCutConstant[] = {{&kFromA, &kToShort, StepKind::kRecordCopy, kCutRuns, "SHORT", 50}};

Plan MakePlan(std::span<const Step> steps) {
  Plan plan{};
  plan.program = "upgradetest";
  plan.applicationTitle = "Test";
  plan.steps = steps;
  return plan;
}

Rows Records(int count) {
  Rows rows;
  for (int i = 1; i <= count; ++i) rows.push_back(std::to_string(i) + "|" + std::string(150, 'x'));
  return rows;
}

// The whole disk in memory, where the peak of the files' bytes can be seen. Only the folders themselves
// are real (the copy's folder is made on the disk); the free space is unknown, so the run goes ahead.
class MeasuredFiles : public testing_store::MemFileSystem {
 public:
  std::optional<std::uint64_t> FreeSpace(const fs::path&) override { return std::nullopt; }
  std::uint64_t AllocationUnit(const fs::path&) override { return 1; }
};

class BeforeFirstChange : public testing::Test {
 public:
  BeforeFirstChange() {
    fs::remove_all(root_);
    for (const fs::path& f : {from_, to_, staging_}) fs::create_directories(f);
  }
  ~BeforeFirstChange() override { fs::remove_all(root_); }

  // A table made on the disk and then moved into memory.
  void Table(const fs::path& folder, std::string_view file, layouts::Layout layout, const Rows& rows) {
    runtest::CreateTable(staging_ / file, layout, rows);
    Load(folder);
  }
  // Every file of the staging folder into `folder` of `into` (by default the test's file system).
  void Load(const fs::path& folder, testing_store::MemFileSystem* into = nullptr) {
    if (into == nullptr) into = &files_;
    for (const auto& entry : fs::directory_iterator(staging_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::vector<std::byte> raw(bytes.size());
      std::transform(bytes.begin(), bytes.end(), raw.begin(), [](char c) { return std::byte(c); });
      into->Put(folder / entry.path().filename(), std::move(raw));
    }
    fs::remove_all(staging_);
    fs::create_directories(staging_);
  }

  struct Outcome {
    shell::CheckReport check;
    shell::RunOutcome run;
    std::uint64_t grew = 0;  // the most the files grew at any moment of the run
  };
  Outcome CheckAndRun(const Plan& plan) {
    Outcome o;
    o.check = shell::CheckFolders(plan, from_.string(), to_.string(), files_);
    const std::uint64_t before = files_.TotalBytes();
    files_.peakBytes = before;
    view_.pathFrom = from_.string();
    view_.pathTo = to_.string();
    {
      shell::Conversion conversion(plan, view_, files_);
      o.run = conversion.Convert();
    }
    o.grew = files_.peakBytes - before;
    return o;
  }

  fs::path root_ = fs::temp_directory_path() / ("upgrade_first_change_" + std::to_string(::getpid()) + "_" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path from_ = root_ / "old", to_ = root_ / "new", staging_ = root_ / "staging";
  MeasuredFiles files_;
  runtest::RecordingView view_;
};

TEST_F(BeforeFirstChange, TheRoomCoversTheRunsWorstMoment) {
  struct Case {
    const char* name;
    std::span<const Step> steps;
    std::function<void(BeforeFirstChange&)> make;
  };
  const Case cases[] = {
      {"a large last step", kLargeLastStep,
       [](BeforeFirstChange& t) {
         t.Table(t.from_, "A.ADT", kRow, Records(2));
         t.Table(t.from_, "B.ADT", kRow, Records(2));
         t.Table(t.from_, "C.ADT", kRow, Records(400));
         for (const char* f : {"A.ADT", "B.ADT", "C.ADT"}) t.Table(t.to_, f, kRow, {});
       }},
      {"a 6.xx table a late step empties", kLateStepEmpties,
       [](BeforeFirstChange& t) {
         t.Table(t.from_, "A.ADT", kRow, Records(400));
         t.Table(t.from_, "B.ADT", kRow, {});
         t.Table(t.to_, "A.ADT", kRow, {});
         t.Table(t.to_, "B.ADT", kRow, Records(400));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    for (const fs::path& f : {from_, to_, staging_}) fs::create_directories(f);
    files_ = MeasuredFiles();
    c.make(*this);
    const Outcome o = CheckAndRun(MakePlan(c.steps));
    ASSERT_EQ(o.run, shell::RunOutcome::kCompleted);
    ASSERT_TRUE(o.check.space.needed.has_value());
    EXPECT_GE(*o.check.space.needed, o.grew);
    // Tight enough to mean something: the copy and a little rounding above what the run really took.
    EXPECT_LT(*o.check.space.needed, o.grew + o.grew / 2);
  }
}

// One logo that 40 records point at: copying the records writes it 40 times.
TEST_F(BeforeFirstChange, TheRoomCountsABlobSharedByManyRecordsForEachOfThem) {
  const std::string logo(20000, 'L');
  runtest::CreateTable(staging_ / "LOGO.ADT", kLogoRow, {"1|" + logo});
  {
    auto table = store::Table::Open(staging_, "LOGO.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    table->First();
    const std::vector<std::byte> first(table->RecordBytes().begin(), table->RecordBytes().end());
    const store::ColumnInfo& pointer = table->columns()[1];
    for (int id = 2; id <= 40; ++id) {
      table->StartNew();
      table->SetInteger(0, id);
      std::copy_n(first.begin() + pointer.offset, pointer.length, table->RecordBufferBytes().begin() + pointer.offset);
      table->Post();
    }
    table->Flush();
  }
  Load(from_);
  Table(to_, "LOGO.ADT", kLogoRow, {});
  const Outcome o = CheckAndRun(MakePlan(kSharedLogo));
  ASSERT_EQ(o.run, shell::RunOutcome::kCompleted);
  EXPECT_GE(o.grew, 40u * logo.size());
  ASSERT_TRUE(o.check.space.needed.has_value());
  EXPECT_GE(*o.check.space.needed, o.grew);
}

// A file size limit below the largest file the run writes, or fewer free inodes than the copy makes: the
// check is not ready and the run stops before anything changes. Just enough of either lets both go.
TEST_F(BeforeFirstChange, TheSystemsLimitsOnFilesStopBothBeforeAnyChange) {
  struct Case {
    const char* name;
    store::FileSystem::Limits limits;
    bool fits;
    const char* says;
  };
  const Case cases[] = {
      {"a file size limit below the largest file", {.fileBytes = 40000}, false, "file size limit"},
      {"a file size limit above it", {.fileBytes = 200000}, true, ""},
      // The copy's folder, the table, the note for its reader, the manifest and the file that replaces it.
      {"fewer free inodes than the copy makes", {.freeEntries = 4}, false, "free inodes"},
      {"as many as it makes", {.freeEntries = 5}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    for (const fs::path& f : {from_, to_, staging_}) fs::create_directories(f);
    files_ = MeasuredFiles();
    files_.limits = c.limits;
    Table(from_, "C.ADT", kRow, Records(400));  // about 62 kB as the run writes it
    Table(to_, "C.ADT", kRow, Records(3));
    const std::uint64_t before = files_.TotalBytes();
    const Step steps[] = {{&kFromC, &kToC, StepKind::kRecordCopy, kRowRuns, "C", 50}};
    view_ = runtest::RecordingView();
    const Outcome o = CheckAndRun(MakePlan(steps));
    EXPECT_EQ(o.check.Ready(), c.fits);
    EXPECT_EQ(o.run == shell::RunOutcome::kCompleted, c.fits);
    if (c.fits) continue;
    EXPECT_EQ(o.run, shell::RunOutcome::kOpeningFailed);
    EXPECT_EQ(files_.TotalBytes(), before) << "the run changed a file";
    bool said = false;
    for (const std::string& stop : o.check.stops) said = said || stop.find(c.says) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(o.check.stops);
    EXPECT_NE(view_.lines.back().find(c.says), std::string::npos) << view_.lines.back();
  }
}

// An index file the run cannot move aside: found by the check, and the run stops before its first change,
// with every index file where it was. When the system's answer was wrong and the move itself fails, those
// already moved go back and the copy goes too.
TEST_F(BeforeFirstChange, AnIndexFileThatCannotBeMovedAsideStopsTheRunBeforeAnyChange) {
  class WrongAnswers : public MeasuredFiles {
   public:
    std::optional<std::string> WhyNotRenamable(const fs::path&, const fs::path&) override { return std::nullopt; }
  };
  for (const bool systemTells : {true, false}) {
    SCOPED_TRACE(systemTells ? "the system tells" : "only the move itself fails");
    fs::remove_all(root_);
    for (const fs::path& f : {from_, to_, staging_}) fs::create_directories(f);
    WrongAnswers wrong;
    files_ = MeasuredFiles();
    MeasuredFiles& files = systemTells ? files_ : wrong;
    for (const char* f : {"A.ADT", "B.ADT", "C.ADT"}) {
      runtest::CreateTable(staging_ / f, kRow, Records(2));
      Load(from_, &files);
      runtest::CreateTable(staging_ / f, kRow, Records(1));
      Load(to_, &files);
    }
    files.Put(to_ / "A.ADI", {std::byte{1}});
    files.Put(to_ / "C.ADI", {std::byte{3}});
    files.fixedFile = to_ / "C.ADI";
    const std::uint64_t before = files.TotalBytes();
    const std::vector<std::string> names = files.ListFolder(to_);

    const shell::CheckReport check =
        shell::CheckFolders(MakePlan(kLargeLastStep), from_.string(), to_.string(), files);
    EXPECT_EQ(check.Ready(), !systemTells);
    view_ = runtest::RecordingView();
    view_.pathFrom = from_.string();
    view_.pathTo = to_.string();
    const Plan plan = MakePlan(kLargeLastStep);  // the run keeps a reference to its plan
    shell::Conversion conversion(plan, view_, files);
    EXPECT_EQ(conversion.Convert(), shell::RunOutcome::kOpeningFailed);
    EXPECT_NE(view_.lines.back().find("cannot rename '" + (to_ / "C.ADI").string() + "'"), std::string::npos)
        << view_.lines.back();
    EXPECT_EQ(view_.details.back(), "nothing was changed");
    EXPECT_EQ(files.TotalBytes(), before);
    EXPECT_EQ(files.ListFolder(to_), names);
    EXPECT_EQ(std::distance(fs::directory_iterator(to_), fs::directory_iterator()), 0) << "the copy's folder is left";
  }
}

// A run that fails in its second step: the index files of the tables it had not changed yet are back in
// place; only the failing step's table, emptied, keeps its index aside.
TEST_F(BeforeFirstChange, AFailedRunPutsBackTheIndexFilesOfTablesItDidNotChange) {
  for (const char* f : {"A.ADT", "B.ADT", "C.ADT"}) {
    Table(from_, f, kRow, Records(2));
    Table(to_, f, kRow, Records(1));
  }
  for (const char* f : {"A.ADI", "B.ADI", "C.ADI"}) files_.Put(to_ / f, {std::byte{7}});
  files_.failSyncOf = to_ / "B.ADT";
  const Outcome o = CheckAndRun(MakePlan(kLargeLastStep));
  ASSERT_EQ(o.run, shell::RunOutcome::kFailed);
  EXPECT_TRUE(files_.Exists(to_ / "A.ADI.stale") && !files_.Exists(to_ / "A.ADI"));
  EXPECT_TRUE(files_.Exists(to_ / "B.ADI.stale") && !files_.Exists(to_ / "B.ADI"));
  EXPECT_TRUE(files_.Exists(to_ / "C.ADI") && !files_.Exists(to_ / "C.ADI.stale"));
  EXPECT_NE(std::find(view_.notices.begin(), view_.notices.end(),
                      "put index file back in place, its table unchanged: " + (to_ / "C.ADI").string()),
            view_.notices.end())
      << testing::PrintToString(view_.notices);
}

// A constant longer than its column is cut in every record the step writes; the check lists it, with the
// count of those records, as the run counts them.
TEST_F(BeforeFirstChange, TheCheckListsAConstantCutToFit) {
  Table(from_, "A.ADT", kRow, Records(3));
  Table(to_, "SHORT.ADT", kShort, {});
  const Outcome o = CheckAndRun(MakePlan(kCutConstant));
  ASSERT_EQ(o.run, shell::RunOutcome::kCompleted);
  ASSERT_EQ(o.check.cut.size(), 1u);
  EXPECT_EQ(o.check.cut[0].from, "the constant 'a constant longer than the column'");
  EXPECT_EQ(o.check.cut[0].count, 3u);
  EXPECT_EQ(view_.cuts, std::vector<std::string>{"ToShort: 3"});
}

// A folder that holds one table of a program's own, not as its release has it, and nothing another release
// reads: no release is named, least of all one that reads none of the folder's tables.
TEST(ReleaseRule, NamesNoReleaseThatSharesNoTableWithTheFolder) {
  for (const Plan* plan : plans::AllPlans()) {
    SCOPED_TRACE(plan->program);
    const std::string_view file = plan->steps.front().source->file;
    const shell::ReleaseVerdict verdict =
        shell::ReleaseOf(*plan, [file](std::string_view f) -> std::optional<std::vector<std::string>> {
          if (!store::EqualsIgnoreCase(f, file)) return std::nullopt;
          return std::vector<std::string>{"NoSuchColumn"};
        });
    EXPECT_FALSE(verdict.ownFits);
    EXPECT_FALSE(verdict.Other()) << verdict.Releases();
  }
}

}  // namespace
