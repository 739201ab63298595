// The order in which a run's bytes reach the device, seen at the system calls on real files: this test
// binary defines fdatasync, fsync, pwrite, ftruncate and rename itself, so the store's calls come here,
// are written down in one journal with the status texts the view is given, and go on to the C library.
//
//   every table and memo file a step writes is flushed (fdatasync) after its last write and before the
//   step's status text: a status line never names a table a power loss could still take back;
//   an index file moved aside is followed by a flush of its folder (fsync) before its table changes;
//   a flush that fails fails its step, with the file's name, and the step's status text never shows;
//   the copy of the 6.xx files and its manifest are on the device before the first change in the 6.xx
//   folder, each step's record of how it left its files before its status text, and the run's end before
//   "All Files Converted".

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "recording_view.h"
#include "shell/run/conversion.h"
#include "store/disk_names.h"
#include "table_rows.h"
#include "test_plan.h"

namespace {

std::vector<std::string>* journal = nullptr;  // what the calls did, while a test records
std::string failingFlushOf;                    // a file name whose fdatasync fails with EIO

std::string PathOf(int fd) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n < 0 ? "fd " + std::to_string(fd) : std::string(target, static_cast<std::size_t>(n));
}

void Note(const std::string& what) {
  if (journal != nullptr) journal->push_back(what);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  if (journal != nullptr) {
    const std::string path = PathOf(fd);
    Note("flush " + path);
    // The table in the 6.xx folder, not its copy made before the run.
    const auto folder = store::ReadName(std::filesystem::path(path).parent_path().filename().string());
    const bool inCopy = folder && folder->kind == store::NameKind::kCopyFolder;
    if (!failingFlushOf.empty() && std::filesystem::path(path).filename() == failingFlushOf && !inCopy) {
      errno = EIO;
      return -1;
    }
  }
  return next(fd);
}

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  if (journal != nullptr) Note("flush " + PathOf(fd));
  return next(fd);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (journal != nullptr) Note("write " + PathOf(fd));
  return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (journal != nullptr) Note("write " + PathOf(fd));
  return next(fd, data, size, offset);
}

int ftruncate(int fd, off_t size) {
  static const auto next = Next<int (*)(int, off_t)>("ftruncate");
  if (journal != nullptr) Note("write " + PathOf(fd));
  return next(fd, size);
}

int ftruncate64(int fd, off64_t size) {
  static const auto next = Next<int (*)(int, off64_t)>("ftruncate64");
  if (journal != nullptr) Note("write " + PathOf(fd));
  return next(fd, size);
}

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (journal != nullptr) Note(std::string("rename ") + from + " -> " + to);
  return next(from, to);
}

}  // extern "C"

