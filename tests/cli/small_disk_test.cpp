// A real destination too small for the run: a 1 MiB tmpfs mounted for the test (root only). The program
// works out the room the run needs before anything changes, exits 1 saying how much it needs, and leaves
// every file of the 6.xx folder as it was; --check says "ready to convert" exactly when the run completes,
// whatever the free space, since a file takes whole blocks of the disk. (A disk that fills up part-way
// through a step is tested through the file system interface, store/disk_full_test.cpp and robustness/.)

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "child_process.h"
#include "folder_snapshot.h"
#include "mounted_tmpfs.h"
#include "plans/plans.h"
#include "store/table.h"
#include "store/table_format.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeliverables[] = {DELIVERABLES};

std::string Upgrade5x() { return childprocess::ProgramNamed(kDeliverables, "upgrade5x"); }

using testkit::ReadFolder;

// Each test: a scratch folder with a 1 MiB disk mounted at root/disk (root only).
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs as the destination needs root";
    disk_.emplace(root / "disk");
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a 1 MiB tmpfs: " << disk_->reason();
  }

  childprocess::ScratchFolder dir;
  const fs::path root = dir.path();

 private:
  std::optional<testing_disk::MountedTmpfs> disk_;  // unmounted before the scratch folder goes
};

TEST_F(SmallDisk, AFullDestinationFailsTheRunAndLeavesEveryTableWhole) {
  const fs::path from = root / "old", to = root / "disk" / "new";
  tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = 300, .seed = 5});
  tools::MakeV6Folder(to);
  const auto before = ReadFolder(to);

  const childprocess::Result run = childprocess::Run(Upgrade5x(), {"--from", from.string(), "--to", to.string()});
  const std::string& out = run.out;
  const std::string& err = run.err;
  ASSERT_NE(run.status, -1) << "upgrade5x did not end";
  EXPECT_EQ(run.status, 1) << out << err;
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(Error: There is not enough free space for the conversion in .*: it needs \d+ bytes)")))
      << err;
  EXPECT_NE(err.find("nothing was changed"), std::string::npos) << err;
  EXPECT_TRUE(ReadFolder(to) == before) << "the 6.xx folder changed";
}

// Every record of the old folder's tables but one in ten deleted: counted by slots, as the run first
// counts them to spare a read of every table, the run would not fit; counted by live records it does, and
// it must then go ahead.
void DeleteNineInTen(const fs::path& file) {
  std::fstream table(file, std::ios::in | std::ios::out | std::ios::binary);
  std::array<std::byte, store::format::kHeaderSize> raw{};
  table.read(reinterpret_cast<char*>(raw.data()), raw.size());
  store::format::TableHeader header;
  ASSERT_TRUE(header.DecodeFrom(raw)) << file;
  for (std::uint32_t slot = 0; slot < header.recordCount; ++slot) {
    if (slot % 10 == 0) continue;
    table.seekp(header.dataOffset + std::streamoff(slot) * header.recordLength);
    table.put(static_cast<char>(store::format::kDeletedFlag));
  }
  ASSERT_TRUE(table.good()) << file;
}

TEST_F(SmallDisk, ARunThatFitsByItsLiveRecordsGoesAheadThoughItsDeletedOnesWouldNot) {
  const fs::path from = root / "old", to = root / "disk" / "new";
  tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = 300, .seed = 5});
  for (const char* name : {"BOLH.ADT", "BOLD.ADT", "prgh.adt", "prgd.adt"}) DeleteNineInTen(from / name);
  tools::MakeV6Folder(to);

  const childprocess::Result run = childprocess::Run(Upgrade5x(), {"--from", from.string(), "--to", to.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("All Files Converted"), std::string::npos) << run.out;
}

// Free space left on the disk, block by block across the edge between too little room and enough: the run
// either stops before its first change or completes, never on a full disk half-way, and --check foretells
// which.
TEST_F(SmallDisk, TheCheckAndTheRunAgreeOnTheRoomAtEveryFreeSpace) {
  const fs::path from = root / "old", to = root / "disk" / "new", filler = root / "disk" / "filler";
  tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = 30, .seed = 3});
  int refused = 0, completed = 0;
  for (std::uint64_t free = 100 * 1024; free <= 400 * 1024; free += 4096) {
    fs::remove_all(to);
    fs::remove(filler);
    tools::MakeV6Folder(to);
    struct statvfs space;
    ASSERT_EQ(::statvfs(to.c_str(), &space), 0);
    const std::uint64_t available = std::uint64_t{space.f_bavail} * space.f_frsize;
    if (available > free) std::ofstream(filler, std::ios::binary) << std::string(available - free, '\0');
    const auto before = ReadFolder(to);

    const auto check = childprocess::Run(Upgrade5x(), {"--check", "--from", from.string(), "--to", to.string()});
    const auto run = childprocess::Run(Upgrade5x(), {"--from", from.string(), "--to", to.string()});
    ASSERT_NE(run.status, -1) << "upgrade5x did not end";
    EXPECT_EQ(check.status == 0, run.status == 0)
        << "free " << free << ": --check exits " << check.status << ", the run " << run.status << "\n"
        << check.out << run.err;
    if (run.status != 0) {
      ++refused;
      EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << "free " << free << ": " << run.err;
      EXPECT_EQ(testkit::Differences(before, ReadFolder(to)), "") << "free " << free << ": the 6.xx folder changed";
    } else {
      ++completed;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(completed, 0);
}

}  // namespace
