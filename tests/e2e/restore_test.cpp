// The copy a run makes of the 6.xx files before its first change, and --restore, through the command
// line's own code: a failed run undone byte for byte, work done since the run protected unless forced, a
// copy that was never finished or was altered refused, and a copy interrupted part-way that changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "folder_check.h"
#include "forwarding_file.h"
#include "layouts/v5.h"
#include "plans/plans.h"
#include "shell/console/command_line.h"
#include "shell/run/check.h"
#include "shell/run/conversion.h"
#include "shell/run/restore.h"
#include "shell/run/run_copy.h"
#include "store/disk_names.h"
#include "store/folder_lookup.h"
#include "store/forwarding_file_system.h"
#include "store/utf8_path.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {

Printed CommandLine(const std::vector<std::string>& args) { return e2e::CommandLine(plans::Plan5x(), args); }

std::vector<fs::path> Copies(const fs::path& folder) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory() && entry.path().filename().string().starts_with("before-")) copies.push_back(entry.path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("upgrade-restore-" + std::to_string(::getpid()));
    old = root / "old";
    fresh = root / "new";
    fs::remove_all(root);
    tools::GenerateSample(old, {.release = tools::Release::k5x, .bills = 30, .seed = 4});
    tools::MakeV6Folder(fresh);
    FillWithOldRecords(fresh, 2);
    // An index file the run moves aside, and one whose earlier ".stale" the move replaces.
    std::ofstream(fresh / "BOLH.ADI") << "keys of BOLH";
    std::ofstream(fresh / "prgh.ADI") << "keys of prgh";
    std::ofstream(fresh / "prgh.ADI.stale") << "older keys of prgh";
  }
  void TearDown() override { fs::remove_all(root); }

  // A date the text rules refuse, in the history bills: a late step of the run fails.
  void RefusedValueInALateStep() {
    MakeEmpty(old, "prgh.adt", layouts::v5::kBOLH);
    auto table = store::Table::Open(old, "prgh.adt", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    table->StartNew();
    table->SetDate(table->FindColumn("HDate"), store::JulianDay(10000, 1, 1));
    table->Post();
    table->Flush();
  }

  std::vector<std::string> Run() { return {"--from", old.string(), "--to", fresh.string()}; }

  fs::path root, old, fresh;
};

