// The copy a run makes of the 6.xx files before its first change, and --restore, through the command
// line's own code: a failed run undone byte for byte, work done since the run protected unless forced, a
// copy that was never finished or was altered refused, and a copy interrupted part-way that changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

#include "folder_check.h"
#include "recording_view.h"
#include "forwarding_file.h"
#include "layouts/v5.h"
#include "plans/plans.h"
#include "shell/size_text.h"
#include "shell/console/command_line.h"
#include "shell/check/check.h"
#include "shell/run/conversion.h"
#include "shell/backup/restore.h"
#include "shell/backup/run_copy.h"
#include "store/disk_names.h"
#include "store/forwarding_file_system.h"
#include "store/folder_lookup.h"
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

struct Snapshot {
  testkit::FolderSnapshot fresh, old, outside;
};

class RestoreTest : public ::testing::Test {
 protected:
  // The 6.xx folder, the old folder and a folder outside both, each byte for byte.
  Snapshot Take() const { return {ReadFolder(fresh), ReadFolder(old), ReadFolder(outside)}; }
  void ExpectUnchanged(const Snapshot& was) const {
    EXPECT_TRUE(ReadFolder(fresh) == was.fresh) << "the 6.xx folder changed";
    EXPECT_TRUE(ReadFolder(old) == was.old) << "the old folder changed";
    EXPECT_TRUE(ReadFolder(outside) == was.outside) << "a folder outside both changed";
  }
  // The 6.xx folder but the copy: what a restore from the copy gives back (the copy stays, the restore
  // keeps its record in it, and a test may have altered it).
  testkit::FolderSnapshot FreshBut(const fs::path& copy) const { return ReadFolder(fresh).Without(copy.filename().string()); }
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
    outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "notes.txt") << "a user's notes, in no copy";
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

  fs::path root, old, fresh, outside;
};

