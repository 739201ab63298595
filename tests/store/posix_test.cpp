// The store on the real file system: locks between processes, read-only shared opens, file lookup without
// regard to case, and index files moved aside.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "store/table.h"
#include "store_test_util.h"

namespace {

using store::OpenMode;
using store::StoreError;
using store::Table;
using testing_store::TempFolder;

// Runs tables through the system's own file system, each test in a temporary folder of its own.
// Columns gives the shared layout, whose positions the tests use: 0 numbers itself, 1 is a text of
// ten characters, 2 is a memo. Fill adds records through an exclusive open, and OpenFails turns a
// refused open into its error kind and message. Two tests fork a child, one to hold a lock from
// another process and one to keep a file size limit away from the test runner.
std::vector<store::ColumnSpec> Columns() {
  return {{"Id", store::AdtType::kAutoInc}, {"Name", store::AdtType::kCharacter, 10}, {"Memo", store::AdtType::kMemo}};
}

// Record i gets the name "n" plus i and a memo of i bytes, so record 0 has an empty memo. Column 0
// is left alone because the table numbers it. The table closes on return, which releases the
// exclusive lock for the caller's next open.
void Fill(const std::filesystem::path& folder, const std::string& name, int records) {
  auto t = Table::Open(folder, name, OpenMode::kExclusive, name, store::FileSystem::System());
  for (int i = 0; i < records; ++i) {
    t->StartNew();
    t->SetText(1, "n" + std::to_string(i));
    t->SetBlob(2, std::string(static_cast<std::size_t>(i), 'x'));
    t->Post();
  }
}

// Opens under the label "T", which starts the expected messages. Only a StoreError is caught; an
// open that succeeds records a failure, and the returned kind is then a filler.
StoreError::Kind OpenFails(const std::filesystem::path& folder, const std::string& name, OpenMode mode,
                           std::string* message = nullptr) {
  try {
    Table::Open(folder, name, mode, "T", store::FileSystem::System());
  } catch (const StoreError& e) {
    if (message) *message = e.what();
    return e.kind();
  }
  ADD_FAILURE() << "opened";
  return StoreError::Kind::kUsage;
}

TEST(StorePosix, ExclusiveTableHeldByAnotherProcessIsRefused) {
  TempFolder dir;
  Table::Create(dir / "HELD.ADT", Columns(), store::FileSystem::System());
  // Two pipes fix the order of events: the child reports on ready once it holds the table, and
  // keeps it until release reaches end of file.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child must drop its own copy of the write end, or its read below would never see end of
    // file and it would wait forever.
    close(release[1]);
    int status = 0;
    try {
      auto t = Table::Open(dir.path(), "held.adt", OpenMode::kExclusive, "child", store::FileSystem::System());
      char c = 1;
      if (write(ready[1], &c, 1) != 1) status = 2;
      // End of file gives 0 and is the expected signal; only a negative result is an error.
      if (read(release[0], &c, 1) < 0) status = 3;
    } catch (...) {
      // An exception must not climb out into the child's copy of the test runner, so it becomes an
      // exit status.
      status = 1;
    }
    // Ends the child without running the test runner's exit handlers or the destructors of objects
    // copied from the parent, such as dir.
    _exit(status);
  }
  // With the parent's copy closed, a child that ends without reporting makes the read below return
  // 0, and the test fails instead of hanging.
  close(ready[1]);
  close(release[0]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  std::string message;
  EXPECT_EQ(OpenFails(dir.path(), "HELD.ADT", OpenMode::kExclusive, &message), StoreError::Kind::kInUse);
  EXPECT_EQ(message, "T: '" + (dir / "HELD.ADT").string() + "' is in use by another program and cannot be opened exclusively");
  EXPECT_EQ(OpenFails(dir.path(), "HELD.ADT", OpenMode::kShared), StoreError::Kind::kInUse);

  // Closing the last write end wakes the child. Waiting for its exit then makes sure the lock is
  // gone before the final open.
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NO_THROW(Table::Open(dir.path(), "HELD.ADT", OpenMode::kExclusive, "T", store::FileSystem::System()));
}

TEST(StorePosix, SharedReadersShareButBlockWriters) {
  TempFolder dir;
  Table::Create(dir / "T.ADT", Columns(), store::FileSystem::System());
  auto a = Table::Open(dir.path(), "T.ADT", OpenMode::kShared, "a", store::FileSystem::System());
  auto b = Table::Open(dir.path(), "T.ADT", OpenMode::kShared, "b", store::FileSystem::System());
  // Both readers live in this same process, so the refusal shows that locks count between handles
  // and not just between processes.
  EXPECT_EQ(OpenFails(dir.path(), "T.ADT", OpenMode::kExclusive), StoreError::Kind::kInUse);
}

TEST(StorePosix, SharedOpenLeavesTheFilesUntouched) {
  TempFolder dir;
  Table::Create(dir / "T.ADT", Columns(), store::FileSystem::System());
  Fill(dir.path(), "T.ADT", 5);
  // Copies of the bytes are compared at the end. For a root user the mode bits set below would not
  // stop a write, so this comparison carries the check.
  std::string table = testing_store::ReadFile(dir / "T.ADT");
  std::string memo = testing_store::ReadFile(dir / "T.ADM");
  chmod((dir / "T.ADT").c_str(), 0444);  // a read-only source still opens
  chmod((dir / "T.ADM").c_str(), 0444);
  {
    auto t = Table::Open(dir.path(), "t.adt", OpenMode::kShared, "T", store::FileSystem::System());
    std::string blob;
    // Reading each memo makes the shared open use the memo file as well as the table.
    for (t->First(); !t->Eof(); t->Next()) t->GetBlob(2, blob);
    EXPECT_EQ(t->LiveRecordCount(), 5u);
  }
  EXPECT_EQ(testing_store::ReadFile(dir / "T.ADT"), table);
  EXPECT_EQ(testing_store::ReadFile(dir / "T.ADM"), memo);
}

TEST(StorePosix, LookupIgnoresCaseAndRefusesAmbiguity) {
  TempFolder dir;
  Table::Create(dir / "Dft.Adt", Columns(), store::FileSystem::System());
  // Fill finds the table under a name in another case; otherwise this call would throw.
  Fill(dir.path(), "DFT.ADT", 2);
  for (const char* name : {"dft.adt", "DFT.ADT", "Dft.Adt"}) {
    SCOPED_TRACE(name);
    auto t = Table::Open(dir.path(), name, OpenMode::kShared, "T", store::FileSystem::System());
    // The path carries the name as it stands on the disk, not as the caller spelled it.
    EXPECT_EQ(t->path().filename(), "Dft.Adt");
    EXPECT_EQ(t->LiveRecordCount(), 2u);
    EXPECT_EQ(t->FindColumn("NAME"), 1);
    EXPECT_EQ(t->FindColumn("nope"), -1);
  }
  // A second file that differs only in case needs a file system that tells case apart; elsewhere
  // this would write over the table itself.
  testing_store::WriteFile(dir / "dft.adt", testing_store::ReadFile(dir / "Dft.Adt"));
  std::string message;
  EXPECT_EQ(OpenFails(dir.path(), "DFT.ADT", OpenMode::kShared, &message), StoreError::Kind::kNotFound);
  EXPECT_EQ(message, "T: the folder '" + dir.path().string() +
                         "' holds 'Dft.Adt' and 'dft.adt', which differ only in case; cannot tell which is the table "
                         "'DFT.ADT'");
  EXPECT_EQ(OpenFails(dir.path(), "missing.adt", OpenMode::kShared, &message), StoreError::Kind::kNotFound);
  EXPECT_EQ(message, "T: the table 'missing.adt' does not exist in the folder '" + dir.path().string() + "'");
  EXPECT_EQ(OpenFails(dir / "nofolder", "x.adt", OpenMode::kShared, &message), StoreError::Kind::kNotFound);
  EXPECT_EQ(message, "T: the folder '" + (dir / "nofolder").string() + "' does not exist (looking for the table 'x.adt')");
}

TEST(StorePosix, IndexFileMovedAsideBeforeTheFirstChange) {
  TempFolder dir;
  Table::Create(dir / "BOL.ADT", Columns(), store::FileSystem::System());
  // The index matches the table although its case differs, and an older stale file already stands
  // where it will be moved.
  testing_store::WriteFile(dir / "bol.adi", "index");
  testing_store::WriteFile(dir / "bol.adi.stale", "older");
  {
    auto t = Table::Open(dir.path(), "BOL.ADT", OpenMode::kExclusive, "T", store::FileSystem::System());
    EXPECT_TRUE(std::filesystem::exists(dir / "bol.adi"));  // opening changes nothing
    t->Zap();
    // The second change finds no index left to move, so the list keeps its single entry.
    t->Zap();
    ASSERT_EQ(t->MovedIndexFiles().size(), 1u);
    EXPECT_EQ(t->MovedIndexFiles()[0], dir / "bol.adi");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "bol.adi"));
  // The newly moved index has replaced the older stale file.
  EXPECT_EQ(testing_store::ReadFile(dir / "bol.adi.stale"), "index");