TEST_F(RestoreTest, AFailedRunIsUndoneByteForByte) {
  RefusedValueInALateStep();
  const auto before = ReadFolder(fresh);
  const Printed run = CommandLine(Run());
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  ASSERT_FALSE(ReadFolder(fresh) == before) << "the run was meant to change tables before it failed";
  const std::vector<fs::path> copies = Copies(fresh);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(run.err.find("before this run are in " + copies[0].string()), std::string::npos) << run.err;

  // Given the 6.xx folder, --restore lists its copies.
  const Printed listed = CommandLine({"--restore", fresh.string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find(copies[0].string() + "  (upgrade5x, made "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("the run failed"), std::string::npos) << listed.out;

  const Printed restored = CommandLine({"--restore", copies[0].string()});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_TRUE(ReadFolder(fresh) == before) << restored.out;
  EXPECT_NE(restored.out.find("removed BOLH.ADI.stale, which the run had created"), std::string::npos) << restored.out;
  EXPECT_TRUE(fs::exists(copies[0] / "manifest.txt")) << "the copy is kept";
}

TEST_F(RestoreTest, WorkDoneSinceTheRunIsKeptUnlessForced) {
  const auto before = ReadFolder(fresh);
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  // The 6.xx programs were used afterwards: a table changed.
  std::ofstream(fresh / "um.ADT", std::ios::app) << "new work";
  const auto worked = ReadFolder(fresh);

  const Printed refused = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("changed after the run that made the copy: um.ADT."), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_TRUE(ReadFolder(fresh) == worked);

  const Printed forced = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(ReadFolder(fresh) == before);
}

TEST_F(RestoreTest, AnAlteredOrUnfinishedCopyOrAHeldTableIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const auto after = ReadFolder(fresh);
  {
    auto held = store::Table::Open(fresh, "carr.ADT", store::OpenMode::kShared, "another program", store::FileSystem::System());
    const Printed r = CommandLine({"--restore", copy.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot restore while carr.ADT is in use"), std::string::npos) << r.err;
  }
  std::ofstream(copy / "um.ADT", std::ios::app) << "x";
  Printed r = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("um.ADT in it is not what was copied"), std::string::npos) << r.err;
  fs::remove(copy / "manifest.txt");
  r = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it has no manifest, so it was never finished"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFolder(fresh) == after) << "a refused restore changed the 6.xx folder";
}

// A manifest edited by hand to name a file outside the 6.xx folder (here an old table, which the run had
// only read) is refused whole: a restore writes and removes only files of the 6.xx folder itself.
TEST_F(RestoreTest, AManifestNamingAFileOutsideTheFolderIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  const auto oldFiles = ReadFolder(old);
  const auto after = ReadFolder(fresh);
  const std::string outside = (old / "um.ADT").string(), upward = "../old/um.ADT";
  for (const std::string& name : {upward, outside, std::string("sub/um.ADT"), std::string("..")}) {
    for (const bool created : {true, false}) {
      shell::Manifest edited = manifest;
      if (created) {
        edited.created.push_back(name);
      } else {
        edited.left.emplace_back(name, "-");
      }
      std::ofstream(copy / store::PathFromUtf8(store::kManifestName), std::ios::binary | std::ios::trunc) << edited.Text();
      const Printed r = CommandLine({"--restore", copy.string(), "--force"});
      EXPECT_EQ(r.status, 1) << name << r.out;
      EXPECT_NE(r.err.find("its manifest names a file outside the 6.xx folder"), std::string::npos) << name << r.err;
    }
  }
  EXPECT_TRUE(ReadFolder(old) == oldFiles);
  EXPECT_TRUE(ReadFolder(fresh) == after);
}

// "copy/." names the copy as "copy" does: its 6.xx folder is restored, and the copy is not taken for the
// folder it belongs to (which would read it and write it back into itself at once).
TEST_F(RestoreTest, TheCopyGivenWithADotRestoresItsOwnFolder) {
  const auto before = ReadFolder(fresh);
  RefusedValueInALateStep();
  ASSERT_EQ(CommandLine(Run()).status, 1);
  const fs::path copy = Copies(fresh).at(0);
  const auto copied = ReadFolder(copy);
  const Printed r = CommandLine({"--restore", (copy / ".").string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(ReadFolder(fresh) == before);
  EXPECT_TRUE(ReadFolder(copy) == copied) << "the copy changed";
}

// A copy holds 6.xx tables, but a run given it as the 6.xx folder would convert into it and leave nothing
// to restore: the check and the run refuse it, and the copy stays as it is.
TEST_F(RestoreTest, ACopyGivenAsThe6xxFolderIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const auto copied = ReadFolder(copy);
  const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), copy.string(), store::FileSystem::System());
  EXPECT_FALSE(report.Ready());
  const Printed r = CommandLine({"--from", old.string(), "--to", copy.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is the copy a run made of the 6.xx files before its first change"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFolder(copy) == copied) << "the copy changed";
  EXPECT_TRUE(Copies(copy).empty());
  EXPECT_EQ(CommandLine({"--restore", copy.string()}).status, 0);
}

// A copy moved out of its 6.xx folder restores nothing into the folder it now lies in, even forced.
TEST_F(RestoreTest, ACopyMovedOutOfItsFolderIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path moved = root / "elsewhere" / Copies(fresh).at(0).filename();
  fs::create_directories(moved.parent_path());
  fs::rename(Copies(fresh).at(0), moved);
  const Printed r = CommandLine({"--restore", moved.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not inside the 6.xx folder it was made in"), std::string::npos) << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(moved.parent_path()), fs::directory_iterator()), 1);
}

// A file system that fails a write into the copy's folder: the disk filled while the copy was made.
class CopyFailing : public store::ForwardingFileSystem {
 public:
  CopyFailing() : ForwardingFileSystem(store::FileSystem::System()) {}
  std::unique_ptr<store::File> Create(const fs::path& path) override {
    auto file = ForwardingFileSystem::Create(path);
    const auto folder = store::ReadName(store::Utf8(path.parent_path().filename()));
    if (!folder || folder->kind != store::NameKind::kCopyFolder || ++created < 3) return file;
    return std::make_unique<Failing>(std::move(file));
  }
  int created = 0;

 private:
  class Failing : public runtest::ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    void WriteAt(std::uint64_t, std::span<const std::byte>) override {
      throw store::StoreError(store::StoreError::Kind::kIO, "cannot write: No space left on device");
    }
  };
};

class Quiet : public shell::View {
 public:
  Quiet(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  std::string PathFromText() override { return from_; }
  std::string PathToText() override { return to_; }
  void SetStatusText(std::string_view) override {}
  void ShowProgressBar() override {}
  void SetProgress(int) override {}
  void ShowMessage(shell::MessageKind, std::string_view, std::string_view text) override { messages.emplace_back(text); }
  void MoveFocus(shell::Focus) override {}
  void HideConvertButton() override {}
  std::vector<std::string> messages;

 private:
  std::string from_, to_;
};

TEST_F(RestoreTest, AnInterruptedCopyChangesNothingAndLeavesNoCopyBehind) {
  const auto before = ReadFolder(fresh);
  CopyFailing files;
  Quiet view(old.string(), fresh.string());
  {
    shell::Conversion conversion(plans::Plan5x(), view, files);
    EXPECT_EQ(conversion.Convert(), shell::RunOutcome::kOpeningFailed);
  }
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find("The copy of the 6.xx files could not be made in"), std::string::npos);
  EXPECT_TRUE(ReadFolder(fresh) == before);
  EXPECT_TRUE(Copies(fresh).empty());
}

// A file system whose writes into the 6.xx folder fail after `allowed` of them: the disk filled while a
// restore wrote the files back.
class RestoreFailing : public store::ForwardingFileSystem {
 public:
  explicit RestoreFailing(fs::path folder, int allowed)
      : ForwardingFileSystem(store::FileSystem::System()), folder_(std::move(folder)), allowed_(allowed) {}
  std::unique_ptr<store::File> Open(const fs::path& path, store::OpenMode mode) override {
    return Wrapped(ForwardingFileSystem::Open(path, mode), path);
  }
  std::unique_ptr<store::File> Create(const fs::path& path) override {
    return Wrapped(ForwardingFileSystem::Create(path), path);
  }

 private:
  class Failing : public runtest::ForwardingFile {
   public:
    Failing(std::unique_ptr<store::File> inner, int& allowed) : ForwardingFile(std::move(inner)), allowed_(allowed) {}
    void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
      if (allowed_-- <= 0) {
        throw store::StoreError(store::StoreError::Kind::kIO, "cannot write: No space left on device");
      }
      ForwardingFile::WriteAt(offset, data);
    }

   private:
    int& allowed_;
  };
  std::unique_ptr<store::File> Wrapped(std::unique_ptr<store::File> file, const fs::path& path) {
    if (path.parent_path() != folder_) return file;
    return std::make_unique<Failing>(std::move(file), allowed_);
  }
  fs::path folder_;
  int allowed_;
};

// A restore the disk cut short, after some files were written back and inside one of them, says to restore
// again; restoring again finishes it without --force (the files it finds changed are its own work), and a
// restore of a copy the folder already holds loses nothing either.
TEST_F(RestoreTest, ARestoreCutShortIsFinishedByRestoringAgain) {
  const auto before = ReadFolder(fresh);
  RefusedValueInALateStep();
  ASSERT_EQ(CommandLine(Run()).status, 1);
  const fs::path copy = Copies(fresh).at(0);
  for (int allowed : {0, 3}) {
    RestoreFailing failing(fresh, allowed);
    EXPECT_THROW(shell::RestoreCopy(failing, copy, false), store::StoreError) << allowed;
    const Printed again = CommandLine({"--restore", copy.string()});
    EXPECT_EQ(again.status, 0) << allowed << again.out << again.err;
    EXPECT_TRUE(ReadFolder(fresh) == before) << allowed;
  }
  const Printed once_more = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(once_more.status, 0) << once_more.out << once_more.err;
  EXPECT_TRUE(ReadFolder(fresh) == before);
  // Work done after all that is still protected.
  std::ofstream(fresh / "um.ADT", std::ios::app) << "new work";
  const Printed refused = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("changed after the run that made the copy: um.ADT."), std::string::npos) << refused.err;
}

TEST_F(RestoreTest, TwoRunsInOneSecondMakeTwoCopies) {
  const std::vector<shell::RunFile> files{{fresh / "um.ADT", nullptr, true}};
  const std::time_t now = std::time(nullptr);
  const shell::RunCopy first = shell::RunCopy::Make(store::FileSystem::System(), fresh, "upgrade5x", files, now);
  const shell::RunCopy second = shell::RunCopy::Make(store::FileSystem::System(), fresh, "upgrade5x", files, now);
  EXPECT_NE(first.folder(), second.folder());
  EXPECT_EQ(second.folder().string(), first.folder().string() + "-2");
}

}  // namespace
}  // namespace e2e
