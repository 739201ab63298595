#pragma once
// Layout of an ADT table file (*.ADT). Reader and writer share these constants; nothing else in the store
// spells an offset or a width. All integers are little-endian.
//
//   +--------------------------------------------------------------+ 0
//   | file header, 400 bytes                                       |
//   |   0  16  signature "Advantage Table\0"                       |
//   |  20  u32 format version, always 1                            |
//   |  24  u32 record count (slots, deleted ones included)         |
//   |  32  u32 data offset = 400 + 200 * columns                   |
//   |  36  u32 record length (5-byte record prefix included)       |
//   |  80  u32 next autoincrement value (0: no AutoInc column)     |
//   |  88  u32 flags: 0x01 blob columns, 0x02 AutoInc column       |
//   | 356  u16 always 4                                            |
//   | 358  u16 column count                                        |
//   |      every other byte: kept as found                         |
//   +--------------------------------------------------------------+ 400
//   | column descriptor 1, 200 bytes                               |
//   |   0 128  name, NUL-padded (no NUL when 128 characters long)  |
//   | 129  u16 type code (store::AdtType)                          |
//   | 131  u32 offset of the field in the record                   |
//   | 135  u16 length in bytes                                     |
//   | 139  u16 decimals (informational)                            |
//   | ...  column descriptor 2 .. n                                |
//   +--------------------------------------------------------------+ data offset
//   | record 1: flag byte, 4 zero bytes, fields at their offsets   |
//   |   flag 0x00 / 0x04 live (writers write 0x04), 0x05 deleted   |
//   | record 2 ...                                                 |
//   +--------------------------------------------------------------+ data offset + count * record length
//
// The file ends right after the last record: no end-of-file byte, no padding. NULL lives inside each field
// (all-zero text, INT32_MIN, a special double pattern...; see field_codec.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/table.h"

namespace store::format {

// File header.
inline constexpr std::size_t kHeaderSize = 400;
inline constexpr std::string_view kSignature{"Advantage Table\0", 16};  // 15 ASCII characters + NUL
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kVersionOffset = 20;
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kRecordCountOffset = 24;
inline constexpr std::size_t kDataOffsetOffset = 32;
inline constexpr std::size_t kRecordLengthOffset = 36;
inline constexpr std::size_t kNextAutoIncOffset = 80;
inline constexpr std::size_t kFlagsOffset = 88;
inline constexpr std::size_t kFourOffset = 356;  // a u16 that is 4 in every table seen
inline constexpr std::uint16_t kFourValue = 4;
inline constexpr std::size_t kColumnCountOffset = 358;
inline constexpr std::uint32_t kFlagHasBlobs = 0x01;
inline constexpr std::uint32_t kFlagHasAutoInc = 0x02;
static_assert(kSignatureOffset + kSignature.size() <= kVersionOffset);
static_assert(kColumnCountOffset + 2 <= kHeaderSize);

// Column descriptors.
inline constexpr std::size_t kDescriptorSize = 200;
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameSize = 128;
inline constexpr std::size_t kTypeOffset = 129;     // after the name and one zero byte
inline constexpr std::size_t kFieldOffsetOffset = 131;
inline constexpr std::size_t kFieldLengthOffset = 135;
inline constexpr std::size_t kDecimalsOffset = 139;
static_assert(kDecimalsOffset + 2 <= kDescriptorSize);

inline constexpr std::uint64_t DataOffset(std::uint64_t columns) { return kHeaderSize + kDescriptorSize * columns; }

// Records.
inline constexpr std::size_t kRecordPrefixSize = 5;  // flag byte + 4 zero bytes
inline constexpr std::byte kLiveFlag{0x00};
inline constexpr std::byte kLiveWrittenFlag{0x04};  // what writers put in a live record
inline constexpr std::byte kDeletedFlag{0x05};

// Field widths of the fixed-size types; 0 for types whose width the column chooses.
inline constexpr std::uint16_t kLogicalWidth = 1;
inline constexpr std::uint16_t kShortIntWidth = 2;
inline constexpr std::uint16_t kInt32Width = 4;      // Date, Integer, AutoInc, Time
inline constexpr std::uint16_t kEightByteWidth = 8;  // Double, CurDouble, Money, TimeStamp
inline constexpr std::uint16_t kBlobPointerWidth = 9;
inline constexpr std::uint16_t kMaxTextWidth = 65530;  // widths beyond this fit no record the engine writes
std::uint16_t FixedWidth(AdtType type);   // 0 for text types and unknown codes
bool IsKnownType(std::uint16_t code);

// The header fields the store reads or owns. Everything else stays in the raw bytes as found.
struct TableHeader {
  std::array<std::byte, kHeaderSize> raw{};
  std::uint32_t recordCount = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t recordLength = 0;
  std::uint32_t nextAutoInc = 0;
  std::uint32_t flags = 0;
  std::uint16_t columnCount = 0;

  // Returns false when the signature is missing.
  bool DecodeFrom(std::span<const std::byte, kHeaderSize> in);
  // Writes the owned fields into `raw` and returns it.
  std::span<const std::byte, kHeaderSize> EncodeTo();
};

struct ColumnDescriptor {
  std::string name;
  std::uint16_t type = 0;
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  std::uint16_t decimals = 0;

  void DecodeFrom(std::span<const std::byte, kDescriptorSize> in);
  void EncodeTo(std::span<std::byte, kDescriptorSize> out) const;
};

}  // namespace store::format