  testing_store::WriteFile(dir / "BOL.ADI", "again");
  {
    auto t = Table::Open(dir.path(), "BOL.ADT", OpenMode::kExclusive, "T", store::FileSystem::System());
    t->StartNew();
    // Adding a record counts as a change just as Zap does. The list belongs to the open table, so
    // it starts empty again and holds one entry.
    t->Post();
    EXPECT_EQ(t->MovedIndexFiles().size(), 1u);
  }
  // The stale name keeps the case of the index file, not that of the table.
  EXPECT_EQ(testing_store::ReadFile(dir / "BOL.ADI.stale"), "again");
}

TEST(StorePosix, ManyRecordsAcrossChunks) {
  // More records than one read or write buffer holds, with blobs, on a real file.
  TempFolder dir;
  Table::Create(dir / "BIG.ADT", Columns(), store::FileSystem::System());
  const int n = 30000;
  Fill(dir.path(), "BIG.ADT", 0);
  {
    auto t = Table::Open(dir.path(), "BIG.ADT", OpenMode::kExclusive, "T", store::FileSystem::System());
    for (int i = 0; i < n; ++i) {
      t->StartNew();
      t->SetText(1, std::to_string(i));
      // Every hundredth record gets a memo of i bytes, from 100 up to 29900, about 4.5 million
      // bytes together. Record 0 gets an empty one.
      if (i % 100 == 0) t->SetBlob(2, std::string(static_cast<std::size_t>(i), 'b'));
      t->Post();
    }
  }
  auto t = Table::Open(dir.path(), "BIG.ADT", OpenMode::kShared, "T", store::FileSystem::System());
  EXPECT_EQ(t->LiveRecordCount(), static_cast<std::uint64_t>(n));
  int i = 0;
  std::string blob;
  for (t->First(); !t->Eof(); t->Next(), ++i) {
    ASSERT_EQ(t->GetInteger(0), i + 1);
    ASSERT_EQ(t->GetText(1), std::to_string(i));
    t->GetBlob(2, blob);
    // The same string serves every record, so a record without a memo must empty it, or the last
    // memo's size would show here.
    ASSERT_EQ(blob.size(), i % 100 == 0 ? static_cast<std::size_t>(i) : 0u);
  }
  // Catches a loop that reached the end too early, which the checks inside it cannot notice.
  EXPECT_EQ(i, n);
}

}  // namespace

