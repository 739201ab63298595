// The programs on the terminal: what they print, where, and their exit status. Every run has no display.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "tiny_plan.h"

namespace {

namespace fs = std::filesystem;

using childprocess::Result;

Result RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const childprocess::Environment& env = {}) {
  return childprocess::Run(program, args, env, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "UPGRADE_ADS_INI"});
}

class CommandLine : public ::testing::Test {
 protected:
  childprocess::ScratchFolder dir;
  fs::path root = dir.path();
  fs::path from = root / "old";
  fs::path to = root / "new";
  fs::path ini = root / "ads.ini";

  void SetUp() override {
    fs::create_directories(from);
    fs::create_directories(to);
  }
  Result Probe(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunProgram(PROBE_PROGRAM, args, env);
  }
  void WriteIni(const std::string& value) { std::ofstream(ini) << "[Databases]\nquarrowbol=" << value << "\n"; }
};

std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

// The summary's rows, "FromA -> ToA 2 2" with the seconds left out.
std::vector<std::string> SummaryRows(const std::string& out) {
  std::vector<std::string> rows;
  const std::regex row(R"((\S+ -> \S+) +(\d+) +(\d+) +\d+\.\d\d)");
  for (std::sregex_iterator it(out.begin(), out.end(), row), end; it != end; ++it) {
    rows.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  return rows;
}

TEST_F(CommandLine, ACompletedRunPrintsEveryStepTheClosingMessageAndASummary) {
  tiny::MakeTables(from, to, {"ann", "bob"});
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(
                "[ 50%] Alpha File Converted\n"
                "[ 90%] Beta File Converted\n"
                "[100%] All Files Converted\n"
                "All Files have been Converted!\n",
                0),
            0u)
      << r.out;
  EXPECT_EQ(SummaryRows(r.out), (std::vector<std::string>{"FromA -> ToA 2 2", "FromB -> ToB 2 2"})) << r.out;
}

TEST_F(CommandLine, AFailedOpenCheckNamesBothFoldersAndFails) {
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string box = "Error: Files do not exist in this folder.  Try again.\n";
  // Under each fixed message, the store's own reason.
  EXPECT_EQ(r.err, box + "  source folder (--from): " + from.string() + "\n" + "  FromA: the table 'a.ADT' does not exist in the folder '" + from.string() + "'\n" +
                       box + "  destination folder (--to): " + to.string() + "\n" +
                       "  ToA: the table 'a6.ADT' does not exist in the folder '" + to.string() + "'\n");
}

TEST_F(CommandLine, AFailureInAStepIsReportedAfterTheStepsBeforeIt) {
  tiny::MakeTables(from, to, {"ann"});
  fs::remove(from / "b.ADT");
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("[ 50%] Alpha File Converted\n", 0), 0u) << r.out;
  EXPECT_EQ(SummaryRows(r.out), (std::vector<std::string>{"FromA -> ToA 1 1"}));
  EXPECT_EQ(r.err.rfind("Error: FromB: ", 0), 0u) << r.err;
}

TEST_F(CommandLine, DestinationDefaultsToTheSettingLessItsLastTwoCharacters) {
  tiny::MakeTables(from, to, {"ann"});
  WriteIni(to.string() + "/;");
  const std::string before = "[Databases]\nquarrowbol=" + to.string() + "/;\n";
  EXPECT_EQ(Probe({"--from", from.string(), "--settings", ini.string()}).status, 0);
  EXPECT_EQ(Probe({"--from", from.string()}, {{"UPGRADE_ADS_INI", ini.string()}}).status, 0);
  // Only the window writes the setting back.
  std::ifstream in(ini);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
}

