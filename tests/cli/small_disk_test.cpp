// A real destination that fills up: a 1 MiB tmpfs mounted for the test (root only). The program exits 1
// naming the table it could not finish, and every destination table is whole: it opens, and its header
// counts exactly the records the file holds. The summary counts what is on disk.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "child_process.h"
#include "plans/plans.h"
#include "store/table.h"
#include "store/table_format.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeliverables[] = {DELIVERABLES};

std::string Upgrade5x() {
  for (const char* program : kDeliverables) {
    if (fs::path(program).filename() == "upgrade5x") return program;
  }
  return {};
}

class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(SmallDisk, AFullDestinationFailsTheRunAndLeavesEveryTableWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs as the destination needs root";
  childprocess::ScratchFolder dir;
  const fs::path root = dir.path();
  SmallDisk disk(root / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 1 MiB tmpfs: " << disk.reason();
  const fs::path from = root / "old", to = root / "disk" / "new";
  tools::GenerateSample(from, {.release = tools::Release::k5x, .bills = 300, .seed = 5});
  tools::MakeV6Folder(to);

  const childprocess::Result run = childprocess::Run(Upgrade5x(), {"--from", from.string(), "--to", to.string()});
  const std::string& out = run.out;
  const std::string& err = run.err;
  ASSERT_NE(run.status, -1) << "upgrade5x did not end";
  EXPECT_EQ(run.status, 1) << out << err;
  // "Error: toprgh: cannot write '<file>': No space left on device."
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(Error: \w+: cannot write '[^']+': )" + std::string(std::strerror(ENOSPC)))))
      << err;

  // Summary rows "FromX -> ToY  read  written  seconds": what was written is what the table holds.
  std::map<std::string, std::uint64_t> written;
  const std::regex row(R"((\S+) -> (\S+) +(\d+) +(\d+) +\d+\.\d\d)");
  for (std::sregex_iterator it(out.begin(), out.end(), row), end; it != end; ++it) {
    written[(*it)[2].str()] = std::stoull((*it)[4].str());
  }
  EXPECT_FALSE(written.empty()) << out << err;

  for (const plans::Step& step : plans::Plan5x().steps) {
    const std::string file(step.destination->file);
    SCOPED_TRACE(file);
    auto table = store::Table::Open(to, file, store::OpenMode::kShared, file);
    std::uint64_t records = 0;
    for (table->First(); !table->Eof(); table->Next()) ++records;
    EXPECT_EQ(table->LiveRecordCount(), records);
    const store::ColumnInfo& last = table->columns().back();
    const std::uint64_t recordLength = last.offset + last.length;
    EXPECT_EQ(fs::file_size(table->path()), store::format::DataOffset(table->columns().size()) + records * recordLength);
    const auto it = written.find(std::string(step.destination->name));
    if (it != written.end()) {
      EXPECT_EQ(it->second, records);
    }
  }
}

}  // namespace
