/*
 * Keeps a digest of a file up to date while it is written, so that asking for it reads back only
 * blocks whose hash is not known. Wrote and Truncated follow the changes, Feed hashes new bytes at
 * frontier_, and EndBlock files each full block in done_ and dirty_, which stay equally long. A
 * block changed behind the frontier is only marked dirty. Hex then hashes the block hashes in
 * order, followed by the size.
 */
#include "digest/block_digest.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "digest/xxhash_use.h"

namespace digest {
namespace {

using Hash = std::array<std::uint8_t, 16>;

// The canonical form is big-endian, so the digest is the same on every machine.
Hash Canonical(XXH128_hash_t hash) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  Hash out;
  std::memcpy(out.data(), canonical.digest, out.size());
  return out;
}

// Has to agree with the streamed hash of the same bytes, because Hex mixes hashes from both.
Hash OfBytes(std::span<const std::byte> data) { return Canonical(xxh::Of(data.data(), data.size())); }

constexpr std::byte kZeros[4096] = {};

}  // namespace

// Owns the stream for the block at the frontier. Copying is barred, as two owners would free one
// state twice.
struct BlockDigest::State {
  State() : xxh(XXH3_createState()) {
    if (xxh == nullptr) throw std::bad_alloc();
    XXH3_128bits_reset(xxh);
  }
  ~State() { XXH3_freeState(xxh); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  XXH3_state_t* xxh;
};

BlockDigest::BlockDigest(std::uint64_t sizeAtStart) : state_(std::make_unique<State>()), size_(sizeAtStart) {}
BlockDigest::~BlockDigest() = default;
BlockDigest::BlockDigest(BlockDigest&&) noexcept = default;
BlockDigest& BlockDigest::operator=(BlockDigest&&) noexcept = default;

// Runs when frontier_ reaches a block boundary. A dirty block gets an empty hash as a placeholder,
// which Hex does not use while the dirty mark stands.
void BlockDigest::EndBlock() {
  done_.push_back(currentDirty_ ? Hash{} : Canonical(XXH3_128bits_digest(state_->xxh)));
  dirty_.push_back(currentDirty_ ? 1 : 0);
  XXH3_128bits_reset(state_->xxh);
  currentDirty_ = false;
}

void BlockDigest::Feed(std::span<const std::byte> data) {
  while (!data.empty()) {
    const std::size_t room = kBlock - static_cast<std::size_t>(frontier_ % kBlock);
    const std::size_t take = std::min(room, data.size());
    // A dirty block will be read back whole, so its further bytes only move the frontier.
    if (!currentDirty_) xxh::Update(state_->xxh, data.data(), take);
    frontier_ += take;
    data = data.subspan(take);
    if (take == room) EndBlock();
  }
}

void BlockDigest::Skip(std::uint64_t bytes) {
  while (bytes > 0) {
    // Set on each pass, because EndBlock clears it for the next block.
    currentDirty_ = true;
    const std::uint64_t room = kBlock - frontier_ % kBlock;
    const std::uint64_t take = std::min(room, bytes);
    frontier_ += take;
    bytes -= take;
    if (take == room) EndBlock();
  }
}

void BlockDigest::Wrote(std::uint64_t offset, std::span<const std::byte> data) {
  if (data.empty()) return;
  const std::uint64_t end = offset + data.size();
  if (offset < frontier_) {
    // Bytes digested already change: their blocks are read back when the digest is asked for.
    const std::uint64_t last = (std::min(end, frontier_) - 1) / kBlock;
    for (std::uint64_t block = offset / kBlock; block <= last; ++block) {
      if (block < done_.size()) {
        dirty_[block] = 1;
      } else {
        currentDirty_ = true;
      }
    }
    if (end <= frontier_) {
      size_ = std::max(size_, end);
      return;
    }
    // With frontier_ at 100, a write of 80 to 130 drops its first 20 bytes here and feeds the
    // other 30.
    data = data.subspan(static_cast<std::size_t>(frontier_ - offset));
    offset = frontier_;
  }
  if (offset > frontier_) {
    // If old bytes lie anywhere in the gap, all of it is skipped, including zeros beyond the old
    // end.
    if (frontier_ >= size_) {
      // Past the end of the file, which the write fills with zeros.
      for (std::uint64_t gap = offset - frontier_; gap > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(gap, sizeof kZeros));
        Feed(std::span(kZeros, piece));
        gap -= piece;
      }
    } else {
      Skip(offset - frontier_);  // old bytes, not digested: read back later
    }
  }
  Feed(data);
  size_ = std::max(size_, end);
}