TEST_F(RestoreTest, AFailedRunIsUndoneByteForByte) {
  RefusedValueInALateStep();
  const auto before = ReadFolder(fresh);
  const Printed run = CommandLine(Run());
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  const std::vector<fs::path> copies = Copies(fresh);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_FALSE(FreshBut(copies[0]) == before) << "the run was meant to change tables before it failed";
  EXPECT_NE(run.err.find("before this run are in " + copies[0].string()), std::string::npos) << run.err;

  // Given the 6.xx folder, --restore lists its copies.
  const Printed listed = CommandLine({"--restore", fresh.string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find(copies[0].string() + "  (upgrade5x, made "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("the run failed"), std::string::npos) << listed.out;

  const Printed restored = CommandLine({"--restore", copies[0].string()});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_TRUE(FreshBut(copies[0]) == before) << restored.out;
  EXPECT_NE(restored.out.find("removed BOLH.ADI.stale, which the run had created"), std::string::npos) << restored.out;
  EXPECT_TRUE(fs::exists(copies[0] / "manifest.txt")) << "the copy is kept";
}

// The note in the copy tells whoever finds the folder what it is and what to type; the restore neither
// puts it anywhere nor minds it, and the manifest does not list it.
TEST_F(RestoreTest, TheCopysNoteSaysWhatToTypeAndTheRestoreLeavesIt) {
  const auto before = ReadFolder(fresh);
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  std::ifstream in(copy / store::PathFromUtf8(store::kCopyNoteName), std::ios::binary);
  std::string note((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::erase(note, '\r');  // lines end in CR LF on Windows
  const std::string lines[] = {
      "This folder is a copy of the 6.xx files as they were before upgrade5x changed them.\n",
      "It was made by upgrade5x on " + manifest.made + ", of the 6.xx folder\n  " + fresh.string() + "\n",
      "recorded in manifest.txt; to see it, list the copies:\n  upgrade5x --restore " + fresh.string() + "\n",
      "  upgrade5x --verify --from " + old.string() + " --to " + fresh.string() + "\n",
      "(the copy is kept):\n  upgrade5x --restore " + copy.string() + "\n",
  };
  for (const std::string& line : lines) EXPECT_NE(note.find(line), std::string::npos) << line << "\nin:\n" << note;
  for (const shell::ManifestEntry& e : manifest.files) EXPECT_NE(e.name, store::kCopyNoteName);

  const Printed restored = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out.find(store::kCopyNoteName), std::string::npos) << restored.out;
  EXPECT_TRUE(FreshBut(copy) == before) << restored.out;
  EXPECT_TRUE(fs::exists(copy / store::PathFromUtf8(store::kCopyNoteName))) << "the copy is kept whole";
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
  EXPECT_TRUE(FreshBut(copy) == before);
}

TEST_F(RestoreTest, AnAlteredOrUnfinishedCopyOrAHeldTableIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const auto after = FreshBut(copy);  // the test alters the copy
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
  EXPECT_TRUE(FreshBut(copy) == after) << "a refused restore changed the 6.xx folder";
}

// A manifest edited by hand to name a file outside the 6.xx folder (here an old table, which the run had
// only read) is refused whole: a restore writes and removes only files of the 6.xx folder itself.
TEST_F(RestoreTest, AManifestNamingAFileOutsideTheFolderIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  const auto oldFiles = ReadFolder(old);
  const auto after = FreshBut(copy);  // the test edits the copy's manifest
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
  EXPECT_TRUE(FreshBut(copy) == after);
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
  EXPECT_TRUE(FreshBut(copy) == before);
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
  EXPECT_NE(r.err.find("no restore, even with --force, puts it into another folder"), std::string::npos) << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(moved.parent_path()), fs::directory_iterator()), 1);
}

// Moved into the old folder, where the 5.xx tables are in no copy: even forced, no 6.xx table lands there.
TEST_F(RestoreTest, ACopyMovedIntoAnotherFolderIsRefusedEvenForced) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path moved = old / Copies(fresh).at(0).filename();
  fs::rename(Copies(fresh).at(0), moved);
  const Snapshot before = Take();
  const Printed r = CommandLine({"--restore", moved.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("was made of the 6.xx folder " + fresh.string() + ", not of " + old.string()), std::string::npos)
      << r.err;
  ExpectUnchanged(before);
}

// A folder that has the copy's path but another identity (another drive mapped to the letter) is refused
// unless forced, naming both; so is the copy's own folder by another path.
TEST_F(RestoreTest, AFolderThatMatchesByPathOrIdentityOnlyNeedsForce) {
  const Snapshot before = Take();
  RefusedValueInALateStep();
  ASSERT_EQ(CommandLine(Run()).status, 1);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  for (const bool pathDiffers : {false, true}) {
    shell::Manifest edited = manifest;
    (pathDiffers ? edited.folder : edited.folderId) = "elsewhere";
    std::ofstream(copy / "manifest.txt", std::ios::binary | std::ios::trunc) << edited.Text();
    const Snapshot failed = Take();
    const shell::RestoreResult refused = shell::RestoreCopy(store::FileSystem::System(), copy, false);
    EXPECT_FALSE(refused.restored);
    ASSERT_FALSE(refused.lines.empty());
    EXPECT_NE(refused.lines[0].find(pathDiffers ? "the same folder (identity " : "has its path but may be another folder"),
              std::string::npos) << refused.lines[0];
    EXPECT_NE(refused.lines[0].find("Give --force"), std::string::npos) << refused.lines[0];
    ExpectUnchanged(failed);
    EXPECT_TRUE(shell::RestoreCopy(store::FileSystem::System(), copy, true).restored) << pathDiffers;
    EXPECT_TRUE(FreshBut(copy) == before.fresh);
  }
}

// A table or an index file of the 6.xx folder replaced by a link to a file outside it: the run and the
// check refuse before any change (a copy would hold what the link leads to); a restore refuses it even
// forced, rather than write through it.
TEST_F(RestoreTest, ALinkWhereA6xxFileWasIsRefusedByRunCheckAndRestore) {
  std::error_code ec;
  fs::create_symlink(outside / "notes.txt", root / "probe-link", ec);
  if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
  fs::remove(root / "probe-link");
  const auto asLink = [&](const std::string& name, const fs::path& target) {
    fs::remove(fresh / name);
    fs::create_symlink(target, fresh / name);
  };
  // The run and the check: a link to the same table elsewhere, a link to another index file.
  fs::copy_file(fresh / "um.ADT", outside / "um.ADT");
  std::ofstream(outside / "keys.ADI") << "keys of something else";
  for (const auto& [name, target] : {std::pair{"um.ADT", outside / "um.ADT"}, std::pair{"BOLH.ADI", outside / "keys.ADI"}}) {
    const auto kept = fs::temp_directory_path() / ("upgrade-restore-kept-" + std::to_string(::getpid()));
    fs::copy_file(fresh / name, kept, fs::copy_options::overwrite_existing);
    asLink(name, target);
    const Snapshot before = Take();
    const Printed run = CommandLine(Run());
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find(std::string(name) + " in " + fresh.string() + " is a symbolic link"), std::string::npos) << run.err;
    const shell::CheckReport report = shell::CheckFolders(plans::Plan5x(), old.string(), fresh.string(), store::FileSystem::System());
    EXPECT_FALSE(report.Ready());
    EXPECT_TRUE(std::any_of(report.stops.begin(), report.stops.end(),
                            [&](const std::string& stop) { return stop.find(std::string(name) + " in ") == 0; }))
        << name;
    ExpectUnchanged(before);
    EXPECT_TRUE(Copies(fresh).empty());
    fs::remove(fresh / name);
    fs::rename(kept, fresh / name);
  }

  // The restore: after a run, a link where a table was and one where an index file the run moved aside was.
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  for (const auto& [name, target] : {std::pair{"um.ADT", outside / "um.ADT"}, std::pair{"BOLH.ADI", outside / "notes.txt"}}) {
    const auto kept = fs::temp_directory_path() / ("upgrade-restore-kept-" + std::to_string(::getpid()));
    const bool present = fs::exists(fresh / name);
    if (present) fs::copy_file(fresh / name, kept, fs::copy_options::overwrite_existing);
    asLink(name, target);
    const Snapshot before = Take();
    for (const bool force : {false, true}) {
      std::vector<std::string> args{"--restore", copy.string()};
      if (force) args.push_back("--force");
      const Printed r = CommandLine(args);
      EXPECT_EQ(r.status, 1) << name << force;
      EXPECT_NE(r.err.find(std::string(name) + " in the 6.xx folder " + fresh.string() + " is a symbolic link"),
                std::string::npos) << r.err;
      ExpectUnchanged(before);
    }
    fs::remove(fresh / name);
    if (present) fs::rename(kept, fresh / name);
  }
}

