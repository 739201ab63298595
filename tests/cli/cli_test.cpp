// The programs on the terminal: what they print, where, and their exit status. Every run has no display.

#include <gtest/gtest.h>

#include "store/table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "folder_snapshot.h"
#include "tiny_plan.h"

namespace {

namespace fs = std::filesystem;

using childprocess::Result;

Result RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const childprocess::Environment& env = {}, const fs::path& cwd = {}) {
  return childprocess::Run(program, args, env, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "UPGRADE_ADS_INI"}, 60,
                           cwd.string());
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

using testkit::ReadFolder;

// The summary's rows, "a.ADT -> a6.ADT 2 2" with the seconds left out.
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
  // The folders, then where the 6.xx files were copied before the first change, then the steps.
  const std::string copied = "Note: the 6.xx files as they were before this run are copied to " + to.string() + "/before-upgradetiny-";
  EXPECT_EQ(r.out.find(copied), r.out.find('\n', r.out.find('\n') + 1) + 1) << r.out;
  const std::string afterCopy = r.out.substr(r.out.find('\n', r.out.find(copied)) + 1);
  EXPECT_EQ(r.out.rfind("Old folder:  " + from.string() + " (--from)\n"
                        "6.xx folder: " + to.string() + " (--to)\n", 0), 0u) << r.out;
  EXPECT_EQ(afterCopy.rfind(
                "[ 50%] Alpha File Converted\n"
                "[ 90%] Beta File Converted\n"
                "[100%] All Files Converted\n"
                "All Files have been Converted!\n",
                0),
            0u)
      << r.out;
  EXPECT_EQ(SummaryRows(r.out), (std::vector<std::string>{"a.ADT -> a6.ADT 2 2", "b.ADT -> b6.ADT 2 2"})) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nTotal, 2 tables +4 +4 +\d+\.\d\d +0\nTo prove every record arrived: upgradetiny --verify --from \S+ --to \S+\n$)")))
      << r.out;
}

// The folders are named before anything changes, made absolute, with where each came from.
TEST_F(CommandLine, TheRunNamesItsFoldersAndWhereEachCameFrom) {
  tiny::MakeTables(from, to, {"ann"});
  WriteIni(to.string() + "/;1");
  // A relative folder is shown as the run reads it: in the folder the program was started in.
  const Result r = RunProgram(PROBE_PROGRAM, {"--from", "old", "--settings", ini.string()}, {}, root);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("Note: the 6.xx files as they were")),
            "Old folder:  " + from.string() + " (--from)\n"
            "6.xx folder: " + to.string() + "/ (quarrowbol in " + ini.string() + ")\n");
}

TEST_F(CommandLine, AFailedOpenCheckNamesBothFoldersAndFails) {
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Old folder:  " + from.string() + " (--from)\n6.xx folder: " + to.string() + " (--to)\n");
  const std::string box = "Error: Files do not exist in this folder.  Try again.\n";
  // Under each fixed message, the folder and the cause; neither folder holds a table of the plan.
  EXPECT_EQ(r.err, box + "  old folder (--from): " + from.string() + "\n" + "  the old folder " + from.string() +
                       " holds none of the tables of release tiny (a.ADT and the others): is it the folder of the old "
                       "installation's data?\n" +
                       box + "  6.xx folder (--to): " + to.string() + "\n" + "  the 6.xx folder " + to.string() +
                       " holds none of the 6.xx tables (a6.ADT and the others): is 6.xx installed here?\n" +
                       "  nothing was changed\n");
}