namespace {

namespace fs = std::filesystem;
using namespace plans;
using layouts::Column;
using enum layouts::FieldType;

// A record copy into a table with a memo file, a bulk copy, and a single-record update that keeps its
// memo file: every way a step writes.
constexpr Column kOrdersOld[] = {{1, "Code", ftString, 6}, {2, "Note", ftBlob, 10}};
constexpr Column kOrdersNew[] = {{1, "Line", ftAutoInc}, {2, "Code", ftString, 4}, {3, "Note", ftBlob, 10}};
constexpr AssignRun kOrdersRuns[] = {Src(2, 3, 1)};
constexpr Column kNotes[] = {{1, "Id", ftInteger}, {2, "Text", ftString, 10}};
constexpr Column kCtl[] = {{1, "Company", ftString, 10}, {2, "Logo", ftBlob, 10}};
constexpr AssignRun kCtlRuns[] = {Src(1, 2, 1)};

const TableComponent kFromOrders{"FromOrders", Side::kSource, "ORDERS.ADT", kOrdersOld};
const TableComponent kToOrders{"ToOrders", Side::kDestination, "ORDERS.ADT", kOrdersNew};
const TableComponent kFromNotes{"FromNotes", Side::kSource, "NOTES.ADT", kNotes};
const TableComponent kToNotes{"ToNotes", Side::kDestination, "NOTES.ADT", kNotes};
const TableComponent kFromCtl{"FromCtl", Side::kSource, "CTL.ADT", kCtl};
const TableComponent kToCtl{"ToCtl", Side::kDestination, "CTL.ADT", kCtl};

const Step kSteps[] = {
    {&kFromOrders, &kToOrders, StepKind::kRecordCopy, kOrdersRuns, "ORDERS File Converted", 30},
    {&kFromNotes, &kToNotes, StepKind::kBulkCopy, {}, "NOTES File Converted", 60},
    {&kFromCtl, &kToCtl, StepKind::kSingleRecordUpdate, kCtlRuns, "CTL File Converted", 90},
};

struct StepFiles {
  const char* status;
  std::vector<std::string> written;  // the files the step writes, each to be flushed
  std::string index;                 // the index file moved aside before the table changes
};
const StepFiles kStepFiles[] = {
    {"ORDERS File Converted", {"ORDERS.ADT", "ORDERS.ADM"}, "ORDERS.ADI"},
    {"NOTES File Converted", {"NOTES.ADT"}, "NOTES.ADI"},
    {"CTL File Converted", {"CTL.ADT", "CTL.ADM"}, "CTL.ADI"},
};

// The status texts go into the journal, between the system calls.
class JournalView : public testkit::RecordingView {
 public:
  void SetStatusText(std::string_view text) override {
    Note("status " + std::string(text));
    RecordingView::SetStatusText(text);
  }
};

class FlushOrder : public testing::Test {
 protected:
  FlushOrder() {
    fs::remove_all(root_);
    fs::create_directories(from_);
    fs::create_directories(to_);
    runtest::CreateTable(from_ / "ORDERS.ADT", kOrdersOld, {"ABCDEF|hello", "X|memo two"});
    runtest::CreateTable(from_ / "NOTES.ADT", kNotes, {"1|first", "2|second"});
    runtest::CreateTable(from_ / "CTL.ADT", kCtl, {"Acme|new logo"});
    runtest::CreateTable(to_ / "ORDERS.ADT", kOrdersNew, {"1|OLD|old note"});
    runtest::CreateTable(to_ / "NOTES.ADT", kNotes, {"9|old"});
    runtest::CreateTable(to_ / "CTL.ADT", kCtl, {"Old|old logo", "Two|more"});
    for (const StepFiles& step : kStepFiles) std::ofstream(to_ / step.index) << "index";
    view_.pathFrom = from_.string();
    view_.pathTo = to_.string();
  }
  ~FlushOrder() override {
    journal = nullptr;
    failingFlushOf.clear();
    fs::remove_all(root_);
  }

  // Converts with the journal on; the tables close afterwards.
  shell::RunOutcome Convert() {
    const Plan plan = testkit::TestPlan(kSteps);
    shell::Conversion run(plan, view_, store::FileSystem::System());
    journal = &events_;
    const shell::RunOutcome outcome = run.Convert();
    journal = nullptr;
    return outcome;
  }
  std::string To(const std::string& file) const { return (to_ / file).string(); }
  std::ptrdiff_t At(const std::string& event, std::ptrdiff_t from = 0) const {
    const auto it = std::find(events_.begin() + from, events_.end(), event);
    return it == events_.end() ? -1 : it - events_.begin();
  }

