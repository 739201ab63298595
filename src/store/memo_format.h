#pragma once
// Layout of a memo file (*.ADM), which holds the contents of Memo, Binary and Image columns.
//
//   +----------------------------------------------------------+ 0
//   | header region, 1024 bytes                                |
//   |   0  u32 BIG-endian: next free block                     |
//   |   4  u32 BIG-endian: block size in bytes (8 seen; 256 in |
//   |                      newer engines)                      |
//   |      rest: zero, or a free-space table some engines keep |
//   +----------------------------------------------------------+ 1024 = first data block * block size
//   | blob data, raw, in whole consecutive blocks              |
//   |   (no per-blob header, no terminator; the file is not    |
//   |    padded after the last blob)                           |
//   +----------------------------------------------------------+
//
// A record points at its blob with a 9-byte field (little-endian):
//
//   0  u32 start block     (data begins at start block * block size)
//   4  u32 exact length in bytes
//   8  u8  0
//
// Nine zero bytes mean "no value"; an empty blob is stored that way too. Writers append at the next free
// block and advance it; blocks are never reused.

#include <cstddef>
#include <cstdint>
#include <span>

namespace store::memo {

inline constexpr std::size_t kHeaderRegionSize = 1024;
inline constexpr std::size_t kNextFreeBlockOffset = 0;  // big-endian
inline constexpr std::size_t kBlockSizeOffset = 4;      // big-endian
inline constexpr std::uint32_t kDefaultBlockSize = 8;
// Writers keep the block size in 16 bits when they create the file; a larger one is a damaged header.
inline constexpr std::uint32_t kMaxBlockSize = 65535;

inline constexpr std::size_t kPointerSize = 9;  // start block + length + one zero byte
inline constexpr std::size_t kPointerStartOffset = 0;
inline constexpr std::size_t kPointerLengthOffset = 4;
static_assert(kPointerLengthOffset + 4 + 1 == kPointerSize);

// First block past the header region, for a block size (rounded up when the size does not divide 1024).
inline constexpr std::uint64_t FirstDataBlock(std::uint32_t blockSize) {
  return (kHeaderRegionSize + blockSize - 1) / blockSize;
}
// Blocks a blob of `length` bytes occupies.
inline constexpr std::uint64_t BlocksFor(std::uint64_t length, std::uint32_t blockSize) {
  return (length + blockSize - 1) / blockSize;
}
static_assert(FirstDataBlock(kDefaultBlockSize) == 128);

struct MemoHeader {
  std::uint32_t nextFreeBlock = 0;
  std::uint32_t blockSize = 0;

  void DecodeFrom(std::span<const std::byte> in);  // REQUIRES: in.size() >= 8
  void EncodeTo(std::span<std::byte> out) const;   // REQUIRES: out.size() >= 8
};

struct BlobPointer {
  std::uint32_t startBlock = 0;
  std::uint32_t length = 0;

  bool IsNull() const { return startBlock == 0 && length == 0; }
  void DecodeFrom(std::span<const std::byte> in);  // REQUIRES: in.size() >= kPointerSize
  void EncodeTo(std::span<std::byte> out) const;   // REQUIRES: out.size() >= kPointerSize
};

}  // namespace store::memo
