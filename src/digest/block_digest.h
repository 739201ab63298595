#pragma once
// The digest the copy's manifest keeps of a file: XXH3-128 of each kBlock bytes of the file (the last block
// may be shorter), then XXH3-128 of those block digests in order followed by the file's size. It guards
// against accidental damage (a disk, a cut-short copy, a stray edit), not against anyone forging a file,
// so a digest made for speed does.
//
// The blocks let whoever writes a file digest it while writing, instead of reading it back: bytes written
// in order past what was digested extend the digest; a write into bytes already digested (the header a
// table rewrites at its front) or into old bytes not digested yet only marks its blocks, and those blocks
// alone are read back when the digest is asked for. The digest is always the one a reader of the whole file
// computes; how it was come by never shows in it.
//
// 32 lowercase hex digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace digest {

class BlockDigest {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kHexSize = 32;

  // For a file that already holds `sizeAtStart` bytes, none of them digested yet (0: a file fed from its
  // start, or one created empty).
  explicit BlockDigest(std::uint64_t sizeAtStart = 0);
  ~BlockDigest();
  BlockDigest(BlockDigest&&) noexcept;
  BlockDigest& operator=(BlockDigest&&) noexcept;

  // `data` was written at `offset` (a file grows with zeros up to a write past its end).
  void Wrote(std::uint64_t offset, std::span<const std::byte> data);
  void Wrote(std::uint64_t offset, std::string_view data) { Wrote(offset, std::as_bytes(std::span(data.data(), data.size()))); }
  // The file was cut (or grown with zeros) to `size` bytes.
  void Truncated(std::uint64_t size);

  // Reads `out.size()` bytes of the file at an offset.
  using ReadBack = std::function<void(std::uint64_t offset, std::span<std::byte> out)>;
  // The digest of the file, which holds `size` bytes now; `read` gives the blocks the writes did not
  // (it is not called for a file written in order from its start). Writing may go on after it.
  std::string Hex(std::uint64_t size, const ReadBack& read);
  // The digest of a file fed whole, in order, from its start.
  std::string Hex();

  // How many bytes the last Hex read back (for tests and measurements).
  std::uint64_t bytesReadBack() const { return readBack_; }

 private:
  using Hash = std::array<std::uint8_t, 16>;
  void Feed(std::span<const std::byte> data);
  void Skip(std::uint64_t bytes);
  void EndBlock();

  struct State;
  std::unique_ptr<State> state_;  // the block under way, from its start to frontier_
  std::vector<Hash> done_;        // every whole block before the frontier
  std::vector<char> dirty_;       // per block before the frontier: its digest is not the file's
  bool currentDirty_ = false;
  std::uint64_t frontier_ = 0;    // the end of the bytes fed in order
  std::uint64_t size_ = 0;        // the file's size as the calls tell it
  std::uint64_t readBack_ = 0;
};

// The digest of `data` as the whole content of a file.
std::string BlockDigestHex(std::string_view data);

}  // namespace digest
