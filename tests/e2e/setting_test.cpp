// The destination folder taken from ads.ini, as the 6.xx application writes it: a folder with an accent
// in its name, the setting once in the system's ANSI code page and once in UTF-8, each converted into by
// the command line run without --to. On Windows (under wine in the test runs) the ANSI bytes are read in
// the ANSI code page; on Linux the bytes are the folder's name as they are.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plans/plans.h"
#include "shell/console/command_line.h"
#include "store/table.h"
#include "store/utf8_path.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(SettingFolder, AnAnsiOrUtf8SettingNamesTheFolderTheRunConverts) {
#ifdef _WIN32
  const fs::path base = fs::temp_directory_path() / ("upgrade-e2e-setting-" + std::to_string(::GetCurrentProcessId()));
#else
  const fs::path base = fs::temp_directory_path() / ("upgrade-e2e-setting-" + std::to_string(::getpid()));
#endif
  fs::remove_all(base);
  const fs::path old = base / "old";
  tools::GenerateSample(old, {.release = tools::Release::k211, .bills = 20, .seed = 4});
  const fs::path utf8Folder = base / "utf8" / store::PathFromUtf8("Donn\xC3\xA9" "es");
#ifdef _WIN32
  const fs::path ansiFolder = base / "ansi" / store::PathFromUtf8("Donn\xC3\xA9" "es");
  char ansi[MAX_PATH * 2] = {};
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, 0, ansiFolder.c_str(), -1, ansi, sizeof ansi, nullptr, &lossy);
  ASSERT_FALSE(lossy) << "the ANSI code page " << ::GetACP() << " has no letter e with an acute accent";
  const std::string ansiValue = ansi;
#else
  const fs::path ansiFolder = base / "ansi" / "Donn\xE9" "es";
  const std::string ansiValue = ansiFolder.string();
#endif
  ASSERT_EQ(ansiValue.find("\xC3\xA9"), std::string::npos);  // not UTF-8

  struct Case {
    const char* name;
    fs::path folder;
    std::string value;  // the folder as the setting spells it
  };
  const Case cases[] = {
      {"ANSI", ansiFolder, ansiValue},
      {"UTF-8", utf8Folder, store::Utf8(utf8Folder)},
  };
  const plans::Plan& plan = plans::Plan211();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::MakeV6Folder(c.folder);
    const fs::path ini = base / (std::string(c.name) + ".ini");
    std::ofstream(ini, std::ios::binary) << "[Databases]\r\nquarrowbol=" << c.value << ";1\r\n";
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out != nullptr && err != nullptr);
    const int status = shell::RunCommandLine(plan, {"--from", store::Utf8(old), "--settings", store::Utf8(ini)},
                                             shell::Terminal{out, err}, store::FileSystem::System());
    EXPECT_EQ(status, shell::kExitCompleted) << ReadAll(out) << ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    // The first step's table holds the carriers now.
    const std::string table(plan.steps.front().destination->file);
    EXPECT_GT(store::Table::Open(c.folder, table, store::OpenMode::kShared, table, store::FileSystem::System())->LiveRecordCount(), 0u);
  }
  fs::remove_all(base);
}

}  // namespace