// A file system whose disk has `free` bytes left.
class SmallDiskFiles : public store::ForwardingFileSystem {
 public:
  explicit SmallDiskFiles(std::uint64_t free) : ForwardingFileSystem(store::FileSystem::System()), free_(free) {}
  std::unique_ptr<store::File> Open(const fs::path& path, store::OpenMode mode) override {
    return ForwardingFileSystem::Open(path, mode);
  }
  std::unique_ptr<store::File> Create(const fs::path& path) override { return ForwardingFileSystem::Create(path); }
  std::optional<std::uint64_t> FreeSpace(const fs::path&) override { return free_; }

 private:
  std::uint64_t free_;
};

TEST_F(RestoreTest, ARestoreTheDiskCannotHoldIsRefusedBeforeAnyChange) {
  RefusedValueInALateStep();
  ASSERT_EQ(CommandLine(Run()).status, 1);
  const fs::path copy = Copies(fresh).at(0);
  const Snapshot failed = Take();
  SmallDiskFiles small(64 * 1024);
  const shell::RestoreResult r = shell::RestoreCopy(small, copy, true);
  EXPECT_FALSE(r.restored);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_NE(r.lines[0].find("There is not enough free space in " + fresh.string()), std::string::npos) << r.lines[0];
  ExpectUnchanged(failed);
}

