// A terminal run whose output cannot be written: a pipe whose reader has gone (as `| head -1` leaves it
// after its first line), a full device, a standard output closed before the program started. The run
// goes on to its end, every table as a run with its output would leave it, and the program exits 3 with
// a line on the error stream; a run that fails keeps its own status. The check does the same.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "folder_snapshot.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeliverables[] = {DELIVERABLES};

std::string Upgrade5x() { return childprocess::ProgramNamed(kDeliverables, "upgrade5x"); }

struct Result {
  int status = -1;
  std::string err;
};

// Runs upgrade5x with `out` as its standard output (-1: closed) and its error stream captured, or closed.
Result RunUpgrade5x(const std::vector<std::string>& args, int out, bool errClosed = false) {
  const std::string program = Upgrade5x();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int err[2];
  if (::pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out < 0) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  }
  if (errClosed) {
    posix_spawn_file_actions_addclose(&actions, 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  Result result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) result.err.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

using testkit::ReadFolder;

// A converted folder without the one copy its run made, whose name holds the run's time.
testkit::FolderSnapshot ConvertedFiles(const fs::path& folder) {
  const testkit::FolderSnapshot files = ReadFolder(folder);
  const std::vector<std::string> copies = files.CopyFolders();
  EXPECT_EQ(copies.size(), 1u) << testing::PrintToString(files);
  return copies.empty() ? files : files.Without(copies[0]);
}

struct Output {
  const char* name;
  std::function<int()> open;  // the descriptor to give the program, -1 for none
  std::string reason;         // what the error stream says, when it is certain
};

TEST(LostOutput, TheRunCompletesAndExitsThree) {
  childprocess::ScratchFolder dir;
  const fs::path root = dir.path();
  const fs::path from = root / "old";
  tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = 40, .seed = 9});
  tools::MakeV6Folder(root / "reference");
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_EQ(RunUpgrade5x({"--from", from.string(), "--to", (root / "reference").string()}, null).status, 0);
  ::close(null);
  const auto converted = ConvertedFiles(root / "reference");

  const Output outputs[] = {
      {"a pipe whose reader has gone",
       [] {
         int ends[2];
         if (::pipe(ends) != 0) return -1;
         ::close(ends[0]);
         return ends[1];
       },
       ""},
      {"a full device", [] { return ::open("/dev/full", O_WRONLY); }, ""},
      {"closed", [] { return -1; }, "standard output was closed when the program started"},
  };
  int n = 0;
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.name);
    const fs::path to = root / ("new" + std::to_string(++n));
    tools::MakeV6Folder(to);
    const int out = output.open();
    const Result run = RunUpgrade5x({"--from", from.string(), "--to", to.string()}, out);
    if (out >= 0) ::close(out);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(run.err.starts_with("upgrade5x: the output could not all be written (" + output.reason)) << run.err;
    EXPECT_TRUE(run.err.ends_with("); every table was converted\n")) << run.err;
    EXPECT_EQ(ConvertedFiles(to), converted);

    // The check alike; and a run that fails keeps its own status.
    const int checkOut = output.open();
    const Result check = RunUpgrade5x({"--check", "--from", from.string(), "--to", to.string()}, checkOut);
    if (checkOut >= 0) ::close(checkOut);
    EXPECT_EQ(check.status, 3) << check.err;
    EXPECT_TRUE(check.err.ends_with("); the check found nothing that would stop a run\n")) << check.err;
    const int failedOut = output.open();
    const Result failed = RunUpgrade5x({"--from", from.string(), "--to", (root / "nowhere").string()}, failedOut);
    if (failedOut >= 0) ::close(failedOut);
    EXPECT_EQ(failed.status, 1) << failed.err;
  }

  // A standard error closed before the start (2>&-): the messages a run could have needed would be lost,
  // so a completed run and a clean check exit 3 too, with nothing to say it on.
  const int null2 = ::open("/dev/null", O_WRONLY);
  const fs::path to = root / "no error stream";
  tools::MakeV6Folder(to);
  EXPECT_EQ(RunUpgrade5x({"--from", from.string(), "--to", to.string()}, null2, true).status, 3);
  EXPECT_EQ(ConvertedFiles(to), converted);
  EXPECT_EQ(RunUpgrade5x({"--check", "--from", from.string(), "--to", to.string()}, null2, true).status, 3);
  EXPECT_EQ(RunUpgrade5x({"--from", from.string(), "--to", (root / "nowhere").string()}, null2, true).status, 1);
  ::close(null2);
}

}  // namespace
