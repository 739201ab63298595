// bench_floor FROM_DIR TO_DIR: the least any 5.xx upgrade has to do, as a yardstick for upgrade5x.
// For every table pair of the 5.xx plan (record copies and bulk copies; the one-record updates are left out)
// it empties the destination table down to its header, reads the source's records in 256 KiB blocks, widens
// each record to the destination's record length (the source bytes, then zeros), appends it in 256 KiB
// pieces, writes the header's record count and flushes the file to the device (fdatasync), as the programs
// do at the end of each step. No field is looked at: no text rules, no conversions, no blobs.
// Plain POSIX on purpose; with UPGRADE_BENCH_NO_SYNC set the flush is skipped, as in the bench build.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "plans/plans.h"
#include "store/coding.h"
#include "store/table_format.h"

namespace {

namespace fs = std::filesystem;
namespace format = store::format;

constexpr std::size_t kBlock = 256 * 1024;

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
  throw std::runtime_error(what + " '" + path.string() + "': " + std::strerror(errno));
}

fs::path FindIgnoringCase(const fs::path& folder, std::string_view name) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  const std::string want = lower(std::string(name));
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (lower(entry.path().filename().string()) == want) return entry.path();
  }
  throw std::runtime_error("no table '" + std::string(name) + "' in '" + folder.string() + "'");
}

struct Header {
  std::vector<std::byte> raw = std::vector<std::byte>(format::kHeaderSize);
  std::uint32_t count() const { return store::coding::DecodeFixed32(std::span(raw).subspan(format::kRecordCountOffset, 4)); }
  std::uint32_t dataOffset() const {
    return store::coding::DecodeFixed32(std::span(raw).subspan(format::kDataOffsetOffset, 4));
  }
  std::uint32_t recordLength() const {
    return store::coding::DecodeFixed32(std::span(raw).subspan(format::kRecordLengthOffset, 4));
  }
};

void ReadAll(int fd, std::byte* data, std::size_t size, off_t offset, const fs::path& path) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n <= 0) Fail("cannot read", path);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void WriteAll(int fd, const std::byte* data, std::size_t size, off_t offset, const fs::path& path) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n <= 0) Fail("cannot write", path);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void Widen(const fs::path& from, const fs::path& to, bool sync) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("cannot open", from);
  const int out = ::open(to.c_str(), O_RDWR | O_CLOEXEC);
  if (out < 0) Fail("cannot open", to);
  Header source, destination;
  ReadAll(in, source.raw.data(), source.raw.size(), 0, from);
  ReadAll(out, destination.raw.data(), destination.raw.size(), 0, to);
  const std::size_t inLength = source.recordLength();
  const std::size_t outLength = destination.recordLength();
  const std::size_t copied = std::min(inLength, outLength);
  if (::ftruncate(out, destination.dataOffset()) != 0) Fail("cannot truncate", to);

  const std::size_t perBlock = std::max<std::size_t>(1, kBlock / inLength);
  std::vector<std::byte> block(perBlock * inLength);
  std::vector<std::byte> pending(perBlock * outLength);
  std::uint64_t left = source.count();
  off_t readAt = source.dataOffset();
  off_t writeAt = destination.dataOffset();
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, perBlock));
    ReadAll(in, block.data(), n * inLength, readAt, from);
    readAt += static_cast<off_t>(n * inLength);
    for (std::size_t i = 0; i < n; ++i) {
      std::byte* record = pending.data() + i * outLength;
      std::memcpy(record, block.data() + i * inLength, copied);
      std::memset(record + copied, 0, outLength - copied);
    }
    WriteAll(out, pending.data(), n * outLength, writeAt, to);
    writeAt += static_cast<off_t>(n * outLength);
    left -= n;
  }
  store::coding::EncodeFixed32(std::span(destination.raw).subspan(format::kRecordCountOffset, 4), source.count());
  WriteAll(out, destination.raw.data(), destination.raw.size(), 0, to);
  if (sync && ::fdatasync(out) != 0) Fail("cannot flush", to);
  ::close(in);
  ::close(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_floor FROM_DIR TO_DIR\n");
    return 2;
  }
  const bool sync = std::getenv("UPGRADE_BENCH_NO_SYNC") == nullptr;
  try {
    for (const auto& step : plans::Plan5x().steps) {
      if (step.kind == plans::StepKind::kSingleRecordUpdate) continue;
      Widen(FindIgnoringCase(argv[1], step.source->file), FindIgnoringCase(argv[2], step.destination->file), sync);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