// What the manifest says is not taken on trust: a file it says the run created, which is no stale index
// file, makes it damaged; a stale index file that holds something else than the run left there is named,
// and kept even when forced.
TEST_F(RestoreTest, TheManifestsWordCostsNoFile) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  std::ofstream(fresh / "notes.txt") << "a user's notes in the 6.xx folder";
  shell::Manifest edited = manifest;
  edited.created.push_back("notes.txt");
  edited.left.emplace_back("notes.txt", "-");
  std::ofstream(copy / "manifest.txt", std::ios::binary | std::ios::trunc) << edited.Text();
  Snapshot before = Take();
  Printed r = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("says the run created notes.txt, which is not the stale name of an index file"), std::string::npos)
      << r.err;
  ExpectUnchanged(before);

  // Control characters in the manifest reach the terminal escaped.
  edited = manifest;
  edited.made = "2026-12-17 \x1b[2J";
  std::ofstream(copy / "manifest.txt", std::ios::binary | std::ios::trunc) << edited.Text();
  r = CommandLine({"--restore", fresh.string()});
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;

  std::ofstream(copy / "manifest.txt", std::ios::binary | std::ios::trunc) << manifest.Text();
  std::ofstream(fresh / "BOLH.ADI.stale", std::ios::trunc) << "an index file of the user's own";
  before = Take();
  r = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("changed after the run that made the copy: BOLH.ADI.stale."), std::string::npos) << r.err;
  ExpectUnchanged(before);
  r = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("kept BOLH.ADI.stale"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFolder(fresh).Bytes("BOLH.ADI.stale"), "an index file of the user's own");
  EXPECT_EQ(ReadFolder(fresh).Bytes("BOLH.ADI"), "keys of BOLH");
}

// A byte changed in the copy, its size kept: the copy is refused whole.
TEST_F(RestoreTest, AByteChangedInTheCopyIsRefused) {
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  {
    std::fstream f(copy / "um.ADT", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(100);
    const char c = static_cast<char>(f.get());
    f.seekp(100);
    f.put(static_cast<char>(c ^ 1));
  }
  const Snapshot before = Take();
  const Printed r = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("um.ADT in it is not what was copied"), std::string::npos) << r.err;
  ExpectUnchanged(before);
}

// A run that never recorded how it left the files: every file unlike the copy may hold work done since,
// so nothing is restored unless forced.
TEST_F(RestoreTest, ACopyWhoseRunNeverRecordedItsEndNeedsForce) {
  const auto original = ReadFolder(fresh);
  ASSERT_EQ(CommandLine(Run()).status, 0);
  const fs::path copy = Copies(fresh).at(0);
  shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  manifest.left.clear();
  manifest.completed.reset();
  std::ofstream(copy / "manifest.txt", std::ios::binary | std::ios::trunc) << manifest.Text();
  std::ofstream(fresh / "um.ADT", std::ios::app) << "new work";
  const Snapshot before = Take();
  const Printed r = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("did not record how it left the files"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("um.ADT"), std::string::npos) << r.err;
  ExpectUnchanged(before);
  EXPECT_EQ(CommandLine({"--restore", copy.string(), "--force"}).status, 0);
  EXPECT_TRUE(FreshBut(copy) == original);
}

// A file larger than the piece the copy and the restore read at a time comes back whole.
TEST_F(RestoreTest, AFileOverAMebibyteIsCopiedAndRestoredWhole) {
  std::string large(3 * 1024 * 1024 / 2 + 123, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 5);
  std::ofstream(fresh / "large.ADT", std::ios::binary) << large;
  const auto before = ReadFolder(fresh);
  const Snapshot elsewhere = Take();
  const std::vector<shell::RunFile> files{{fresh / "large.ADT", nullptr, true}};
  shell::RunCopy copy = shell::RunCopy::Make(store::FileSystem::System(), fresh, old, "upgrade5x", files, std::time(nullptr));
  copy.Record({}, files);  // as a run marks a step's files before it writes them
  std::ofstream(fresh / "large.ADT", std::ios::binary | std::ios::trunc) << "the run's work";
  copy.Finish(files, true);
  const shell::RestoreResult r = shell::RestoreCopy(store::FileSystem::System(), copy.folder(), false);
  EXPECT_TRUE(r.restored) << (r.lines.empty() ? "" : r.lines[0]);
  EXPECT_TRUE(FreshBut(copy.folder()) == before);
  EXPECT_TRUE(ReadFolder(old) == elsewhere.old);
  EXPECT_TRUE(ReadFolder(outside) == elsewhere.outside);
}