void BlockDigest::Truncated(std::uint64_t size) {
  size_ = size;
  if (size >= frontier_) return;  // the bytes past the frontier are read back in any case
  // The stream cannot be wound back, so only whole blocks before the new end keep their hashes.
  const std::size_t block = static_cast<std::size_t>(size / kBlock);
  done_.resize(block);
  dirty_.resize(block);
  XXH3_128bits_reset(state_->xxh);
  frontier_ = size;
  currentDirty_ = size % kBlock != 0;  // the block's first bytes are not in the fresh state
}

std::string BlockDigest::Hex(std::uint64_t size, const ReadBack& read) {
  readBack_ = 0;
  std::vector<std::byte> buffer;
  XXH3_state_t* outer = XXH3_createState();
  if (outer == nullptr) throw std::bad_alloc();
  // Frees the outer state also when read throws.
  struct Free {
    XXH3_state_t* s;
    ~Free() { XXH3_freeState(s); }
  } freeOuter{outer};
  XXH3_128bits_reset(outer);
  // Rounded up, so a last partial block counts; size 0 has no blocks and hashes the size alone.
  const std::uint64_t blocks = (size + kBlock - 1) / kBlock;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    const std::uint64_t start = i * kBlock;
    const std::uint64_t end = std::min<std::uint64_t>(size, start + kBlock);
    Hash hash;
    // A stored hash covers a full block, so a size ending inside one needs a read.
    if (i < done_.size() && dirty_[i] == 0 && end == start + kBlock) {
      hash = done_[i];
    } else if (i == done_.size() && !currentDirty_ && frontier_ == end) {
      XXH3_state_t* copy = XXH3_createState();
      if (copy == nullptr) throw std::bad_alloc();
      XXH3_copyState(copy, state_->xxh);
      hash = Canonical(XXH3_128bits_digest(copy));
      XXH3_freeState(copy);
    } else {
      if (!read) throw std::logic_error("a block digest needs to read back bytes it was not given");
      buffer.resize(static_cast<std::size_t>(end - start));
      read(start, buffer);
      readBack_ += buffer.size();
      hash = OfBytes(buffer);
      // What was read back is known now, until a write changes it again.
      if (i < done_.size() && end == start + kBlock) {
        done_[i] = hash;
        dirty_[i] = 0;
      } else if (i == done_.size() && frontier_ == end) {
        // Refills the stream with the partial block, so later appends continue from it. Blocks
        // beyond the frontier fit neither case and are read on each call.
        XXH3_128bits_reset(state_->xxh);
        xxh::Update(state_->xxh, buffer.data(), buffer.size());
        currentDirty_ = false;
      }
    }
    XXH3_128bits_update(outer, hash.data(), hash.size());
  }
  std::uint8_t sizeBytes[8];
  // Low byte first, whatever the machine's byte order.
  for (int k = 0; k < 8; ++k) sizeBytes[k] = static_cast<std::uint8_t>(size >> (8 * k));
  XXH3_128bits_update(outer, sizeBytes, sizeof sizeBytes);
  const Hash whole = Canonical(XXH3_128bits_digest(outer));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(kHexSize);
  for (std::uint8_t b : whole) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// Has no way to read back, so it throws std::logic_error if a block is dirty or was not fed in
// full.
std::string BlockDigest::Hex() { return Hex(std::max(frontier_, size_), {}); }

std::string BlockDigestHex(std::string_view data) {
  BlockDigest digest;
  digest.Wrote(0, data);
  return digest.Hex();
}

}  // namespace digest