namespace {

// Only regular files are tables: a pipe (which would block a plain open until a writer comes), a device
// and a folder are refused at once, for the table and for its memo file, with what they are.
TEST(StorePosix, PathsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // makes T.ADT (or its memo) something else
    std::string message;
  };
  const Case cases[] = {
      {"table is a named pipe", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo((f / "T.ADT").c_str(), 0644), 0); },
       "it is a named pipe, not a regular file"},
      {"table is a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f / "T.ADT"); },
       "it is a folder, not a regular file"},
      {"table is a device",
       [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/null", f / "T.ADT"); },
       "it is a device, not a regular file"},
      {"memo is a named pipe",
       [](const std::filesystem::path& f) {
         // A proper table is made first so that only its memo is at fault. The memo file has to be
         // removed because mkfifo fails on an existing name.
         Table::Create(f / "T.ADT", Columns(), store::FileSystem::System());
         std::filesystem::remove(f / "T.ADM");
         ASSERT_EQ(::mkfifo((f / "T.ADM").c_str(), 0644), 0);
       },
       "it is a named pipe, not a regular file"},
  };
  for (const Case& c : cases) {
    for (const OpenMode mode : {OpenMode::kShared, OpenMode::kExclusive}) {
      SCOPED_TRACE(c.name);
      TempFolder dir;
      // Each mode starts from a fresh folder, since the makers cannot create the same entry twice.
      c.make(dir.path());
      std::string message;
      EXPECT_EQ(OpenFails(dir.path(), "T.ADT", mode, &message), StoreError::Kind::kUnsupported);
      // A find from the back limited to position 0 tests for a prefix. The path after it changes
      // with the temporary folder, so only the reason is searched for.
      EXPECT_EQ(message.rfind("T: cannot open '", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// Under a file size limit the write that would pass it fails with its reason, like a full disk; the
// process is not ended by SIGXFSZ.
TEST(StorePosix, FileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  TempFolder dir;
  Table::Create(dir.path() / "T.ADT", Columns(), store::FileSystem::System());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is set in the child alone and applies to each file it writes, so the parent can go
    // on writing its own files.
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      // The memos alone add up to 1,999,000 bytes, far beyond the limit of 8192, so the writes
      // cannot all succeed.
      Fill(dir.path(), "T.ADT", 2000);
    } catch (const StoreError& e) {
      // The system's own text for the error must be in the message. Exit status 0 means it was, 2
      // that another reason was given, and 3 that no write failed.
      const bool reason = std::string(e.what()).find(std::strerror(EFBIG)) != std::string::npos;
      ::_exit(reason ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The default action of SIGXFSZ ends the process, which would show here as an end by signal
  // instead of an exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
