// A conversion that does not end normally must still leave every destination table openable, holding a
// leading part of what a full run would have stored, and must never touch the source folder; and its copy
// of the 6.xx files, once whole, puts them back without --force, since nothing changed them after the run.
//
// Each case forks a child that runs upgrade5x's plan over a generated 5.xx folder, and ends it from
// outside: SIGKILL at several moments of the run, or a file size limit (RLIMIT_FSIZE) that makes the
// disk refuse to grow the bill header table, as a full disk would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adtdump_dump.h"
#include "plans/plans.h"
#include "recording_view.h"
#include "shell/run/conversion.h"
#include "store/forwarding_file_system.h"
#include "shell/backup/restore.h"
#include "store/disk_names.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBills = 3000;

std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every record of every destination table of the plan, as the table dump prints it. Opening exclusively
// also proves that nothing still holds the table.
std::map<std::string, std::vector<std::string>> Destinations(const fs::path& dir) {
  std::map<std::string, std::vector<std::string>> tables;
  for (const plans::Step& step : plans::Plan5x().steps) {
    const std::string file(step.destination->file);
    auto table = store::Table::Open(dir, file, store::OpenMode::kExclusive, file, store::FileSystem::System());
    std::ostringstream csv;
    adtdump::DumpCsv(*table, csv);
    std::vector<std::string> lines = Lines(csv.str());
    EXPECT_EQ(table->LiveRecordCount() + 1, lines.size()) << file << ": header count and records disagree";
    tables[file] = std::move(lines);
  }
  return tables;
}

shell::RunOutcome ConvertIn(const fs::path& from, const fs::path& to, runtest::RecordingView& view,
                            store::FileSystem* files = nullptr) {
  view.pathFrom = from.string();
  view.pathTo = to.string();
  shell::Conversion conversion(plans::Plan5x(), view, files != nullptr ? *files : store::FileSystem::System());
  return conversion.Convert();
}

// The real disk on a system that does not tell its limits on files: the run, which refuses to start past
// a limit it knows of, meets this one only at a write part-way.
class LimitsUntold : public store::ForwardingFileSystem {
 public:
  LimitsUntold() : ForwardingFileSystem(store::FileSystem::System()) {}
  Limits LimitsFor(const fs::path&) override { return {}; }
};

class InterruptedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("interrupted-run-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    tools::GenerateSample(root_ / "src", {.release = tools::Release::k5x, .bills = kBills, .seed = 11});
    tools::MakeV6Folder(root_ / "blank");
    fs::copy(root_ / "blank", root_ / "full");
    runtest::RecordingView view;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ConvertIn(root_ / "src", root_ / "full", view), shell::RunOutcome::kCompleted);
    runTime_ = std::chrono::steady_clock::now() - started;
    full_ = new std::map<std::string, std::vector<std::string>>(Destinations(root_ / "full"));
    source_ = new std::map<std::string, std::string>(FolderBytes(root_ / "src"));
  }
  static void TearDownTestSuite() {
    delete full_;
    delete source_;
    fs::remove_all(root_);
  }

  // A fresh blank 6.xx folder for one case.
  static fs::path Work(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::remove_all(dir);
    fs::copy(root_ / "blank", dir);
    return dir;
  }

  // Each destination holds the leading records of the full run's table (none, some, or all of them).
  static void ExpectLeadingPartsOfTheFullRun(const fs::path& dir) {
    for (const auto& [file, lines] : Destinations(dir)) {
      SCOPED_TRACE(file);
      const std::vector<std::string>& full = full_->at(file);
      ASSERT_LE(lines.size(), full.size());
      for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], full[i]) << "row " << i;
    }
    EXPECT_EQ(FolderBytes(root_ / "src"), *source_) << "the source folder changed";
  }

  // The copy the run made, when it got as far as finishing it: restored without --force, it gives back
  // the blank folder byte for byte.
  static void ExpectRestoredWithoutForce(const fs::path& dir, bool copyRequired) {
    std::optional<fs::path> copy;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const auto name = store::ReadName(entry.path().filename().string());
      if (name && name->kind == store::NameKind::kCopyFolder) copy = entry.path();
    }
    if (!copy || !fs::exists(*copy / store::kManifestName)) {
      EXPECT_FALSE(copyRequired) << "no whole copy";
      return;
    }
    const shell::RestoreResult result = shell::RestoreCopy(store::FileSystem::System(), *copy, /*force=*/false);
    std::string said;
    for (const std::string& line : result.lines) said += line + "\n";
    ASSERT_TRUE(result.restored) << said;
    std::map<std::string, std::string> now = FolderBytes(dir);
    now.erase(copy->filename().string());
    EXPECT_EQ(now, FolderBytes(root_ / "blank")) << said;
  }

  static fs::path root_;
  static std::chrono::steady_clock::duration runTime_;
  static std::map<std::string, std::vector<std::string>>* full_;
  static std::map<std::string, std::string>* source_;
};