TEST_F(CommandLine, ALaterTableMissingStopsTheRunBeforeAnyChange) {
  tiny::MakeTables(from, to, {"ann"});
  fs::remove(from / "b.ADT");
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Alpha File Converted"), std::string::npos) << r.out;
  // The standard error report as it always read, the component's name in front; the file on the line under it.
  EXPECT_EQ(r.err.rfind("Error: FromB: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\n  FromB is b.ADT in the old folder\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
  EXPECT_EQ(store::Table::Open(to, "a6.ADT", store::OpenMode::kShared, "check", store::FileSystem::System())->LiveRecordCount(), 0u);
}

// A failure inside a step: its row says how far the step got and what the 6.xx table holds now.
TEST_F(CommandLine, TheSummaryListsTheStepAFailureEnded) {
  tiny::MakeTables(from, to, {"ann", "bob", "cid"});
  // Beside the names, a column the bulk copy of the second step cannot carry: a number on the old side,
  // a text on the 6.xx side, where two records wait to be replaced.
  fs::remove(from / "b.ADT");
  fs::remove(to / "b6.ADT");
  const std::array numberAfter{store::ColumnSpec{"Name", store::AdtType::kCharacter, 10},
                               store::ColumnSpec{"Other", store::AdtType::kInteger}};
  store::Table::Create(from / "b.ADT", numberAfter, store::FileSystem::System());
  const std::array textAfter{store::ColumnSpec{"Name", store::AdtType::kCharacter, 10},
                             store::ColumnSpec{"Other", store::AdtType::kCharacter, 4}};
  store::Table::Create(to / "b6.ADT", textAfter, store::FileSystem::System());
  {
    auto table = store::Table::Open(to, "b6.ADT", store::OpenMode::kExclusive, "fill", store::FileSystem::System());
    for (int i = 0; i < 2; ++i) {
      table->StartNew();
      table->Post();
    }
  }
  const Result r = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The step had emptied its table when the copy failed: it holds nothing now.
  EXPECT_EQ(SummaryRows(r.out), (std::vector<std::string>{"a.ADT -> a6.ADT 3 3", "b.ADT -> b6.ADT 0 0"})) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(b6\.ADT +0 +0 +\d+\.\d\d +0  the run stopped here\n)"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nTotal, 2 tables +3 +3 )"))) << r.out;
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