// A file system that fails a write into the copy's folder (the disk filled while the copy was made), or
// the close of a file written there (a file system that reports a failed write only then).
class CopyFailing : public store::ForwardingFileSystem {
 public:
  explicit CopyFailing(bool atClose = false) : ForwardingFileSystem(store::FileSystem::System()), atClose_(atClose) {}
  std::unique_ptr<store::File> Open(const fs::path& path, store::OpenMode mode) override {
    return ForwardingFileSystem::Open(path, mode);
  }
  std::unique_ptr<store::File> Create(const fs::path& path) override {
    auto file = ForwardingFileSystem::Create(path);
    const auto folder = store::ReadName(store::Utf8(path.parent_path().filename()));
    if (!folder || folder->kind != store::NameKind::kCopyFolder || ++created < 3) return file;
    return std::make_unique<Failing>(std::move(file), atClose_);
  }
  // Room enough when the run counts it; after a write failed, the disk is full.
  std::optional<std::uint64_t> FreeSpace(const fs::path& folder) override {
    if (created >= 3 && !atClose_) return kFreeWhenFull;
    return ForwardingFileSystem::FreeSpace(folder);
  }
  static constexpr std::uint64_t kFreeWhenFull = 4096;
  int created = 0;

 private:
  class Failing : public runtest::ForwardingFile {
   public:
    Failing(std::unique_ptr<store::File> inner, bool atClose) : ForwardingFile(std::move(inner)), atClose_(atClose) {}
    void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
      if (!atClose_) throw store::StoreError(store::StoreError::Kind::kIO, "cannot write: No space left on device");
      ForwardingFile::WriteAt(offset, data);
    }
    void Close() override {
      ForwardingFile::Close();
      if (atClose_) throw store::StoreError(store::StoreError::Kind::kIO, "cannot close: Input/output error");
    }

   private:
    bool atClose_;
  };
  bool atClose_;
};

TEST_F(RestoreTest, AnInterruptedCopyChangesNothingAndLeavesNoCopyBehind) {
  for (const bool atClose : {false, true}) {
    const Snapshot before = Take();
    CopyFailing files(atClose);
    testkit::RecordingView view(old.string(), fresh.string());
    {
      shell::Conversion conversion(plans::Plan5x(), view, files);
      EXPECT_EQ(conversion.Convert(), shell::RunOutcome::kOpeningFailed) << atClose;
    }
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("The copy of the 6.xx files could not be made in"), std::string::npos);
    EXPECT_NE(view.messages[0].find(atClose ? "cannot close" : "No space left"), std::string::npos) << view.messages[0];
    // A full disk: the bytes the copy needs beside those free.
    EXPECT_EQ(view.messages[0].find(", and " + shell::ByteCount(CopyFailing::kFreeWhenFull) + " are free") != std::string::npos,
              !atClose)
        << view.messages[0];
    ExpectUnchanged(before);
    EXPECT_TRUE(Copies(fresh).empty());
  }
}

// A file system whose writes into the 6.xx folder fail after `allowed` of them: the disk filled while a
// restore wrote the files back.
// Or one whose replacements of a file fail after `replacements` of them: a restore cut short half-way.
class RestoreFailing : public store::ForwardingFileSystem {
 public:
  explicit RestoreFailing(fs::path folder, int allowed, int replacements = 1000)
      : ForwardingFileSystem(store::FileSystem::System()), folder_(std::move(folder)), allowed_(allowed), replacements_(replacements) {}
  std::unique_ptr<store::File> Open(const fs::path& path, store::OpenMode mode) override {
    return Wrapped(ForwardingFileSystem::Open(path, mode), path);
  }
  std::unique_ptr<store::File> Create(const fs::path& path) override {
    return Wrapped(ForwardingFileSystem::Create(path), path);
  }
  std::optional<NewFile> CreateBeside(const fs::path& file) override {
    auto made = ForwardingFileSystem::CreateBeside(file);
    if (made) made->file = Wrapped(std::move(made->file), made->path);
    return made;
  }
  void ReplaceHeld(const fs::path& replacement, const fs::path& file, std::unique_ptr<store::File> held) override {
    if (replacements_-- <= 0) throw store::StoreError(store::StoreError::Kind::kIO, "cannot replace: the power failed");
    ForwardingFileSystem::ReplaceHeld(replacement, file, std::move(held));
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
  int replacements_;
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
    const Snapshot failed = Take();
    RestoreFailing failing(fresh, allowed);
    EXPECT_THROW(shell::RestoreCopy(failing, copy, false), store::StoreError) << allowed;
    // Cut short while the files were written beside their own: nothing of the folder changed, and no
    // file was left beside them.
    ExpectUnchanged(failed);
    const Printed again = CommandLine({"--restore", copy.string()});
    EXPECT_EQ(again.status, 0) << allowed << again.out << again.err;
    EXPECT_TRUE(FreshBut(copy) == before) << allowed;
  }
  const Printed once_more = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(once_more.status, 0) << once_more.out << once_more.err;
  EXPECT_TRUE(FreshBut(copy) == before);
  // Work done after all that is still protected.
  std::ofstream(fresh / "um.ADT", std::ios::app) << "new work";
  const Printed refused = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("changed after the run that made the copy: um.ADT."), std::string::npos) << refused.err;
}

