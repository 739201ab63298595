// The conversion run over real tables in a temporary folder, driven by small plans of our own, with the
// whole sequence the user sees compared line by line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "forwarding_file.h"
#include "recording_view.h"
#include "shell/check/check.h"
#include "shell/run/conversion.h"
#include "store/disk_names.h"
#include "store/folder_lookup.h"
#include "store/forwarding_file_system.h"
#include "store/table.h"
#include "store/utf8_path.h"
#include "table_rows.h"
#include "test_plan.h"

namespace {

namespace fs = std::filesystem;
using namespace plans;
using layouts::Column;
using enum layouts::FieldType;
using runtest::ReadRows;
using shell::RunOutcome;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::string>;

constexpr std::string_view kTitle = testkit::kTestPlanTitle;

// ORDERS: a record copy with every kind of assignment, a text column narrower than its source, a text
// column that becomes a whole number, and an autoincrement column that is assigned a value.
constexpr Column kOrdersOld[] = {
    {1, "Code", ftString, 6}, {2, "Qty", ftString, 4}, {3, "Price", ftFloat},
    {4, "Shipped", ftDate},   {5, "Paid", ftBoolean},  {6, "Note", ftBlob, 10},
};
constexpr Column kOrdersNew[] = {
    {1, "Line", ftAutoInc}, {2, "Code", ftString, 4}, {3, "Qty", ftInteger}, {4, "Price", ftCurrency},
    {5, "Shipped", ftDate}, {6, "Paid", ftBoolean},   {7, "Note", ftBlob, 10}, {8, "Kind", ftString, 1},
    {9, "Closed", ftBoolean}, {10, "Spare", ftSmallint},
};
constexpr AssignRun kOrdersRuns[] = {
    Text(1, 1, "77"), Src(2, 7, 1), Text(8, 8, "N"), Logical(9, 9, true), NotAssigned(10, 10),
};

// NOTES: a bulk copy between identical layouts.
constexpr Column kNotes[] = {{1, "Id", ftInteger}, {2, "Text", ftString, 10}};

// CTL: a single-record update; column 5 is not assigned and keeps what the record held.
constexpr Column kCtlOld[] = {{1, "Company", ftString, 10}, {2, "NextBol", ftInteger}};
constexpr Column kCtlNew[] = {
    {1, "Company", ftString, 10}, {2, "NextBol", ftInteger}, {3, "Version", ftString, 4},
    {4, "Converted", ftBoolean},  {5, "Extra", ftString, 5},
};
constexpr AssignRun kCtlRuns[] = {Src(1, 2, 1), Text(3, 3, "6.00"), Logical(4, 4, true), NotAssigned(5, 5)};

// File names in another letter case than on disk, as the real plans have them.
const TableComponent kFromOrders{"FromOrders", Side::kSource, "ORDERS.ADT", kOrdersOld};
const TableComponent kToOrders{"ToOrders", Side::kDestination, "Orders.adt", kOrdersNew};
const TableComponent kFromNotes{"FromNotes", Side::kSource, "NOTES.ADT", kNotes};
const TableComponent kToNotes{"ToNotes", Side::kDestination, "NOTES.ADT", kNotes};
const TableComponent kFromCtl{"FromCtl", Side::kSource, "ctl.adt", kCtlOld};
const TableComponent kToCtl{"ToCtl", Side::kDestination, "CTL.ADT", kCtlNew};

const Step kThreeSteps[] = {
    {&kFromOrders, &kToOrders, StepKind::kRecordCopy, kOrdersRuns, "ORDERS File Converted", 30},
    {&kFromNotes, &kToNotes, StepKind::kBulkCopy, {}, "NOTES File Converted", 60},
    {&kFromCtl, &kToCtl, StepKind::kSingleRecordUpdate, kCtlRuns, "CTL File Converted", 90},
};
// The record copy in second place, so a failure in it leaves an earlier step's status on screen.
const Step kNotesFirst[] = {
    {&kFromNotes, &kToNotes, StepKind::kBulkCopy, {}, "NOTES File Converted", 10},
    {&kFromOrders, &kToOrders, StepKind::kRecordCopy, kOrdersRuns, "ORDERS File Converted", 50},
    {&kFromCtl, &kToCtl, StepKind::kSingleRecordUpdate, kCtlRuns, "CTL File Converted", 90},
};
const Step kCtlOnly[] = {
    {&kFromCtl, &kToCtl, StepKind::kSingleRecordUpdate, kCtlRuns, "CTL File Converted", 50},
};

std::string ErrorBox(std::string_view text) { return "box error '" + std::string(kTitle) + "': " + std::string(text); }
const std::string kOpenCheckBox = "box error 'Error': Files do not exist in this folder.  Try again.";
const std::string kStillConnected =
    ErrorBox("The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE.");

const Rows kOrdersSource = {
    "ABCDEF|12|2.5|2020-02-29|True|hello",
    "   |NULL|NULL|NULL|NULL|NULL",
    "X|-7|0.1|1999-12-31|False|memo two",
};
// Two earlier records, so emptying and the restarted numbering show.
const Rows kOrdersBefore = {
    "1|OLD|1|1|NULL|NULL|NULL|NULL|NULL|NULL",
    "2|OLD2|2|2|NULL|NULL|NULL|NULL|NULL|NULL",
};
const Rows kOrdersConverted = {
    "1|ABCD|12|2.5|2020-02-29|True|hello|N|True|NULL",
    "2|NULL|NULL|NULL|NULL|NULL|NULL|N|True|NULL",
    "3|X|-7|0.1|1999-12-31|False|memo two|N|True|NULL",
};
const Rows kNotesSource = {"1|first", "2|second"};
const Rows kNotesBefore = {"9|old"};
const Rows kCtlSource = {"Acme|120"};
const Rows kCtlBefore = {"Old|5|5.00|False|keep", "Two|6|5.00|False|more"};
const Rows kCtlConverted = {"Acme|120|6.00|True|keep", "Two|6|5.00|False|more"};

const Lines kThreeStepsShown = {
    "show progress bar",     "progress: 1",
    "status: ORDERS File Converted", "progress: 30",
    "status: NOTES File Converted",  "progress: 60",
    "status: CTL File Converted",    "progress: 90",
    "status: All Files Converted",   "progress: 100",
};

// A table file with its memo file.
void RemoveTable(const fs::path& file) {
  fs::remove(file);
  fs::remove(fs::path(file).replace_extension(".ADM"));
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The copy a run made, from the notice that names it.
fs::path CopyFolder(const testkit::RecordingView& view) {
  const std::string marker = "copied to ";
  for (const std::string& line : view.copies) {
    if (const auto at = line.find(marker); at != std::string::npos) return fs::path(line.substr(at + marker.size()));
  }
  return {};
}

// The line the error box of a failed close ends with once the copy has recorded it.
std::string CloseRecorded(const testkit::RecordingView& view) {
  return "\nThe copy in " + CopyFolder(view).string() + " records this failure and the 6.xx files as it left them.";
}

// The real file system, except that flushing one file to the device fails once `armed`: the fault of a
// disk that accepted the writes into its cache and then could not store them. With `atClose`, closing
// that file fails instead, as a file system that reports a failed write only then does.
class FailingSyncFileSystem : public store::ForwardingFileSystem {
 public:
  FailingSyncFileSystem() : ForwardingFileSystem(store::FileSystem::System()) {}
  std::string file;  // file name, compared without regard to case
  bool armed = false;
  bool atClose = false;

  std::unique_ptr<store::File> Open(const fs::path& path, store::OpenMode mode) override {
    return Wrap(ForwardingFileSystem::Open(path, mode), path);
  }
  std::unique_ptr<store::File> Create(const fs::path& path) override {
    return Wrap(ForwardingFileSystem::Create(path), path);
  }

 private:
  class SyncFailing : public runtest::ForwardingFile {
   public:
    SyncFailing(std::unique_ptr<store::File> inner, FailingSyncFileSystem& owner, fs::path path)
        : ForwardingFile(std::move(inner)), owner_(owner), path_(std::move(path)) {}
    void Sync() override {
      if (Fails() && !owner_.atClose) {
        throw store::StoreError(store::StoreError::Kind::kIO,
                                "cannot write '" + store::Utf8(path_) + "': " + std::strerror(EIO));
      }
      ForwardingFile::Sync();
    }
    void Close() override {
      ForwardingFile::Close();
      if (Fails() && owner_.atClose) {
        throw store::StoreError(store::StoreError::Kind::kIO,
                                "cannot close '" + store::Utf8(path_) + "': " + std::strerror(EIO));
      }
    }

   private:
    // The table in the 6.xx folder, not its copy made before the run.
    bool Fails() const {
      const auto folder = store::ReadName(store::Utf8(path_.parent_path().filename()));
      return owner_.armed && store::EqualsIgnoreCase(store::Utf8(path_.filename()), owner_.file) &&
             !(folder && folder->kind == store::NameKind::kCopyFolder);
    }
    FailingSyncFileSystem& owner_;
    fs::path path_;
  };
  std::unique_ptr<store::File> Wrap(std::unique_ptr<store::File> inner, const fs::path& path) {
    return std::make_unique<SyncFailing>(std::move(inner), *this, path);
  }
};

class RunTest : public testing::Test {
 protected:
  RunTest() { Fresh(); }
  ~RunTest() override {
    conversion_.reset();
    fs::remove_all(root_);
  }

  // Empty folders and a new view, as a program that has just started.
  void Fresh() {
    conversion_.reset();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("upgrade_run_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(root_);
    from_ = root_ / "old";
    to_ = root_ / "new";
    fs::create_directories(from_);
    fs::create_directories(to_);
    view_ = testkit::RecordingView{};
    view_.pathFrom = from_.string();
    view_.pathTo = to_.string();
  }

  void CreateSources(const Rows& orders = kOrdersSource) {
    runtest::CreateTable(from_ / "ORDERS.ADT", kOrdersOld, orders);
    runtest::CreateTable(from_ / "NOTES.ADT", kNotes, kNotesSource);
    runtest::CreateTable(from_ / "CTL.ADT", kCtlOld, kCtlSource);
  }
  void CreateDestinations() {
    runtest::CreateTable(to_ / "ORDERS.ADT", kOrdersNew, kOrdersBefore);
    runtest::CreateTable(to_ / "NOTES.ADT", kNotes, kNotesBefore);
    runtest::CreateTable(to_ / "CTL.ADT", kCtlNew, kCtlBefore);
  }

  shell::Conversion& Start(const Plan& plan, store::FileSystem* files = nullptr) {
    plan_ = plan;
    conversion_ = std::make_unique<shell::Conversion>(plan_, view_, files != nullptr ? *files : store::FileSystem::System());
    return *conversion_;
  }
  // The program ends: tables close and release their files, so the test can read them.
  void End() { conversion_.reset(); }

  bool AnyTableActive() {
    for (const Step& step : plan_.steps) {
      if (conversion_->table(*step.source).Active() || conversion_->table(*step.destination).Active()) return true;
    }
    return false;
  }

  fs::path root_, from_, to_;
  testkit::RecordingView view_;
  Plan plan_{};
  std::unique_ptr<shell::Conversion> conversion_;
};

TEST_F(RunTest, CompletesInEitherVariantAndLeavesEverythingOpen) {
  struct Case {
    const char* name;
    Completion completion;
    std::string_view closingMessage;
    Lines tail;
  };
  const Case cases[] = {
      {"without message", Completion::kWithoutMessage, {}, {"hide convert", "focus: exit"}},
      {"with message", Completion::kWithMessage, "All Files have been Converted !!",
       {"box information 'Information': All Files have been Converted !!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    CreateSources();
    CreateDestinations();
    auto& run = Start(testkit::TestPlan(kThreeSteps, c.completion, c.closingMessage));

    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    EXPECT_EQ(view_.lines, Concat(kThreeStepsShown, c.tail));
    EXPECT_EQ(view_.steps, (Lines{"FromOrders -> ToOrders: read 3, written 3",
                                  "FromNotes -> ToNotes: read 2, written 2", "FromCtl -> ToCtl: read 1, written 1"}));
    EXPECT_EQ(view_.cuts, Lines{"ORDERS.ADT -> Orders.adt: 1"});  // "ABCDEF" kept as "ABCD"
    EXPECT_TRUE(view_.details.empty());
    EXPECT_TRUE(run.connectionFrom().IsConnected());
    EXPECT_TRUE(run.connectionTo().IsConnected());
    for (const Step& step : kThreeSteps) {
      EXPECT_TRUE(run.table(*step.source).Active()) << step.source->name;
      EXPECT_TRUE(run.table(*step.destination).Active()) << step.destination->name;
    }

    if (c.completion == Completion::kWithMessage) {
      // The Convert button is still there; a second click fails at once and changes nothing.
      const auto shown = view_.lines.size();
      EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
      EXPECT_EQ(Lines(view_.lines.begin() + shown, view_.lines.end()), Lines{kStillConnected});
    }

    End();
    EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersConverted);
    EXPECT_EQ(ReadRows(to_ / "NOTES.ADT"), kNotesSource);
    EXPECT_EQ(ReadRows(to_ / "CTL.ADT"), kCtlConverted);
    EXPECT_EQ(ReadRows(from_ / "NOTES.ADT"), kNotesSource);
    EXPECT_EQ(ReadRows(from_ / "CTL.ADT"), kCtlSource);
  }
}

TEST_F(RunTest, EmptySourcesLeaveEmptyDestinationsAndStillReport) {
  runtest::CreateTable(from_ / "ORDERS.ADT", kOrdersOld);
  runtest::CreateTable(from_ / "NOTES.ADT", kNotes);
  runtest::CreateTable(from_ / "CTL.ADT", kCtlOld, kCtlSource);
  CreateDestinations();
  auto& run = Start(testkit::TestPlan(kThreeSteps));

  EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
  EXPECT_EQ(view_.lines, Concat(kThreeStepsShown, {"hide convert", "focus: exit"}));
  EXPECT_EQ(view_.steps[0], "FromOrders -> ToOrders: read 0, written 0");
  EXPECT_EQ(view_.steps[1], "FromNotes -> ToNotes: read 0, written 0");
  End();
  EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), Rows{});
  EXPECT_EQ(ReadRows(to_ / "NOTES.ADT"), Rows{});
}

// A long record copy lets the window repaint inside the step, not only between steps.
TEST_F(RunTest, LongRecordCopyLetsTheViewRepaintWithinTheStep) {
  const std::uint64_t every = shell::Conversion::kRecordsBetweenPaints;
  CreateSources(Rows(2 * every + 1, "AB|1|2.5|2020-02-29|True|NULL"));
  CreateDestinations();
  auto& run = Start(testkit::TestPlan(kThreeSteps));

  EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
  const auto status = std::find(view_.lines.begin(), view_.lines.end(), "status: ORDERS File Converted");
  ASSERT_NE(status, view_.lines.end());
  const auto shownBeforeStatus = static_cast<std::size_t>(status - view_.lines.begin());
  ASSERT_GE(view_.paintedAt.size(), 2u);
  EXPECT_LE(view_.paintedAt[1], shownBeforeStatus);
  End();
  EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT").size(), 2 * every + 1);
}

// The copy before the first change reads whole tables that may be large: the window repaints between their
// pieces. (The record of how the run left them reads back only what the run rewrote in place.)
TEST_F(RunTest, TheCopyOfThe6xxFilesLetsTheViewRepaint) {
  CreateSources({"AB|1|2.5|2020-02-29|True|NULL"});
  CreateDestinations();
  auto& run = Start(testkit::TestPlan(kThreeSteps));

  EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
  const auto firstStatus = std::find_if(view_.lines.begin(), view_.lines.end(),
                                        [](const std::string& line) { return line.starts_with("status: "); });
  const auto shownBeforeSteps = static_cast<std::size_t>(firstStatus - view_.lines.begin());
  const auto paintsBeforeSteps = std::count_if(view_.paintedAt.begin(), view_.paintedAt.end(),
                                               [&](std::size_t at) { return at <= shownBeforeSteps; });
  EXPECT_GE(paintsBeforeSteps, 3) << "one at least for each of the three destination tables copied";
  End();
}

// The copy and the record are shown from their beginning to their end, each end before anything else the
// run shows: the window's words for them never outlive them, whether the run completes, a step fails, or
// the copy itself cannot be made.
TEST_F(RunTest, TheCopyAndTheRecordEndBeforeTheRunShowsAnythingElse) {
  auto recordAt = [&](const Lines& lines, const std::string& before) {
    return std::to_string(std::find(lines.begin(), lines.end(), before) - lines.begin() + 1);
  };
  {
    CreateSources();
    CreateDestinations();
    auto& run = Start(testkit::TestPlan(kThreeSteps));
    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    ASSERT_EQ(view_.copyWork.size(), 4u) << testing::PrintToString(view_.copyWork);
    EXPECT_EQ(view_.copyWork[0], "copying begins at 2");
    EXPECT_EQ(view_.copyWork[1], "copying ends at 2");
    // After the last step; before or after the completion, but nothing shown between its two ends.
    const std::string at = view_.copyWork[2].substr(std::string("recording begins at ").size());
    EXPECT_EQ(view_.copyWork[2], "recording begins at " + at);
    EXPECT_EQ(view_.copyWork[3], "recording ends at " + at);
    EXPECT_GE(std::stoul(at), std::stoul(recordAt(view_.lines, "progress: 90")));
    End();
  }
  {
    Fresh();
    CreateSources({"A|1|NULL|NULL|NULL|NULL", "C|abc|NULL|NULL|NULL|NULL"});
    CreateDestinations();
    auto& run = Start(testkit::TestPlan(kNotesFirst));
    EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
    const std::string box = recordAt(view_.lines, "progress: 10");  // the error box comes right after it
    EXPECT_EQ(view_.copyWork, (Lines{"copying begins at 2", "copying ends at 2", "recording begins at " + box,
                                     "recording ends at " + box}));
    ASSERT_GT(view_.lines.size(), std::stoul(box));
    EXPECT_TRUE(view_.lines[std::stoul(box)].starts_with("box error")) << view_.lines[std::stoul(box)];
    End();
  }
  {
    Fresh();
    // The copy's second file cannot be written: the copy fails, and says so before the run's error box.
    class SecondCopiedFileRefused : public store::ForwardingFileSystem {
     public:
      SecondCopiedFileRefused() : ForwardingFileSystem(store::FileSystem::System()) {}
      std::unique_ptr<store::File> Create(const fs::path& path) override {
        if (store::Utf8(path.parent_path().filename()).starts_with("before-") && ++created_ == 2) {
          throw store::StoreError(store::StoreError::Kind::kIO, "cannot create '" + store::Utf8(path) + "': " +
                                                                    std::strerror(ENOSPC));
        }
        return store::FileSystem::System().Create(path);
      }

     private:
      int created_ = 0;
    } files;
    CreateSources();
    CreateDestinations();
    auto& run = Start(testkit::TestPlan(kThreeSteps), &files);
    EXPECT_EQ(run.Convert(), RunOutcome::kOpeningFailed);
    EXPECT_EQ(view_.copyWork, (Lines{"copying begins at 2", "copying fails at 2"}))
        << testing::PrintToString(view_.lines) << testing::PrintToString(view_.details);
    ASSERT_EQ(view_.lines.size(), 3u);
    EXPECT_TRUE(view_.lines[2].starts_with("box error")) << view_.lines[2];
    End();
  }
}

// The copy's manifest is written twice: when the copy is whole, and when the run has ended. A disk that
// is full by then leaves every table converted and the copy whole, but without its record of how the run
// left the files: the run completes, and its note says what that means for a restore.
// The copy's manifest is written when the copy is whole, then again as the steps go. A disk that is full by
// then leaves every table converted and the copy whole, but without its record of how the run left the
// files: the run completes, and its note says what that means for a restore.
TEST_F(RunTest, ACopyThatCannotRecordTheRunsEndCompletesTheRunWithANote) {
  class SecondManifestRefused : public store::ForwardingFileSystem {
   public:
    SecondManifestRefused() : ForwardingFileSystem(store::FileSystem::System()) {}
    std::optional<NewFile> CreateBeside(const fs::path& file) override {
      if (file.filename() == store::PathFromUtf8(store::kManifestName) && ++manifests_ == 2) {
        throw store::StoreError(store::StoreError::Kind::kIO,
                                "cannot create '" + store::Utf8(store::NewFileBeside(file)) + "': " + std::strerror(ENOSPC));
      }
      return ForwardingFileSystem::CreateBeside(file);
    }

   private:
    int manifests_ = 0;
  } files;
  CreateSources();
  CreateDestinations();
  auto& run = Start(testkit::TestPlan(kThreeSteps), &files);

  EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
  EXPECT_EQ(view_.lines, Concat(kThreeStepsShown, {"hide convert", "focus: exit"}));
  ASSERT_EQ(view_.notices.size(), 1u);
  EXPECT_NE(view_.notices[0].find("could not record how the run left the files"), std::string::npos) << view_.notices[0];
  EXPECT_TRUE(view_.notices[0].ends_with("restoring it needs --force")) << view_.notices[0];
  End();
}

// The run is completed once its end is on the device: the completion's words, the closing message and the
// focus on Exit come only after the copy records it, so a user who closes the program at once loses nothing.
TEST_F(RunTest, TheCompletionComesOnlyAfterTheCopyRecordsIt) {
  // Writes down, beside each completion call, how far the copy's manifest on disk has got.
  class RecordAwareView : public testkit::RecordingView {
   public:
    void SetStatusText(std::string_view text) override {
      RecordingView::SetStatusText(text);
      lines.back() += Recorded();
    }
    void MoveFocus(shell::Focus focus) override {
      RecordingView::MoveFocus(focus);
      lines.back() += Recorded();
    }
    void ShowMessage(shell::MessageKind kind, std::string_view title, std::string_view text) override {
      RecordingView::ShowMessage(kind, title, text);
      lines.back() += Recorded();
    }

   private:
    std::string Recorded() const {
      const fs::path copy = CopyFolder(*this);
      if (copy.empty()) return "";
      const std::string manifest = FileBytes(copy / store::PathFromUtf8(store::kManifestName));
      return manifest.ends_with("completed yes\n") ? " [recorded]" : "";
    }
  };
  for (const Completion completion : {Completion::kWithoutMessage, Completion::kWithMessage}) {
    Fresh();
    CreateSources();
    CreateDestinations();
    RecordAwareView view;
    view.pathFrom = from_.string();
    view.pathTo = to_.string();
    const Plan plan = testkit::TestPlan(kThreeSteps, completion, "Done !!");
    shell::Conversion run(plan, view, store::FileSystem::System());
    ASSERT_EQ(run.Convert(), RunOutcome::kCompleted);
    const Lines tail(view.lines.end() - (completion == Completion::kWithoutMessage ? 4 : 3), view.lines.end());
    EXPECT_EQ(tail, completion == Completion::kWithoutMessage
                        ? (Lines{"status: All Files Converted [recorded]", "progress: 100", "hide convert",
                                 "focus: exit [recorded]"})
                        : (Lines{"status: All Files Converted [recorded]", "progress: 100",
                                 "box information 'Information': Done !! [recorded]"}));
    EXPECT_EQ(std::count_if(view.lines.begin(), view.lines.end(),
                            [](const std::string& line) { return line.ends_with("[recorded]"); }),
              2);
    EXPECT_TRUE(run.Close());
  }
}

TEST_F(RunTest, FailedOpenCheckDisconnectsAndTheNextClickStartsAfresh) {
  struct Case {
    const char* name;
    bool sourceMissing;
    bool destinationMissing;
    bool destinationLacksColumn;
    bool destinationFolderMissing;
    Lines boxes;
    Lines causes;  // how each detail under a box begins: the table by its file, or the folder
  };
  const Case cases[] = {
      {"source missing", true, false, false, false, {kOpenCheckBox, "focus: pathFrom"}, {"ORDERS.ADT (old folder): "}},
      {"destination missing", false, true, false, false, {kOpenCheckBox, "focus: pathTo"}, {"Orders.adt (6.xx folder): "}},
      {"both missing", true, true, false, false,
       {kOpenCheckBox, "focus: pathFrom", kOpenCheckBox, "focus: pathTo"},
       {"ORDERS.ADT (old folder): ", "Orders.adt (6.xx folder): "}},
      {"destination lacks a column", false, false, true, false, {kOpenCheckBox, "focus: pathTo"},
       {"Orders.adt (6.xx folder): Field '"}},
      {"destination folder does not exist", false, false, false, true, {kOpenCheckBox, "focus: pathTo"},
       {"6.xx folder " + (root_ / "nowhere").string() + ": no such folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    CreateSources();
    CreateDestinations();
    if (c.sourceMissing) RemoveTable(from_ / "ORDERS.ADT");
    if (c.destinationMissing) RemoveTable(to_ / "ORDERS.ADT");
    if (c.destinationLacksColumn) {
      RemoveTable(to_ / "ORDERS.ADT");
      runtest::CreateTable(to_ / "ORDERS.ADT", layouts::Layout(kOrdersNew).first(9), {});
    }
    if (c.destinationFolderMissing) view_.pathTo = (root_ / "nowhere").string();
    auto& run = Start(testkit::TestPlan(kThreeSteps));

    EXPECT_EQ(run.Convert(), RunOutcome::kOpenCheckFailed);
    EXPECT_EQ(view_.lines, Concat({"show progress bar", "progress: 1"}, c.boxes));
    // Under each box, for the command line: the cause, naming the table that failed by its file, then
    // that nothing was changed.
    ASSERT_EQ(view_.details.size(), c.causes.size() + 1);
    for (std::size_t i = 0; i < c.causes.size(); ++i) {
      EXPECT_EQ(view_.details[i].rfind(c.causes[i], 0), 0u) << view_.details[i];
    }
    EXPECT_EQ(view_.details.back(), "nothing was changed");
    view_.details.clear();
    EXPECT_FALSE(run.connectionFrom().IsConnected());
    EXPECT_FALSE(run.connectionTo().IsConnected());
    EXPECT_FALSE(AnyTableActive());
    // Nothing was emptied; a table that did open was closed again and can be read by anyone.
    if (!c.destinationMissing && !c.destinationLacksColumn) {
      EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersBefore);
    }

    // The user puts things right and clicks again: a new run from the start.
    if (c.sourceMissing) runtest::CreateTable(from_ / "ORDERS.ADT", kOrdersOld, kOrdersSource);
    if (c.destinationMissing || c.destinationLacksColumn) {
      RemoveTable(to_ / "ORDERS.ADT");
      runtest::CreateTable(to_ / "ORDERS.ADT", kOrdersNew, kOrdersBefore);
    }
    view_.pathTo = to_.string();
    view_.lines.clear();
    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    EXPECT_EQ(view_.lines, Concat(kThreeStepsShown, {"hide convert", "focus: exit"}));
    End();
    EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersConverted);
  }
}

TEST_F(RunTest, EmptyDestinationFolderTextStopsAfterTheSourceConnected) {
  CreateSources();
  CreateDestinations();
  view_.pathTo = "";
  auto& run = Start(testkit::TestPlan(kThreeSteps, Completion::kWithMessage, "All Files Converted !!"));

  EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
  EXPECT_EQ(view_.lines, Lines{ErrorBox("Must specify connection string before getting a server connection.")});
  EXPECT_TRUE(run.connectionFrom().IsConnected());
  EXPECT_FALSE(run.connectionTo().IsConnected());

  // Correcting the folder does not help: the source connection is still connected.
  view_.pathTo = to_.string();
  view_.lines.clear();
  EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
  EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
  EXPECT_EQ(view_.lines, (Lines{kStillConnected, kStillConnected}));
  EXPECT_FALSE(AnyTableActive());
  End();
  EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersBefore);
}

TEST_F(RunTest, RefusedValueKeepsTheRecordsStoredBeforeIt) {
  CreateSources({
      "A|1|NULL|NULL|NULL|NULL",
      "B|2|NULL|NULL|NULL|NULL",
      "C|abc|NULL|NULL|NULL|NULL",
      "D|4|NULL|NULL|NULL|NULL",
  });
  CreateDestinations();
  std::ofstream(to_ / "ORDERS.ADI") << "old keys";
  auto& run = Start(testkit::TestPlan(kNotesFirst, Completion::kWithMessage, "All Files Converted !!"));

  EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
  // The message ends in a quote mark, so no full stop is added.
  EXPECT_EQ(view_.lines, (Lines{"show progress bar", "progress: 1", "status: NOTES File Converted", "progress: 10",
                                ErrorBox("'abc' is not a valid integer value for field 'Qty'")}));
  EXPECT_EQ(view_.details,
            Lines{"step ORDERS.ADT -> Orders.adt, source record 3 (Code C), source column 2 'Qty' -> destination column 3 'Qty'"});
  EXPECT_EQ(view_.steps, Lines{"FromNotes -> ToNotes: read 2, written 2"});
  // The step the failure ended: the refused record was the third read, and two are on disk.
  EXPECT_EQ(view_.stopped, Lines{"FromOrders -> ToOrders: read 3, written 2"});
  // The failing step had emptied its table, so its index file was moved aside; the notice still comes.
  const std::string index = (to_ / "ORDERS.ADI").string();
  EXPECT_EQ(view_.notices, Lines{"moved stale index file aside: " + index + " -> " + index + ".stale"});
  EXPECT_TRUE(run.connectionFrom().IsConnected());
  EXPECT_TRUE(run.connectionTo().IsConnected());

  view_.lines.clear();
  EXPECT_EQ(run.Convert(), RunOutcome::kFailed);
  EXPECT_EQ(view_.lines, Lines{kStillConnected});

  End();
  EXPECT_EQ(ReadRows(to_ / "NOTES.ADT"), kNotesSource);
  EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), (Rows{"1|A|1|NULL|NULL|NULL|NULL|N|True|NULL",
                                                "2|B|2|NULL|NULL|NULL|NULL|N|True|NULL"}));
  EXPECT_EQ(ReadRows(to_ / "CTL.ADT"), kCtlBefore);
}