// No 6.xx folder from --to or the settings is a usage error, said first, before anything is opened.
TEST_F(CommandLine, WithoutADestinationTheSettingsFileSaysWhy) {
  fs::create_directories(root / "folder.ini");
  const struct {
    const char* name;
    fs::path file;
    std::string content;  // nothing written when empty
    std::string why;
  } cases[] = {
      {"no file", root / "none.ini", "", "does not exist"},
      {"no key", ini, "[Databases]\nVersion=0\n", "has no quarrowbol key (or an empty one) in section [Databases]"},
      {"too short", ini, "[Databases]\nquarrowbol=ab\n",
       "has quarrowbol=ab, which names no folder once its last two characters are dropped"},
      {"a folder", root / "folder.ini", "", "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) std::ofstream(c.file) << c.content;
    for (const bool check : {false, true}) {
      std::vector<std::string> args{"--from", from.string(), "--settings", c.file.string()};
      if (check) args.push_back("--check");
      const Result r = Probe(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("upgradetiny: --to is missing, and the settings file " + c.file.string() + " " + c.why, 0), 0u)
          << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(root / "none.ini"));
}

TEST_F(CommandLine, CheckChangesNothingAndEndsWithOneLineToActOn) {
  tiny::MakeTables(from, to, {});
  {
    // An old table whose names are wider on disk than the new column keeps.
    fs::remove(from / "a.ADT");
    const std::array columns{store::ColumnSpec{"Name", store::AdtType::kCharacter, 30}};
    store::Table::Create(from / "a.ADT", columns, store::FileSystem::System());
    auto table = store::Table::Open(from, "a.ADT", store::OpenMode::kExclusive, "fill", store::FileSystem::System());
    for (std::string_view name : {"ann", "a name longer than ten"}) {
      table->StartNew();
      table->SetText(0, name);
      table->Post();
    }
  }
  const auto before = ReadFolder(to);
  const Result ready = Probe({"--check", "--from", from.string(), "--to", to.string()});
  EXPECT_EQ(ready.status, 0) << ready.out << ready.err;
  EXPECT_NE(ready.out.find("a.ADT -> a6.ADT, source column 1 'Name' -> destination column 1 'Name' (keeps 10 "
                           "characters): 1 text\n      record 2: 'a name longer than ten' (22 characters)\n"),
            std::string::npos)
      << ready.out;
  EXPECT_TRUE(ready.out.ends_with("\nready to convert\n")) << ready.out;
  EXPECT_EQ(ReadFolder(to), before);

  fs::remove(from / "b.ADT");
  const Result missing = Probe({"--check", "--from", from.string(), "--to", to.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("  b.ADT (old folder): missing\n"), std::string::npos) << missing.out;
  EXPECT_TRUE(missing.out.ends_with("\n1 problem would stop the run\n")) << missing.out;
  EXPECT_EQ(ReadFolder(to), before);

  // The run that follows a clean check completes, and its summary counts the text it cut.
  tiny::MakeTable(from, "b.ADT", {"x"});
  const Result run = Probe({"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Cut\n"), std::string::npos) << run.out;
  const std::regex cutRow(R"(a\.ADT -> a6\.ADT +2 +2 +\d+\.\d\d +1\n)");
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

// Someone at a terminal is told why the run pauses before its first step and at its end; what goes to a
// file or a pipe stays as it was.
TEST_F(CommandLine, TheCopyAndTheRecordAreToldOnATerminalOnly) {
  const std::vector<std::string> args{"--from", from.string(), "--to", to.string()};
  tiny::MakeTables(from, to, {"ann", "bob"});
  const Result piped = Probe(args);
  EXPECT_EQ(piped.status, 0) << piped.err;
  for (const char* words : {"Copying", "Copied", "Recording", "Recorded"}) {
    EXPECT_EQ(piped.out.find(words), std::string::npos) << piped.out;
    EXPECT_EQ(piped.err.find(words), std::string::npos) << piped.err;
  }

  for (const fs::path& folder : {from, to}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  tiny::MakeTables(from, to, {"ann", "bob"});
  // `script` runs the program with a terminal for its output, and passes on what it printed.
  std::string command = PROBE_PROGRAM;
  for (const std::string& arg : args) command += " '" + arg + "'";
  const Result shown = childprocess::Run("/usr/bin/script", {"-qec", command, "/dev/null"}, {},
                                         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "UPGRADE_ADS_INI"});
  EXPECT_EQ(shown.status, 0) << shown.out;
  const std::string& out = shown.out;
  const std::size_t copying = out.find("Copying the 6.xx files before converting ...");
  const std::size_t firstStep = out.find("Alpha File Converted");
  const std::size_t recording = out.find("Recording how the run left the 6.xx files ...");
  ASSERT_NE(copying, std::string::npos) << out;
  ASSERT_NE(recording, std::string::npos) << out;
  EXPECT_LT(copying, firstStep) << out;
  EXPECT_LT(firstStep, recording) << out;
  std::smatch copied;
  ASSERT_TRUE(std::regex_search(out, copied, std::regex(R"(Copied the 6\.xx files before converting: (\d+(?:\.\d)?) (bytes|KB) in \d+\.\d s)")))
      << out;
  std::uintmax_t tables = 0;  // what the copy holds: both 6.xx tables as they were before the run
  for (const auto& entry : fs::directory_iterator(to)) {
    if (!entry.path().filename().string().starts_with("before-")) continue;
    tables += fs::file_size(entry.path() / "a6.ADT") + fs::file_size(entry.path() / "b6.ADT");
  }
  const double bytes = std::stod(copied[1].str()) * (copied[2].str() == "KB" ? 1024 : 1);
  EXPECT_NEAR(bytes, static_cast<double>(tables), 52) << out;
  EXPECT_LT(copied.position(0), firstStep) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(Recorded how the run left the 6\.xx files: \d+(\.\d)? (bytes|KB) in \d+\.\d s)")))
      << out;
}

// A --restore path that is no folder is no copy to keep: the answer says what to give, and changes nothing.
TEST_F(CommandLine, ARestorePathThatIsNoFolderSaysWhatToGive) {
  tiny::MakeTables(from, to, {"ann"});
  const struct {
    const char* name;
    fs::path given;
    std::string why;
  } cases[] = {
      {"a path that does not exist", to / "before-upgradetiny-2020", "does not exist"},
      {"a table's file", to / "a6.ADT", "is a file, not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ReadFolder(to);
    const Result r = RunProgram(PROBE_PROGRAM, {"--restore", c.given.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.given.string() + " " + c.why +
                         ": give --restore the 6.xx folder, to list the copies the runs made in it, or one of those "
                         "copies (a folder before-<program>-<date>-<time> inside it).\n");
    EXPECT_EQ(ReadFolder(to), before);
  }
}

// A run stopped while it copied leaves a copy without its manifest, which can never be restored. Given the
// 6.xx folder, --restore lists it as incomplete, with the room it takes, beside the copies that are whole;
// --check lists them all with their dates, how their runs ended and their sizes.
// Each copy with what it is and the command that restores it, its path quoted as a prompt needs it (here a
// folder with a blank); of two runs' copies the oldest, from before any conversion, is marked.
TEST_F(CommandLine, CopiesAreListedWithTheirStateAndSize) {
  const fs::path six = root / "6xx data";
  fs::create_directories(six);
  tiny::MakeTables(from, six, {"ann", "bob"});
  ASSERT_EQ(Probe({"--from", from.string(), "--to", six.string()}).status, 0);
  ASSERT_EQ(Probe({"--from", from.string(), "--to", six.string()}).status, 0);
  const fs::path stopped = six / "before-upgradetiny-20201231-235958";
  fs::create_directories(stopped);
  std::ofstream(stopped / "a6.ADT", std::ios::binary) << std::string(3000, 'x');

  const Result listed = RunProgram(PROBE_PROGRAM, {"--restore", six.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const std::string copyName = R"(before-upgradetiny-\d{8}-\d{6}(-2)?)";
  const std::string command = "\\n    upgradetiny --restore \"" + six.string() + "/" + copyName + "\"\\n";
  const std::string whole = copyName + R"(  \(upgradetiny, made \d{4}-\d\d-\d\d \d\d:\d\d:\d\d, \d+\.\d KB, the run completed)";
  const std::regex oldest(whole + "; the oldest here, from before the first of these runs\\)" + command);
  const std::regex later(whole + "\\)" + command);
  EXPECT_TRUE(std::regex_search(listed.out, oldest)) << listed.out;
  EXPECT_TRUE(std::regex_search(listed.out, later)) << listed.out;
  EXPECT_NE(listed.out.find(stopped.string() + "  (upgradetiny, made 2020-12-31 23:59:58, 2.9 KB, incomplete: the run was "
                                               "stopped while copying; it cannot be restored and may be deleted)\n  "),
            std::string::npos)
      << listed.out << "\nan incomplete copy is neither the oldest nor given a command";

  const Result checked = Probe({"--check", "--from", from.string(), "--to", six.string()});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("Copies earlier runs made in the 6.xx folder"), std::string::npos) << checked.out;
  EXPECT_TRUE(std::regex_search(checked.out, oldest)) << checked.out;
  EXPECT_TRUE(std::regex_search(checked.out, later)) << checked.out;
  EXPECT_NE(checked.out.find("  before-upgradetiny-20201231-235958  (upgradetiny, made 2020-12-31 23:59:58, 2.9 KB, "
                             "incomplete"),
            std::string::npos)
      << checked.out;
}

// A line that cannot be meant as typed is refused before anything is opened, in words that say which
// option and what it needs, and how the line should have been typed.
TEST_F(CommandLine, UsageErrorsSayWhatToTypeAndExitWithTwo) {
  const std::string f = from.string();
  const std::string t = to.string();
  const std::string example = "--from /srv/quarrowt/data --to /srv/quarrow6/data";
  const std::string restoreAlone = "--restore goes alone: it takes no --from, --to, --check or --verify";
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--bogus"}, "there is no option --bogus"},
      {{"--form", f, "--to", t}, "there is no option --form (did you mean --from?)"},
      {{"--FROM", f}, "there is no option --FROM (did you mean --from?)"},
      {{"-from", f, "--to", t}, "-from is no option: options start with --, as in --from"},
      {{"/from", f, "/to", t}, "/from is no option here: options start with --, as in --from"},
      {{"--from", f, "/check"}, "/check is no option here: options start with --, as in --check"},
      {{"--from"}, "--from needs the folder of the old release's tables, as in --from /srv/quarrowt/data (a folder "
                   "with blanks must be in double quotes)"},
      {{"--from", "--to", t}, "--from needs the folder of the old release's tables, as in --from /srv/quarrowt/data "
                              "(a folder with blanks must be in double quotes)"},
      {{"--from", f, "--to"}, "--to needs the 6.xx data folder, as in --to /srv/quarrow6/data (a folder with "
                              "blanks must be in double quotes)"},
      {{"--restore"}, "--restore needs a copy's folder (before-...), or the 6.xx data folder to list its copies, as "
                      "in --restore /srv/quarrow6/data (a folder with blanks must be in double quotes)"},
      {{"--from", f, "--settings"}, "--settings needs an ads.ini file (a folder with blanks must be in double quotes)"},
      {{"--from", f, "--to", "a", "--to", "b c"}, "--to is given twice (a and \"b c\"): give it once"},
      {{"--from", "/srv/Program", "Files/Quarrow", "5", "--to", t},
       "--from /srv/Program is followed by Files/Quarrow 5, which is no option: a folder with blanks must be in "
       "double quotes, as in --from \"/srv/Program Files/Quarrow 5\""},
      {{"--check=yes", "--from", f}, "--check takes no value (it was given as --check=yes)"},
      {{"stray"}, "unexpected argument stray: options start with --, and each folder goes after its option, as in " +
                      example},
      {{"--from", f, "--check", "stray"}, "unexpected argument stray: options start with --, and each folder goes "
                                          "after its option, as in " + example},
      {{"--from", f, "--", t}, "unexpected argument --: options start with --, and each folder goes after its "
                               "option, as in " + example},
      {{"--to", t}, "--from is missing: give the folder of the old release's tables, and the 6.xx data folder with "
                    "--to, as in upgradetiny " + example},
      {{"--settings", ini.string()}, "--from is missing: give the folder of the old release's tables, and the 6.xx "
                                     "data folder with --to, as in upgradetiny " + example},
      {{"--check", "--verify", "--from", f, "--to", t},
       "--check and --verify go one at a time: --check before the conversion, --verify after it"},
      {{"--restore", t, "--check"}, restoreAlone},
      {{"--restore", t, "--verify"}, restoreAlone},
      {{"--restore", t, "--from", f}, restoreAlone},
      {{"--to", t, "--restore", t}, restoreAlone},
      {{"--force", "--from", f, "--to", t}, "--force goes with --restore only"},
      {{"--from", "", "--to", t}, "--from names no folder (it is empty)"},
      {{"--from", f, "--to", ""}, "--to names no folder (it is empty)"},
  };
  tiny::MakeTables(from, to, {"ann"});
  const auto before = ReadFolder(to);
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    SCOPED_TRACE(line);
    const Result r = Probe(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "upgradetiny: " + c.reason + "\nTry 'upgradetiny --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadFolder(to), before);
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
  EXPECT_EQ(SummaryRows(run.out), (std::vector<std::string>{"a.ADT -> a6.ADT 1 1", "b.ADT -> b6.ADT 1 1"})) << run.out;

#if UPGRADE_WITH_WINDOW
  const Result window = RunProgram(program.string(), {}, {{"QT_QPA_PLATFORM", "offscreen"}});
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

// Asked for its window where there is no display, a program says so and how to convert without one,
// instead of ending in Qt's advice to reinstall it.
TEST_F(CommandLine, WithoutADisplayTheWindowSaysHowToConvertWithoutOne) {
  if (!UPGRADE_WITH_WINDOW) GTEST_SKIP() << "a build without the window says so instead (TheCommandLineRunsWithoutTheWindow)";
  const std::string program = std::vector<std::string>{DELIVERABLES}[1];
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string why;
  } cases[] = {
      {"no display named", {}, "no display is set"},
      {"a display nobody answers on", {{"DISPLAY", ":97"}}, "could not connect to display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunProgram(program, {}, c.env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("upgrade5x: the window cannot open: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("upgrade5x --from OLD_FOLDER --to NEW_FOLDER"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
  }
}

TEST_F(CommandLine, HelpAndVersion) {
  const Result help = Probe({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"Tiny Conversion Program", "--from <DIR>", "--to <DIR>", "--settings <FILE>", "--check",
                           "a folder with blanks must be in double quotes",
                           "\n  upgradetiny --check --from /srv/quarrowt/data --to /srv/quarrow6/data\n"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
  }
  EXPECT_EQ(help.out.find("screenshot"), std::string::npos);
  const Result windowsHelp = Probe({"/?"});
  EXPECT_EQ(windowsHelp.status, 0);
  EXPECT_EQ(windowsHelp.out, help.out);

  // The version names the commit the sources are at now: a build after a commit is never stale.
  const Result git = childprocess::Run("/usr/bin/git", {"-C", UPGRADE_SOURCE_DIR, "rev-parse", "--short=12", "HEAD"});
  const bool haveGit = git.status == 0;
  const std::string head = git.out.substr(0, git.out.find_last_not_of(" \n") + 1);
  const std::regex line(R"((\S+) (\S+), commit ([0-9a-f]{12}) of \d{4}-\d\d-\d\d(, with changes not yet committed)?\n)");
  for (const std::string& program : std::vector<std::string>{DELIVERABLES}) {
    SCOPED_TRACE(program);
    const Result version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(version.out, m, line)) << version.out;
    EXPECT_EQ(m[1].str(), fs::path(program).filename().string());
    EXPECT_EQ(m[2].str(), UPGRADE_VERSION);
    if (haveGit) {
      EXPECT_EQ(m[3].str(), head) << "built from another commit than the sources are at: rebuild";
    }
  }
}

// The tools answer a request for help on stdout; a wrong command line gets the same text on stderr.
TEST_F(CommandLine, ToolsAnswerHelpOnStandardOutput) {
  for (const std::string& tool : std::vector<std::string>{TOOLS}) {
    SCOPED_TRACE(tool);
    for (const char* ask : {"--help", "-h", "/?"}) {
      const Result help = RunProgram(tool, {ask});
      EXPECT_EQ(help.status, 0);
      EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
      EXPECT_EQ(help.err, "");
    }
    const Result wrong = RunProgram(tool, {"--bogus"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, RunProgram(tool, {"--help"}).out);
  }
}

}  // namespace