TEST_F(RestoreTest, TwoRunsInOneSecondMakeTwoCopies) {
  const std::vector<shell::RunFile> files{{fresh / "um.ADT", nullptr, true}};
  const std::time_t now = std::time(nullptr);
  const shell::RunCopy first = shell::RunCopy::Make(store::FileSystem::System(), fresh, old, "upgrade5x", files, now);
  const shell::RunCopy second = shell::RunCopy::Make(store::FileSystem::System(), fresh, old, "upgrade5x", files, now);
  EXPECT_NE(first.folder(), second.folder());
  EXPECT_EQ(second.folder().string(), first.folder().string() + "-2");
}

// A restore cut short between two files: each file is as before or as the copy holds it; restoring again
// finishes the files it had begun, but work saved since in a file it had not reached is kept unless forced.
TEST_F(RestoreTest, WorkAfterACutRestoreInAFileItHadNotReachedIsKept) {
  const auto before = ReadFolder(fresh);
  RefusedValueInALateStep();
  ASSERT_EQ(CommandLine(Run()).status, 1);
  const fs::path copy = Copies(fresh).at(0);
  const shell::Manifest manifest = shell::ReadManifest(store::FileSystem::System(), copy);
  // The copy itself is the restore's to write in (its record of the restore): the 6.xx files are compared.
  const std::string copyName = copy.filename().string();
  const auto failedRun = ReadFolder(fresh).Without(copyName);
  RestoreFailing cut(fresh, 1 << 30, 2);
  EXPECT_THROW(shell::RestoreCopy(cut, copy, false), store::StoreError);
  const auto now = ReadFolder(fresh).Without(copyName);
  for (const auto& [name, entry] : now.entries) {
    const bool asBefore = failedRun.Has(name) && failedRun.entries.at(name) == entry;
    const bool asCopy = before.Has(name) && before.entries.at(name) == entry;
    EXPECT_TRUE(asBefore || asCopy) << name << " is in a third state";
  }
  for (const auto& [name, entry] : failedRun.entries) EXPECT_TRUE(now.Has(name) || !before.Has(name)) << name;
  for (const auto& [name, entry] : now.entries) EXPECT_FALSE(name.ends_with(".new")) << "left beside its own: " << name;
  // The last file copied was not reached: the 6.xx programs saved work into it.
  const std::string unreached = manifest.files.back().name;
  ASSERT_TRUE(now.Bytes(unreached) == failedRun.Bytes(unreached));
  std::ofstream(fresh / unreached, std::ios::app) << "new work";
  const Snapshot worked = Take();
  const Printed refused = CommandLine({"--restore", copy.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("changed after the run that made the copy: " + unreached + "."), std::string::npos)
      << refused.out << refused.err;
  ExpectUnchanged(worked);
  // An empty record of the cut restore excuses no file either.
  std::ofstream(copy / store::PathFromUtf8(store::kRestoreBegunName), std::ios::trunc).flush();
  const Snapshot emptied = Take();
  EXPECT_EQ(CommandLine({"--restore", copy.string()}).status, 1);
  ExpectUnchanged(emptied);
  const Printed forced = CommandLine({"--restore", copy.string(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(FreshBut(copy) == before);
}

}  // namespace
}  // namespace e2e
