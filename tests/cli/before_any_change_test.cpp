// The real programs, started as a user starts them, on the mistakes users make: a folder of another
// release, a later table missing or held by another program. Each run stops before its first change, so
// every file of both folders is byte for byte what it was; and --check said beforehand what the run did.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "folder_snapshot.h"
#include "plans/plans.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeliverables[] = {DELIVERABLES};

std::string ProgramPath(std::string_view name) { return childprocess::ProgramNamed(kDeliverables, name); }

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using childprocess::Result;

using testkit::ReadFolder;

struct Release {
  tools::Release release;
  const char* name;  // as the plans call it
  const char* program;
};
constexpr Release kReleases[] = {
    {tools::Release::k4x, "4.xx", "upgrade4x"},   {tools::Release::k5x, "5.xx", "upgrade5x"},
    {tools::Release::k31x, "3.1x", "upgrade31x"}, {tools::Release::k30x, "3.0x", "upgrade30x"},
    {tools::Release::k252, "2.52", "upgrade252"}, {tools::Release::k211, "2.11", "upgrade211"},
};

class BeforeAnyChange : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("upgrade-before-change-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path Old(const Release& r) {
    const fs::path folder = root / (std::string("old-") + r.program);
    if (!fs::exists(folder)) tools::GenerateSample(folder, {.release = r.release, .bills = 20, .seed = 3});
    return folder;
  }
  fs::path FreshNew() {
    const fs::path folder = root / "new";
    fs::remove_all(folder);
    tools::MakeV6Folder(folder);
    return folder;
  }

  fs::path root;
};

// Every program against a folder of every release: its own converts; any other stops before the first
// change, says which release the folder looks like wherever the program's own tables can tell, and
// --check foretold it.
TEST_F(BeforeAnyChange, EveryProgramAgainstEveryRelease) {
  for (const Release& program : kReleases) {
    for (const Release& folder : kReleases) {
      SCOPED_TRACE(std::string(program.program) + " given " + folder.name);
      const fs::path from = Old(folder);
      const fs::path to = FreshNew();
      const auto oldBefore = ReadFolder(from);
      const auto newBefore = ReadFolder(to);
      const std::string path = ProgramPath(program.program);
      const Result check = childprocess::Run(path, {"--check", "--from", from.string(), "--to", to.string()});
      const Result run = childprocess::Run(path, {"--from", from.string(), "--to", to.string()});
      EXPECT_EQ(check.status, run.status) << check.out << run.err;
      EXPECT_TRUE(ReadFolder(from) == oldBefore) << "the old folder changed";
      if (&program == &folder) {
        EXPECT_EQ(run.status, 0) << run.err;
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_TRUE(ReadFolder(to) == newBefore) << "the 6.xx folder changed\n" << run.out << run.err;
      // The folder's release is named, beside a neighbour where the program's own tables cannot tell them
      // apart ("looks like 2.52 or 2.11").
      const std::string named = run.err + check.out;
      const std::regex release("(like|release) ([0-9.x]+ or )?" + std::regex_replace(folder.name, std::regex("\\."), "\\.") + "\\b");
      EXPECT_TRUE(std::regex_search(named, release)) << named;
    }
  }
}

// A later table missing or held by another program, on the command line: nothing changes, the error says
// which table and why, and --check says so too. After the mistake is mended, the run converts.
TEST_F(BeforeAnyChange, ALaterTableMissingOrHeldChangesNothing) {
  struct Case {
    const char* name;
    std::function<std::function<void()>(const fs::path& from, const fs::path& to)> make;  // gives the mend
    std::string message;
  };
  std::unique_ptr<store::Table> held;
  const Case cases[] = {
      {"a later source table missing",
       [](const fs::path& from, const fs::path&) {
         fs::rename(from / "carr.ADT", from / "carr.ADT.away");
         return std::function<void()>([from] { fs::rename(from / "carr.ADT.away", from / "carr.ADT"); });
       },
       "Error: fromcarr: "},
      {"a later destination held by another program",
       [&held](const fs::path&, const fs::path& to) {
         held = store::Table::Open(to, "carr.ADT", store::OpenMode::kExclusive, "other program", store::FileSystem::System());
         return std::function<void()>([&held] { held.reset(); });
       },
       "is in use by another program"},
      {"a later destination only read by another program",
       [&held](const fs::path&, const fs::path& to) {
         held = store::Table::Open(to, "eacc.ADT", store::OpenMode::kShared, "other program", store::FileSystem::System());
         return std::function<void()>([&held] { held.reset(); });
       },
       "is in use by another program"},
  };
  const Release& r = kReleases[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path from = root / "old";
    fs::remove_all(from);
    tools::GenerateSample(from, {.release = r.release, .bills = 20, .seed = 3});
    const fs::path to = FreshNew();
    const std::function<void()> mend = c.make(from, to);
    const auto newBefore = ReadFolder(to);
    const std::string path = ProgramPath(r.program);
    const Result check = childprocess::Run(path, {"--check", "--from", from.string(), "--to", to.string()});
    const Result run = childprocess::Run(path, {"--from", from.string(), "--to", to.string()});
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("File Converted"), std::string::npos) << run.out;
    EXPECT_TRUE(ReadFolder(to) == newBefore) << "the 6.xx folder changed";
    mend();
    EXPECT_EQ(childprocess::Run(path, {"--check", "--from", from.string(), "--to", to.string()}).status, 0);
    EXPECT_EQ(childprocess::Run(path, {"--from", from.string(), "--to", to.string()}).status, 0);
  }
}

// The two folders given the wrong way round: nothing changes in either, and the run and --check say that
// the folders look swapped (--check with nothing else: every table's own complaint would only hide it).
TEST_F(BeforeAnyChange, FoldersGivenTheWrongWayRoundAreNamedSo) {
  for (const Release& program : kReleases) {
    SCOPED_TRACE(program.program);
    const fs::path old = Old(program);
    const fs::path fresh = FreshNew();
    const auto oldBefore = ReadFolder(old);
    const auto newBefore = ReadFolder(fresh);
    const std::string path = ProgramPath(program.program);
    const Result check = childprocess::Run(path, {"--check", "--from", fresh.string(), "--to", old.string()});
    const Result run = childprocess::Run(path, {"--from", fresh.string(), "--to", old.string()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(check.status, 1) << check.out;
    const std::string note = "the two folders look the wrong way round: the old folder holds 6.xx tables, the 6.xx "
                             "folder tables of release " + std::string(program.name) + "; give them the other way round";
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    EXPECT_NE(check.out.find("Would stop the run:\n  " + note + "\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("1 problem would stop the run"), std::string::npos) << check.out;
    EXPECT_TRUE(ReadFolder(old) == oldBefore) << "the old folder changed";
    EXPECT_TRUE(ReadFolder(fresh) == newBefore) << "the 6.xx folder changed";
  }
}

TEST_F(BeforeAnyChange, AFolderOfAnotherReleaseConvertsWhenTheUserSaysSo) {
  const fs::path from = Old(kReleases[1]);
  const fs::path to = FreshNew();
  const std::string path = ProgramPath("upgrade4x");
  const Result refused = childprocess::Run(path, {"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--ignore-release"), std::string::npos) << refused.err;
  EXPECT_EQ(childprocess::Run(path, {"--check", "--ignore-release", "--from", from.string(), "--to", to.string()}).status, 0);
  EXPECT_EQ(childprocess::Run(path, {"--ignore-release", "--from", from.string(), "--to", to.string()}).status, 0);
}

}  // namespace