TEST_F(CommandLine, WithoutAnyDestinationTheRunStopsAtConnecting) {
  const Result r = Probe({"--from", from.string(), "--settings", (root / "none.ini").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Must specify connection string before getting a server connection.\n"
                   "  --to is missing, and the settings file " + (root / "none.ini").string() + " does not exist\n");
  EXPECT_FALSE(fs::exists(root / "none.ini"));
}

TEST_F(CommandLine, WithoutADestinationTheSettingsFileSaysWhy) {
  const struct {
    const char* name;
    std::string content;  // nothing written when empty
    std::string why;
  } cases[] = {
      {"no key", "[Databases]\nVersion=0\n", "has no quarrowbol key (or an empty one) in section [Databases]"},
      {"too short", "[Databases]\nquarrowbol=ab\n",
       "has quarrowbol=ab, which names no folder once its last two characters are dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(ini) << c.content;
    const Result r = Probe({"--from", from.string(), "--settings", ini.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("  --to is missing, and the settings file " + ini.string() + " " + c.why + "\n"),
              std::string::npos)
        << r.err;
  }
  fs::create_directories(root / "folder.ini");
  const Result r = Probe({"--from", from.string(), "--settings", (root / "folder.ini").string()});
  EXPECT_NE(r.err.find("folder.ini cannot be read"), std::string::npos) << r.err;
}

TEST_F(CommandLine, CheckChangesNothingAndEndsWithOneLineToActOn) {
  tiny::MakeTables(from, to, {});
  {
    // An old table whose names are wider on disk than the new column keeps.
    fs::remove(from / "a.ADT");
    const std::array columns{store::ColumnSpec{"Name", store::AdtType::kCharacter, 30}};
    store::Table::Create(from / "a.ADT", columns);
    auto table = store::Table::Open(from, "a.ADT", store::OpenMode::kExclusive, "fill");
    for (std::string_view name : {"ann", "a name longer than ten"}) {
      table->StartNew();
      table->SetText(0, name);
      table->Post();
    }
  }
  const auto before = FolderBytes(to);
  const Result ready = Probe({"--check", "--from", from.string(), "--to", to.string()});
  EXPECT_EQ(ready.status, 0) << ready.out << ready.err;
  EXPECT_NE(ready.out.find("FromA -> ToA, source column 1 'Name' -> destination column 1 'Name' (keeps 10 "
                           "characters): 1 text\n      record 2: 'a name longer than ten' (22 characters)\n"),
            std::string::npos)
      << ready.out;
  EXPECT_TRUE(ready.out.ends_with("\nready to convert\n")) << ready.out;
  EXPECT_EQ(FolderBytes(to), before);

  fs::remove(from / "b.ADT");
  const Result missing = Probe({"--check", "--from", from.string(), "--to", to.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("  FromB (b.ADT): missing\n"), std::string::npos) << missing.out;
  EXPECT_TRUE(missing.out.ends_with("\n1 problem would stop the run\n")) << missing.out;
  EXPECT_EQ(FolderBytes(to), before);

  // The run that follows a clean check completes, and its summary counts the text it cut.
  tiny::MakeTable(from, "b.ADT", {"x"});
  const Result run = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Cut\n"), std::string::npos) << run.out;
  const std::regex cutRow(R"(FromA -> ToA +2 +2 +\d+\.\d\d +1\n)");
  EXPECT_TRUE(std::regex_search(run.out, cutRow)) << run.out;
}

TEST_F(CommandLine, WhatComesFromAFileCannotDriveTheTerminal) {
  tiny::MakeTables(from, to, {"ann"});
  // A destination folder whose name holds an escape sequence, and a source text that does too.
  const fs::path odd = root / "new\x1b[2J";
  fs::create_directories(odd);
  tiny::MakeTable(odd, "a6.ADT");
  const Result r = Probe({"--from", from.string(), "--to", odd.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("new\\x1B[2J"), std::string::npos) << r.err;
}

TEST_F(CommandLine, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases{
      {"--bogus"},
      {"--to", to.string()},
      {"--from"},
      {"--from", from.string(), "stray"},
      {"--settings", ini.string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const Result r = Probe(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Try 'upgradetiny --help'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// On Linux the window is a module beside the program, loaded only to open the window: a program copied
// without it still converts on the command line, and says so when asked for its window. A build without
// the window says that it has none.
TEST_F(CommandLine, TheCommandLineRunsWithoutTheWindow) {
  const fs::path alone = root / "program alone";
  fs::create_directories(alone);
  const fs::path program = alone / fs::path(PROBE_PROGRAM).filename();
  fs::copy_file(PROBE_PROGRAM, program);
  tiny::MakeTables(from, to, {"ann"});
  const Result run = RunProgram(program.string(), {"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SummaryRows(run.out), (std::vector<std::string>{"FromA -> ToA 1 1", "FromB -> ToB 1 1"})) << run.out;

#if UPGRADE_WITH_WINDOW
  const Result window = RunProgram(program.string(), {});
  EXPECT_EQ(window.status, 1);
  EXPECT_EQ(window.err.rfind("The window cannot be opened: ", 0), 0u) << window.err;
  EXPECT_NE(window.err.find((alone / "upgrade_window.so").string()), std::string::npos) << window.err;

  // Beside its module, every program opens its window (drawn off screen) and saves its picture.
  for (const std::string& deliverable : std::vector<std::string>{DELIVERABLES}) {
    SCOPED_TRACE(deliverable);
    const fs::path picture = root / (fs::path(deliverable).filename().string() + ".png");
    const Result shown = RunProgram(deliverable, {"--screenshot=" + picture.string()},
                                    {{"QT_QPA_PLATFORM", "offscreen"}, {"UPGRADE_ADS_INI", ini.string()}});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(fs::exists(picture));
  }
#else
  for (const std::string& deliverable : std::vector<std::string>{DELIVERABLES}) {
    const std::string name = fs::path(deliverable).filename().string();
    SCOPED_TRACE(name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--screenshot=" + (root / "x.png").string()}}) {
      const Result window = RunProgram(deliverable, args, {{"UPGRADE_ADS_INI", ini.string()}});
      EXPECT_EQ(window.status, 2);
      EXPECT_EQ(window.out, "");
      EXPECT_EQ(window.err, name + ": this build has no window; convert with --from and --to\n"
                                   "Try '" + name + " --help' for more information.\n");
    }
    EXPECT_FALSE(fs::exists(root / "x.png"));
    EXPECT_FALSE(fs::exists(ini));
  }
#endif
}

TEST_F(CommandLine, HelpAndVersion) {
  const Result help = Probe({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"Tiny Conversion Program", "--from <DIR>", "--to <DIR>", "--settings <FILE>", "--check"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
  }
  EXPECT_EQ(help.out.find("screenshot"), std::string::npos);

  for (const std::string& program : std::vector<std::string>{DELIVERABLES}) {
    SCOPED_TRACE(program);
    const Result version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, fs::path(program).filename().string() + " " UPGRADE_VERSION "\n");
  }
}

}  // namespace
