// "All Files Converted" in the window means the tables are on disk: right after the completion, while
// the window still holds them open, a copy of the destination files holds every converted record.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/qt/folder_field.h"
#include "shell/qt/main_window.h"
#include "store/table.h"
#include "tiny_plan.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;
using shell::qt::FolderField;
using shell::qt::MainWindow;
using windowtest::BoxAnswerer;
using windowtest::Find;

// Enough records that none would reach the disk if they waited for the table to close.
constexpr int kRecords = 3000;

std::string NameOf(int i) { return "n" + std::to_string(i); }

void FillSource(const fs::path& folder, const char* file) {
  auto table = store::Table::Open(folder, file, store::OpenMode::kExclusive, "fill", store::FileSystem::System());
  for (int i = 0; i < kRecords; ++i) {
    table->StartNew();
    table->SetText(0, NameOf(i));
    table->Post();
  }
  table->Flush();
}

// The names a copy of `file` holds; its header count must agree with the records in the file.
std::vector<std::string> NamesInCopy(const fs::path& folder, const char* file, const fs::path& scratch) {
  fs::create_directories(scratch);
  fs::copy_file(folder / file, scratch / file, fs::copy_options::overwrite_existing);
  auto table = store::Table::Open(scratch, file, store::OpenMode::kShared, file, store::FileSystem::System());
  std::vector<std::string> names;
  for (table->First(); !table->Eof(); table->Next()) names.emplace_back(table->GetText(0));
  EXPECT_EQ(table->LiveRecordCount(), names.size()) << file;
  return names;
}

TEST(WindowDurability, ConvertedTablesAreOnDiskBeforeTheWindowCloses) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path from = root / "old", to = root / "new";
  fs::create_directories(from);
  fs::create_directories(to);
  tiny::MakeTables(from, to, {});
  FillSource(from, "a.ADT");
  FillSource(from, "b.ADT");

  BoxAnswerer answerer;
  MainWindow window(tiny::kWithoutMessage, root / "ads.ini", store::FileSystem::System());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Find<FolderField>(window, "pathFrom")->setText(QString::fromStdString(from.string()));
  Find<FolderField>(window, "pathTo")->setText(QString::fromStdString(to.string()));
  Find<QPushButton>(window, "btnConvert")->click();
  ASSERT_EQ(Find<QLabel>(window, "TxtFileConverted")->text(), "All Files Converted");

  std::vector<std::string> expected;
  for (int i = 0; i < kRecords; ++i) expected.push_back(NameOf(i));
  // The window still holds both tables exclusively; copies of their files are what a crash would leave.
  EXPECT_EQ(NamesInCopy(to, "a6.ADT", root / "copy"), expected);
  EXPECT_EQ(NamesInCopy(to, "b6.ADT", root / "copy"), expected);
  EXPECT_TRUE(answerer.boxes.empty());
  window.close();
}

}  // namespace