fs::path InterruptedRun::root_;
std::chrono::steady_clock::duration InterruptedRun::runTime_;
std::map<std::string, std::vector<std::string>>* InterruptedRun::full_ = nullptr;
std::map<std::string, std::string>* InterruptedRun::source_ = nullptr;

TEST_F(InterruptedRun, KilledAtAnyMomentLeavesOpenableTablesHoldingLeadingRecords) {
  int killedMidRun = 0;
  for (const double share : {0.05, 0.2, 0.4, 0.6, 0.8, 0.95}) {
    SCOPED_TRACE("killed at " + std::to_string(share) + " of a full run");
    const fs::path dir = Work("killed");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      runtest::RecordingView view;
      ::_exit(ConvertIn(root_ / "src", dir, view) == shell::RunOutcome::kCompleted ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(runTime_ * share));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killedMidRun;
    ExpectLeadingPartsOfTheFullRun(dir);
    ExpectRestoredWithoutForce(dir, /*copyRequired=*/false);
  }
  EXPECT_GT(killedMidRun, 0) << "every run ended before it was killed: nothing was interrupted";
}

TEST_F(InterruptedRun, ADiskThatRefusesToGrowAFileEndsTheRunWithTheRecordsThatFit) {
  const fs::path dir = Work("full-disk");
  // Room for exactly 100 bill headers, and half of the 101st.
  std::uint64_t limit = 0;
  {
    auto bolh = store::Table::Open(dir, "BOLH.ADT", store::OpenMode::kShared, "BOLH.ADT", store::FileSystem::System());
    const store::ColumnInfo& last = bolh->columns().back();
    const std::uint64_t recordLength = last.offset + last.length;
    limit = fs::file_size(dir / "BOLH.ADT") + 100 * recordLength + recordLength / 2;
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    // No SIGXFSZ handling here: the store must turn the signal into a failed write (EFBIG) itself.
    const rlimit fileSize{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    runtest::RecordingView view;
    LimitsUntold files;
    const shell::RunOutcome outcome = ConvertIn(root_ / "src", dir, view, &files);
    const std::string last = view.lines.empty() ? "" : view.lines.back();
    (void)!::write(pipeEnds[1], last.data(), last.size());
    ::_exit(outcome == shell::RunOutcome::kFailed ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[1024];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not end in a failure: " << report;

  const std::string title(plans::Plan5x().applicationTitle);
  EXPECT_EQ(report.rfind("box error '" + title + "': ToBOLH: ", 0), 0u) << report;
  EXPECT_NE(report.find(std::strerror(EFBIG)), std::string::npos) << report;

  ExpectLeadingPartsOfTheFullRun(dir);
  const auto tables = Destinations(dir);
  EXPECT_EQ(tables.at("BOLH.ADT").size(), 1u + 100u) << "every record that fit is kept";
  EXPECT_EQ(tables.at("cons.ADT").size(), 1u) << "later steps did not run";
  // The steps before the failing one were reported converted: their tables are whole.
  for (const plans::Step& step : plans::Plan5x().steps) {
    const std::string file(step.destination->file);
    if (file == "BOLH.ADT") break;
    EXPECT_EQ(tables.at(file), full_->at(file)) << file << " was reported converted but is not whole";
  }
  ExpectRestoredWithoutForce(dir, /*copyRequired=*/true);
}

// Each status text is shown only once its table is on disk: a process killed right after a step's text
// (or after "All Files Converted") leaves that table, and every one before it, whole.
TEST_F(InterruptedRun, KilledRightAfterAStepIsShownLeavesItsTablesWhole) {
  const std::span<const plans::Step> steps = plans::Plan5x().steps;
  for (const std::size_t finished : {std::size_t{3}, steps.size() - 3, steps.size()}) {
    SCOPED_TRACE("killed after step " + std::to_string(finished));
    const fs::path dir = Work("killed-after");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      // Tells the parent when the step's status text is shown, then waits there to be killed.
      struct SignallingView : runtest::RecordingView {
        int fd = -1;
        std::size_t wanted = 0, seen = 0;
        void StepFinished(const shell::StepReport& report) override {
          RecordingView::StepFinished(report);
          if (++seen == wanted) {
            (void)!::write(fd, "x", 1);
            for (;;) ::pause();
          }
        }
      } view;
      view.fd = pipeEnds[1];
      view.wanted = finished;
      ConvertIn(root_ / "src", dir, view);
      ::_exit(1);
    }
    ::close(pipeEnds[1]);
    char signal = 0;
    const bool shown = ::read(pipeEnds[0], &signal, 1) == 1;
    ::close(pipeEnds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(shown) << "the run ended before its step was shown";
    const auto tables = Destinations(dir);
    for (std::size_t i = 0; i < finished; ++i) {
      const std::string file(steps[i].destination->file);
      EXPECT_EQ(tables.at(file), full_->at(file)) << file;
    }
    ExpectLeadingPartsOfTheFullRun(dir);
    ExpectRestoredWithoutForce(dir, /*copyRequired=*/true);
  }
}

}  // namespace