  fs::path root_ = fs::temp_directory_path() / ("upgrade_flush_order_" + std::to_string(::getpid()));
  fs::path from_ = root_ / "old";
  fs::path to_ = root_ / "new";
  JournalView view_;
  std::vector<std::string> events_;
};

TEST_F(FlushOrder, EveryWrittenFileIsFlushedAfterItsLastWriteAndBeforeItsStatus) {
  ASSERT_EQ(Convert(), shell::RunOutcome::kCompleted);
  std::ptrdiff_t stepStart = 0;
  for (const StepFiles& step : kStepFiles) {
    SCOPED_TRACE(step.status);
    const std::ptrdiff_t status = At("status " + std::string(step.status));
    ASSERT_GT(status, stepStart);
    for (const std::string& file : step.written) {
      SCOPED_TRACE(file);
      std::ptrdiff_t lastWrite = -1;
      for (std::ptrdiff_t i = stepStart; i < status; ++i) {
        if (events_[static_cast<std::size_t>(i)] == "write " + To(file)) lastWrite = i;
      }
      ASSERT_GE(lastWrite, 0) << "the step wrote nothing to it";
      const std::ptrdiff_t flush = At("flush " + To(file), lastWrite);
      EXPECT_GT(flush, lastWrite);
      EXPECT_LT(flush, status);
    }
    // The index file moved aside before the run's first step, then its folder flushed, then the table's
    // first change.
    const std::ptrdiff_t moved = At("rename " + To(step.index) + " -> " + To(step.index) + ".stale");
    ASSERT_GE(moved, 0);
    EXPECT_LT(moved, At("status " + std::string(kStepFiles[0].status)));
    const std::ptrdiff_t folderFlushed = At("flush " + to_.string(), moved);
    EXPECT_GT(folderFlushed, moved);
    for (const std::string& file : step.written) {
      EXPECT_GT(At("write " + To(file), moved), folderFlushed) << file;
    }
    stepStart = status;
  }
}

TEST_F(FlushOrder, TheCopyAndItsRecordReachTheDeviceBeforeTheChangesTheyCover) {
  ASSERT_EQ(Convert(), shell::RunOutcome::kCompleted);
  fs::path copy;
  for (const auto& entry : fs::directory_iterator(to_)) {
    const auto name = store::ReadName(entry.path().filename().string());
    if (name && name->kind == store::NameKind::kCopyFolder) copy = entry.path();
  }
  ASSERT_FALSE(copy.empty());
  // The first write or rename of a file of the 6.xx folder itself.
  std::ptrdiff_t firstChange = -1;
  for (std::size_t i = 0; i < events_.size() && firstChange < 0; ++i) {
    for (const std::string kind : {"write ", "rename "}) {
      if (events_[i].starts_with(kind) && fs::path(events_[i].substr(kind.size())).parent_path() == to_) {
        firstChange = static_cast<std::ptrdiff_t>(i);
      }
    }
  }
  ASSERT_GT(firstChange, 0);
  // Every file of the copy, the manifest included, written and flushed before it; then the copy's folder and
  // the 6.xx folder that holds it.
  const std::string manifest = (copy / store::kManifestName).string();
  const std::ptrdiff_t manifestInPlace = At("rename " + store::NewFileBeside(copy / store::kManifestName).string() + " -> " + manifest);
  ASSERT_GE(manifestInPlace, 0);
  EXPECT_LT(manifestInPlace, firstChange);
  for (const std::string file : {"ORDERS.ADT", "ORDERS.ADM", "NOTES.ADT", "CTL.ADT", "CTL.ADM", "ORDERS.ADI"}) {
    SCOPED_TRACE(file);
    const std::ptrdiff_t written = At("write " + (copy / file).string());
    ASSERT_GE(written, 0);
    const std::ptrdiff_t flushed = At("flush " + (copy / file).string(), written);
    EXPECT_GT(flushed, written);
    EXPECT_LT(flushed, firstChange);
  }
  const std::ptrdiff_t copyFolderFlushed = At("flush " + copy.string());
  EXPECT_LT(copyFolderFlushed, manifestInPlace);
  const std::ptrdiff_t folderFlushed = At("flush " + to_.string(), manifestInPlace);
  EXPECT_GT(folderFlushed, manifestInPlace);
  EXPECT_LT(folderFlushed, firstChange);
  // Each step's record between its last flush and its status text; the run's end before the completion.
  std::ptrdiff_t stepStart = firstChange;
  for (const StepFiles& step : kStepFiles) {
    SCOPED_TRACE(step.status);
    const std::ptrdiff_t status = At("status " + std::string(step.status));
    std::ptrdiff_t lastFlush = -1;
    for (const std::string& file : step.written) lastFlush = std::max(lastFlush, At("flush " + To(file), stepStart));
    const std::ptrdiff_t recorded = At("rename " + store::NewFileBeside(copy / store::kManifestName).string() + " -> " + manifest, lastFlush);
    ASSERT_GT(lastFlush, 0);
    ASSERT_GT(recorded, lastFlush);
    if (&step != &kStepFiles[std::size(kStepFiles) - 1]) {
      EXPECT_LT(recorded, status);
    } else {
      EXPECT_LT(recorded, At("status All Files Converted"));
    }
    stepStart = status;
  }
}

TEST_F(FlushOrder, AFailingFlushFailsItsStepWithTheFilesName) {
  struct Case {
    const char* file;
    const char* component;
    std::vector<std::string> shown;  // the status texts before the failure
  };
  const Case cases[] = {
      {"ORDERS.ADM", "ToOrders", {}},
      {"NOTES.ADT", "ToNotes", {"ORDERS File Converted"}},
      {"CTL.ADT", "ToCtl", {"ORDERS File Converted", "NOTES File Converted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    events_.clear();
    view_.lines.clear();
    failingFlushOf = c.file;
    EXPECT_EQ(Convert(), shell::RunOutcome::kFailed);
    failingFlushOf.clear();
    std::vector<std::string> shown;
    for (const std::string& event : events_) {
      if (event.starts_with("status ")) shown.push_back(event.substr(7));
    }
    EXPECT_EQ(shown, c.shown);
    const std::string box = "box error '" + std::string(testkit::kTestPlanTitle) + "': " + std::string(c.component) +
                            ": cannot write '" + To(c.file) + "': " + std::strerror(EIO) + ".";
    EXPECT_NE(std::find(view_.lines.begin(), view_.lines.end(), box), view_.lines.end()) << testing::PrintToString(view_.lines);
  }
}

}  // namespace
