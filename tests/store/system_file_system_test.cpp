// The real file system of the system the tests run on (POSIX or Win32): opens that exclude each other, and
// folder and file names outside ASCII, the same everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "store/system_path.h"
#include "store/table.h"
#include "store/utf8_path.h"
#include "store_test_util.h"

namespace {

using store::OpenMode;
using store::StoreError;
using store::Table;

StoreError::Kind SecondOpen(const std::filesystem::path& folder, OpenMode first, OpenMode second, std::string* text) {
  auto held = Table::Open(folder, "t.adt", first, "first", store::FileSystem::System());
  try {
    Table::Open(folder, "T.ADT", second, "second", store::FileSystem::System());
  } catch (const StoreError& e) {
    *text = e.what();
    return e.kind();
  }
  return StoreError::Kind::kUsage;  // stands for "opened"
}

TEST(StoreSystemFileSystem, OpensExcludeEachOtherAsTheirModesSay) {
  testing_store::TempFolder dir;
  const std::filesystem::path folder = dir.path() / store::PathFromUtf8("Données данные ✓");
  std::filesystem::create_directory(folder);
  Table::Create(folder / "T.ADT", std::vector<store::ColumnSpec>{{"Name", store::AdtType::kCharacter, 10}}, store::FileSystem::System());
  const std::string table = "'" + store::Utf8(folder / "T.ADT") + "'";
  struct Case {
    OpenMode first, second;
    bool refused;
    std::string words;
  };
  const Case cases[] = {
      {OpenMode::kShared, OpenMode::kShared, false, ""},
      {OpenMode::kShared, OpenMode::kExclusive, true, " is in use by another program and cannot be opened exclusively"},
      {OpenMode::kExclusive, OpenMode::kShared, true, " is in use by another program and cannot be opened for reading"},
      {OpenMode::kExclusive, OpenMode::kExclusive, true,
       " is in use by another program and cannot be opened exclusively"},
  };
  for (const Case& c : cases) {
    std::string text;
    const StoreError::Kind kind = SecondOpen(folder, c.first, c.second, &text);
    if (c.refused) {
      EXPECT_EQ(kind, StoreError::Kind::kInUse);
      EXPECT_EQ(text, "second: " + table + c.words);
    } else {
      EXPECT_EQ(kind, StoreError::Kind::kUsage) << text;
    }
  }
  // Closed, the table opens exclusively again, and a name that is not there is missing whatever the system.
  EXPECT_NO_THROW(Table::Open(folder, "T.ADT", OpenMode::kExclusive, "again", store::FileSystem::System()));
  try {
    Table::Open(folder, "Ø.ADT", OpenMode::kShared, "missing", store::FileSystem::System());
    ADD_FAILURE() << "opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::kNotFound);
    EXPECT_EQ(std::string(e.what()), "missing: the table 'Ø.ADT' does not exist in the folder '" + store::Utf8(folder) + "'");
  }
}

// A folder past 260 characters: Windows takes such a path only in its long form, which the store gives
// every call (system_path.h). Tables are made, found without regard to case, and moved aside there.
TEST(StoreSystemFileSystem, WorksInAFolderPastTheOldPathLimit) {
  testing_store::TempFolder dir;
  std::filesystem::path folder = dir.path();
  while (folder.native().size() <= 300) {
    folder /= "a folder name of some forty characters";
    std::filesystem::create_directory(store::SystemPath(folder));
  }
  Table::Create(folder / "T.ADT", std::vector<store::ColumnSpec>{{"Name", store::AdtType::kCharacter, 10}}, store::FileSystem::System());
  {
    auto table = Table::Open(folder, "t.adt", OpenMode::kExclusive, "long", store::FileSystem::System());
    table->StartNew();
    table->SetText(0, "ann");
    table->Post();
  }
  store::FileSystem& files = store::FileSystem::System();
  files.Rename(folder / "T.ADT", folder / "U.ADT");
  auto table = Table::Open(folder, "U.ADT", OpenMode::kShared, "moved", store::FileSystem::System());
  EXPECT_EQ(table->LiveRecordCount(), 1u);

  // The calls around the tables there too: a copy folder made and taken away, a file replaced whole and
  // removed, the free space and one file under two names.
  const std::filesystem::path copy = folder / "before-a-copy-of-the-tables";
  EXPECT_TRUE(files.CreateFolder(copy));
  EXPECT_FALSE(files.CreateFolder(copy));
  EXPECT_EQ(files.ListFolder(folder).size(), 2u);
  files.RemoveFolder(copy);
  EXPECT_TRUE(files.CreateFolder(copy));
  files.RemoveFolder(copy);
  EXPECT_TRUE(files.FreeSpace(folder).has_value());
  EXPECT_TRUE(files.SameFile(folder / "U.ADT", folder / "." / "U.ADT"));
  EXPECT_FALSE(files.SameFile(folder / "U.ADT", folder / "V.ADT"));
  const std::filesystem::path ini = folder / "ads.ini";
  for (const char* text : {"first", "second"}) {
    auto fresh = files.CreateBeside(ini);
    ASSERT_TRUE(fresh.has_value());
    fresh->file->WriteAt(0, std::as_bytes(std::span(text, std::strlen(text))));
    fresh->file->Close();
    files.Replace(fresh->path, ini);
  }
  EXPECT_EQ(files.Open(ini, OpenMode::kShared)->Size(), 6u);
  files.Remove(ini);
  EXPECT_EQ(files.ListFolder(folder), std::vector<std::string>{"U.ADT"});
}

#ifdef _WIN32
// The long form skips the system's clean-up of a path, so it is done first: every spelling of a path means
// what it means in its short form. Relative cases are worked out from the current folder.
TEST(StoreSystemFileSystem, TheLongFormMeansWhatTheShortFormMeans) {
  const std::wstring here = std::filesystem::current_path().native();
  const struct {
    std::wstring given;
    std::wstring meant;
  } cases[] = {
      {LR"(C:\a\b\..\c)", LR"(\\?\C:\a\c)"},
      {LR"(C:/a/./b)", LR"(\\?\C:\a\b)"},
      {LR"(C:\a\b. .)", LR"(\\?\C:\a\b)"},
      {LR"(C:\a\b\)", LR"(\\?\C:\a\b\)"},
      {LR"(\\server\share\x\..\y)", LR"(\\?\UNC\server\share\y)"},
      {LR"(\\?\C:\a\..\b)", LR"(\\?\C:\a\..\b)"},
      {LR"(sub\x)", LR"(\\?\)" + here + LR"(\sub\x)"},
      {LR"(C:\a\NUL)", LR"(\\.\NUL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(store::Utf8(c.given));
    EXPECT_EQ(store::SystemPath(c.given).native(), c.meant);
  }

  // Made absolute to be shown, a path keeps its kind: a server's share and the long form are not put on
  // the current drive, as std::filesystem::absolute of MinGW puts them. A folder keeps the trailing dots
  // and blanks of its name, which the paths of its tables keep too.
  const struct {
    std::wstring given;
    std::wstring shown;
  } shown[] = {
      {LR"(\\server\share\data)", LR"(\\server\share\data)"},
      {LR"(\\?\C:\a\b)", LR"(\\?\C:\a\b)"},
      {LR"(C:/a/b/)", LR"(C:\a\b\)"},
      {LR"(C:\a\b. )", LR"(C:\a\b. )"},
      {LR"(sub\x)", here + LR"(\sub\x)"},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(store::Utf8(c.given));
    EXPECT_EQ(store::AbsolutePath(c.given).native(), c.shown);
  }

  // The same table through spellings the clean-up makes one.
  testing_store::TempFolder dir;
  const std::filesystem::path folder = dir.path() / "tables";
  std::filesystem::create_directory(folder);
  Table::Create(folder / "T.ADT", std::vector<store::ColumnSpec>{{"Name", store::AdtType::kCharacter, 10}}, store::FileSystem::System());
  std::wstring slashes = folder.native();
  std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
  for (const std::filesystem::path& spelled : {folder / "nowhere" / "..", std::filesystem::path(slashes)}) {
    SCOPED_TRACE(store::Utf8(spelled));
    EXPECT_NO_THROW(Table::Open(spelled, "t.adt", OpenMode::kShared, "spelled", store::FileSystem::System()));
  }
  EXPECT_NO_THROW(store::FileSystem::System().Open(folder / L"T.ADT. ", OpenMode::kShared));
}
#endif

}  // namespace

namespace {

std::string Content(store::FileSystem& fs, const std::filesystem::path& path) {
  const auto file = fs.Open(path, OpenMode::kShared);
  std::string text(static_cast<std::size_t>(file->Size()), '\0');
  file->ReadAt(0, std::as_writable_bytes(std::span(text.data(), text.size())));
  return text;
}

void Write(store::File& file, std::string_view text) {
  file.WriteAt(0, std::as_bytes(std::span(text.data(), text.size())));
  file.Sync();
}

// What a restore asks of the system: a file's own kind, an open that refuses a link, a folder's identity
// under two of its names, and a file held open replaced by the one written beside it.
TEST(StoreSystemFileSystem, KindsIdentitiesAndAHeldFileReplaced) {
  store::FileSystem& fs = store::FileSystem::System();
  testing_store::TempFolder dir;
  const std::filesystem::path folder = dir.path() / store::PathFromUtf8("Données");
  std::filesystem::create_directory(folder);
  const std::filesystem::path file = folder / "T.ADT";
  Write(*fs.Create(file), "before");
  EXPECT_EQ(fs.KindOf(file), store::FileSystem::EntryKind::kRegular);
  EXPECT_EQ(fs.KindOf(folder / "missing"), store::FileSystem::EntryKind::kMissing);
  EXPECT_EQ(fs.KindOf(folder), store::FileSystem::EntryKind::kOther);
  ASSERT_TRUE(fs.IdentityOf(folder).has_value());
  EXPECT_EQ(fs.IdentityOf(folder), fs.IdentityOf(store::SystemPath(folder / "." )));
  EXPECT_NE(fs.IdentityOf(folder), fs.IdentityOf(dir.path()));
  EXPECT_FALSE(fs.IdentityOf(folder / "missing").has_value());

  auto held = fs.OpenUnlinked(file, OpenMode::kExclusive);
  auto fresh = fs.CreateBeside(file);
  ASSERT_TRUE(fresh.has_value());
  Write(*fresh->file, "after");
  fresh->file->Close();
  fs.ReplaceHeld(fresh->path, file, std::move(held));
  EXPECT_EQ(Content(fs, file), "after");
  std::vector<std::string> names = fs.ListFolder(folder);
  EXPECT_EQ(names, std::vector<std::string>{"T.ADT"});
  fs.OpenUnlinked(file, OpenMode::kExclusive)->Close();  // the hold ended

#ifndef _WIN32
  // A link, to a file or to nothing, is a link; its target is never opened through it.
  std::filesystem::create_symlink(file, folder / "link.ADT");
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.ADT");
  for (const char* name : {"link.ADT", "dangling.ADT"}) {
    EXPECT_EQ(fs.KindOf(folder / name), store::FileSystem::EntryKind::kLink) << name;
    try {
      fs.OpenUnlinked(folder / name, OpenMode::kExclusive);
      ADD_FAILURE() << name << " opened";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), StoreError::Kind::kUnsupported) << e.what();
    }
  }
  EXPECT_EQ(fs.IdentityOf(folder / "link.ADT"), fs.IdentityOf(file)) << "a link in the path is followed";
#endif
}

}  // namespace