// A step is finished when its table is on the device: a flush that fails is the step's failure, with the
// store's text, and the status line keeps the last step that did reach the disk. A flush that fails when
// the tables close at the program's end is reported all the same.
TEST_F(RunTest, FailedFlushToTheDeviceFailsTheStepOrTheClose) {
  struct Case {
    const char* file;
    const char* component;
    bool atClose;
    Lines shown;
  };
  const Lines upToOrders(kThreeStepsShown.begin(), kThreeStepsShown.begin() + 4);
  const Lines upToNotes(kThreeStepsShown.begin(), kThreeStepsShown.begin() + 6);
  const Case cases[] = {
      {"NOTES.ADT", "ToNotes", false, upToOrders},  // bulk copy
      {"ORDERS.ADM", "ToOrders", false, Lines(kThreeStepsShown.begin(), kThreeStepsShown.begin() + 2)},  // memo
      {"CTL.ADT", "ToCtl", false, upToNotes},  // single-record update
      {"ORDERS.ADT", "ToOrders", true, Concat(kThreeStepsShown, {"hide convert", "focus: exit"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Fresh();
    CreateSources();
    CreateDestinations();
    FailingSyncFileSystem files;
    files.file = c.file;
    files.armed = !c.atClose;
    auto& run = Start(testkit::TestPlan(kThreeSteps), &files);
    const std::string box = ErrorBox(std::string(c.component) + ": cannot write '" + (to_ / c.file).string() +
                                     "': " + std::strerror(EIO) + ".");
    EXPECT_EQ(run.Convert(), c.atClose ? RunOutcome::kCompleted : RunOutcome::kFailed);
    files.armed = true;
    EXPECT_FALSE(run.Close());  // the failing file is flushed once more when it closes
    files.armed = false;
    Lines expected = c.shown;
    if (!c.atClose) expected.push_back(box);
    expected.push_back(box + CloseRecorded(view_));
    EXPECT_EQ(view_.lines, expected);
    End();
  }
}

TEST_F(RunTest, LaterTableThatDoesNotMatchItsLayoutStopsWithTheStoresReason) {
  struct Case {
    const char* name;
    std::vector<Column> notesOnDisk;
    std::string message;
  };
  const Case cases[] = {
      {"missing column", {{1, "Id", ftInteger}, {2, "Txt", ftString, 10}}, "ToNotes: Field 'Text' not found."},
      {"other type",
       {{1, "Id", ftInteger}, {2, "Text", ftInteger}},
       "ToNotes: Type mismatch for field 'Text', expecting: String actual: Integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    CreateSources();
    runtest::CreateTable(to_ / "ORDERS.ADT", kOrdersNew, kOrdersBefore);
    runtest::CreateTable(to_ / "NOTES.ADT", c.notesOnDisk, {"9|99"});
    runtest::CreateTable(to_ / "CTL.ADT", kCtlNew, kCtlBefore);
    auto& run = Start(testkit::TestPlan(kThreeSteps));

    // Every table opens before the first change: nothing is converted, and a corrected folder converts in
    // the same program without a restart.
    EXPECT_EQ(run.Convert(), RunOutcome::kOpeningFailed);
    EXPECT_EQ(view_.lines, (Lines{"show progress bar", "progress: 1", ErrorBox(c.message)}));
    EXPECT_FALSE(run.connectionFrom().IsConnected() || run.connectionTo().IsConnected());
    EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersBefore);
    EXPECT_EQ(ReadRows(to_ / "NOTES.ADT"), Rows{"9|99"});
    EXPECT_EQ(ReadRows(to_ / "CTL.ADT"), kCtlBefore);
    fs::remove(to_ / "NOTES.ADT");
    runtest::CreateTable(to_ / "NOTES.ADT", kNotes, kNotesBefore);
    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    End();
    EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersConverted);
  }
}

TEST_F(RunTest, DestinationHeldByAnotherProgram) {
  struct Case {
    const char* name;
    std::string held;
    Lines shown;
  };
  const Case cases[] = {
      {"first step: the open check", "ORDERS.ADT", {"show progress bar", "progress: 1", kOpenCheckBox, "focus: pathTo"}},
      {"later step: the store's reason",
       "NOTES.ADT",
       {"show progress bar", "progress: 1",
        ErrorBox("ToNotes: '" + (to_ / "NOTES.ADT").string() +
                 "' is in use by another program and cannot be opened exclusively.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    CreateSources();
    CreateDestinations();
    {
      // Another program: its exclusive hold is on an open file of its own.
      auto other = store::Table::Open(to_, c.held, store::OpenMode::kExclusive, "Other", store::FileSystem::System());
      Start(testkit::TestPlan(kThreeSteps)).Convert();
      EXPECT_EQ(view_.lines, c.shown);
      // The run never had the held table, so no summary row claims to know what it holds.
      EXPECT_EQ(view_.stopped, Lines{});
      End();
    }
    EXPECT_EQ(ReadRows(to_ / "ORDERS.ADT"), kOrdersBefore);
    EXPECT_EQ(ReadRows(to_ / "NOTES.ADT"), kNotesBefore);
  }
}

TEST_F(RunTest, TheSameFolderTwiceIsOneTableNotOneInUse) {
  CreateDestinations();
  view_.pathFrom = to_.string();
  auto& run = Start(testkit::TestPlan(kCtlOnly));
  EXPECT_EQ(run.Convert(), RunOutcome::kOpenCheckFailed);
  EXPECT_EQ(view_.lines, (Lines{"show progress bar", "progress: 1", kOpenCheckBox, "focus: pathTo"}));
  EXPECT_EQ(view_.details, (Lines{"ctl.adt (old folder) and CTL.ADT (6.xx folder) are one file, " +
                                      (to_ / "CTL.ADT").string() + ": the old and the 6.xx folder name the same tables",
                                  "nothing was changed"}));
  End();
  EXPECT_EQ(ReadRows(to_ / "CTL.ADT"), kCtlBefore);
}

TEST_F(RunTest, IndexFilesMovedAsideAreNoticedOnce) {
  CreateSources();
  CreateDestinations();
  std::ofstream(to_ / "ORDERS.ADI") << "old keys";
  std::ofstream(to_ / "CTL.ADI") << "old keys";
  auto& run = Start(testkit::TestPlan(kThreeSteps));

  EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
  const std::string orders = (to_ / "ORDERS.ADI").string();
  const std::string ctl = (to_ / "CTL.ADI").string();
  EXPECT_EQ(view_.notices, (Lines{"moved stale index file aside: " + orders + " -> " + orders + ".stale",
                                  "moved stale index file aside: " + ctl + " -> " + ctl + ".stale"}));
  EXPECT_TRUE(fs::exists(orders + ".stale"));
  EXPECT_FALSE(fs::exists(orders));
}

TEST_F(RunTest, SingleRecordUpdateChangesOnlyTheFirstRecord) {
  struct Case {
    const char* name;
    Rows source;
    Rows before;
    Rows after;
  };
  const Case cases[] = {
      {"empty destination gets one record", {"Acme|120"}, {}, {"Acme|120|6.00|True|NULL"}},
      {"one record", {"Acme|120"}, {"Old|5|5.00|False|keep"}, {"Acme|120|6.00|True|keep"}},
      {"three records",
       {"Acme|120"},
       {"Old|5|5.00|False|keep", "Two|6|5.00|False|more", "Six|7|NULL|NULL|NULL"},
       {"Acme|120|6.00|True|keep", "Two|6|5.00|False|more", "Six|7|NULL|NULL|NULL"}},
      {"source read at its first record", {"Acme|120", "Beta|7"}, {}, {"Acme|120|6.00|True|NULL"}},
      // Every column from the source gets the empty text: no value; the constants are written all the same.
      {"empty source", {}, {"Old|5|5.00|False|keep"}, {"NULL|NULL|6.00|True|keep"}},
      {"empty source and destination", {}, {}, {"NULL|NULL|6.00|True|NULL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    runtest::CreateTable(from_ / "CTL.ADT", kCtlOld, c.source);
    runtest::CreateTable(to_ / "CTL.ADT", kCtlNew, c.before);
    auto& run = Start(testkit::TestPlan(kCtlOnly, Completion::kWithMessage, "All Files have been Converted!"));

    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    EXPECT_EQ(view_.lines, (Lines{"show progress bar", "progress: 1", "status: CTL File Converted", "progress: 50",
                                  "status: All Files Converted", "progress: 100",
                                  "box information 'Information': All Files have been Converted!"}));
    End();
    EXPECT_EQ(ReadRows(to_ / "CTL.ADT"), c.after);
  }
}

// A failed close of a table the run wrote, when the tables close at the program's end, is reported like a
// failed write: the data were flushed before, but the user is told all the same.
TEST_F(RunTest, AFailedCloseIsReported) {
  for (const char* file : {"ORDERS.ADT", "ORDERS.ADM", "CTL.ADT"}) {
    SCOPED_TRACE(file);
    Fresh();
    CreateSources();
    CreateDestinations();
    FailingSyncFileSystem files;
    files.file = file;
    files.atClose = true;
    auto& run = Start(testkit::TestPlan(kThreeSteps), &files);
    EXPECT_EQ(run.Convert(), RunOutcome::kCompleted);
    files.armed = true;
    EXPECT_FALSE(run.Close());
    const std::string component = std::string(file).starts_with("ORDERS") ? "ToOrders" : "ToCtl";
    EXPECT_EQ(view_.lines.back(), ErrorBox(component + ": cannot close '" + (to_ / file).string() + "': " +
                                           std::strerror(EIO) + ".") + CloseRecorded(view_));
    const std::string manifest = FileBytes(CopyFolder(view_) / store::PathFromUtf8(store::kManifestName));
    EXPECT_TRUE(manifest.ends_with("completed yes\nclosed no\n")) << manifest;
    End();
  }
}

// The single-record update keeps its destination's memo file. One cut short, with its header's next free
// block still past the new end, would take the new blob on bytes the second record's blob claims: the run
// finds the damage before it changes anything, names the table, and writes nothing; the check says so too.
TEST_F(RunTest, AKeptMemoFileCutShortIsDamageAndStaysAsItWas) {
  static constexpr Column kLogo[] = {{1, "Company", ftString, 10}, {2, "Logo", ftBlob, 10}};
  static constexpr AssignRun kLogoRuns[] = {Src(1, 2, 1)};
  static const TableComponent kFromLogo{"FromLogo", Side::kSource, "LOGO.ADT", kLogo};
  static const TableComponent kToLogo{"ToLogo", Side::kDestination, "LOGO.ADT", kLogo};
  static const Step kLogoOnly[] = {
      {&kFromLogo, &kToLogo, StepKind::kSingleRecordUpdate, kLogoRuns, "LOGO File Converted", 50},
  };
  runtest::CreateTable(from_ / "LOGO.ADT", kLogo, {"Acme|new logo"});
  // Blobs of 16 bytes at bytes 1024 and 1040: the file ends at 1056, block 132, its next free one.
  runtest::CreateTable(to_ / "LOGO.ADT", kLogo, {"Old|AAAAAAAAAAAAAAAA", "Two|BBBBBBBBBBBBBBBB"});
  const fs::path memo = to_ / "LOGO.ADM";
  ASSERT_EQ(fs::file_size(memo), 1056u);
  fs::resize_file(memo, 1044);
  const auto tableBefore = FileBytes(to_ / "LOGO.ADT");
  const auto memoBefore = FileBytes(memo);

  const shell::CheckReport check = shell::CheckFolders(testkit::TestPlan(kLogoOnly), from_.string(), to_.string(), store::FileSystem::System());
  ASSERT_EQ(check.tables.size(), 1u);
  EXPECT_EQ(check.tables[0].what, "damaged");
  EXPECT_FALSE(check.Ready());
  auto& run = Start(testkit::TestPlan(kLogoOnly));
  EXPECT_EQ(run.Convert(), RunOutcome::kOpeningFailed);
  EXPECT_EQ(view_.lines, (Lines{"show progress bar", "progress: 1",
                                ErrorBox("ToLogo: the memo file 'LOGO.ADM' is damaged: its header gives block 132 as "
                                         "the next free one, past the end of the file (1044 bytes, 131 blocks of 8 "
                                         "bytes); the file was cut short.")}));
  End();
  EXPECT_EQ(FileBytes(to_ / "LOGO.ADT"), tableBefore);
  EXPECT_EQ(FileBytes(memo), memoBefore);
}

TEST(WithFullStop, AddsOneAfterCharactersAboveTheFullStop) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"Field 'X' not found", "Field 'X' not found."},
      {"range is 0 to 9", "range is 0 to 9."},
      {"in C:/data/", "in C:/data/."},
      {"colon:", "colon:."},
      {"done.", "done."},
      {"blank ", "blank "},
      {"quoted 'x'", "quoted 'x'"},
      {"quoted \"x\"", "quoted \"x\""},
      {"(aside)", "(aside)"},
      {"stop!", "stop!"},
      {"dash-", "dash-"},
      {"comma,", "comma,"},
      {"accent \xE9", "accent \xE9."},  // a code above 127 counts as above the full stop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(shell::WithFullStop(c.in), c.out);
  }
}

}  // namespace
