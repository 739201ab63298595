/*
 * Converts between the raw bytes of a table's header and column descriptors and the structs the
 * store works with, and sorts column type codes by width, family and name. Decoding a header
 * checks nothing but the signature, so counts, offsets and lengths still have to be tested against
 * the file by the caller. The header carries its raw bytes along, so bytes without a field of
 * their own survive a decode followed by an encode. A descriptor has no such copy and is rebuilt
 * from zeros.
 */
#include "store/table_format.h"

#include <algorithm>
#include <cstring>

#include "store/coding.h"

namespace store::format {

using coding::DecodeFixed16;
using coding::DecodeFixed32;
using coding::EncodeFixed16;
using coding::EncodeFixed32;

// A result of 0 covers both text types and unknown codes, so a caller that must tell them apart
// asks IsKnownType as well.
std::uint16_t FixedWidth(AdtType type) {
  switch (type) {
    case AdtType::kLogical: return kLogicalWidth;
    case AdtType::kShortInt: return kShortIntWidth;
    case AdtType::kDate:
    case AdtType::kInteger:
    case AdtType::kAutoInc:
    case AdtType::kTime: return kInt32Width;
    case AdtType::kDouble:
    case AdtType::kCurDouble:
    case AdtType::kMoney:
    case AdtType::kTimeStamp: return kEightByteWidth;
    case AdtType::kMemo:
    case AdtType::kBinary:
    case AdtType::kImage: return kBlobPointerWidth;
    case AdtType::kCharacter:
    case AdtType::kCICharacter: return 0;
  }
  return 0;
}

// A code is known when FamilyOf gives it a family, so a type added to the enum counts as unknown
// until it is listed there.
bool IsKnownType(std::uint16_t code) { return FamilyOf(static_cast<AdtType>(code)) != TypeFamily::kUnknown; }

}  // namespace store::format

namespace store {

TypeFamily FamilyOf(AdtType type) {
  switch (type) {
    case AdtType::kCharacter: case AdtType::kCICharacter: return TypeFamily::kText;
    case AdtType::kInteger: case AdtType::kShortInt: case AdtType::kAutoInc: return TypeFamily::kWhole;
    case AdtType::kDouble: case AdtType::kCurDouble: case AdtType::kMoney: return TypeFamily::kFloating;
    case AdtType::kDate: return TypeFamily::kDate;
    case AdtType::kLogical: return TypeFamily::kLogical;
    case AdtType::kMemo: case AdtType::kBinary: case AdtType::kImage: return TypeFamily::kBlob;
    case AdtType::kTime: return TypeFamily::kTime;
    case AdtType::kTimeStamp: return TypeFamily::kTimeStamp;
  }
  return TypeFamily::kUnknown;
}

std::string_view TypeName(AdtType type) {
  switch (type) {
    case AdtType::kLogical: return "Logical";
    case AdtType::kDate: return "Date";
    case AdtType::kCharacter: return "Character";
    case AdtType::kMemo: return "Memo";
    case AdtType::kBinary: return "Binary";
    case AdtType::kImage: return "Image";
    case AdtType::kDouble: return "Double";
    case AdtType::kInteger: return "Integer";
    case AdtType::kShortInt: return "ShortInt";
    case AdtType::kTime: return "Time";
    case AdtType::kTimeStamp: return "TimeStamp";
    case AdtType::kAutoInc: return "AutoInc";
    case AdtType::kCurDouble: return "CurDouble";
    case AdtType::kMoney: return "Money";
    case AdtType::kCICharacter: return "CICharacter";
  }
  return "unknown type";
}

}  // namespace store

namespace store::format {

// The raw bytes are copied before the signature is tested: on false, raw holds the rejected bytes
// while the decoded fields keep their former values.
bool TableHeader::DecodeFrom(std::span<const std::byte, kHeaderSize> in) {
  std::copy(in.begin(), in.end(), raw.begin());
  if (coding::AsChars(in.subspan(kSignatureOffset, kSignature.size())) != kSignature) return false;
  recordCount = DecodeFixed32(in.subspan(kRecordCountOffset));
  dataOffset = DecodeFixed32(in.subspan(kDataOffsetOffset));
  recordLength = DecodeFixed32(in.subspan(kRecordLengthOffset));
  nextAutoInc = DecodeFixed32(in.subspan(kNextAutoIncOffset));
  flags = DecodeFixed32(in.subspan(kFlagsOffset));
  columnCount = DecodeFixed16(in.subspan(kColumnCountOffset));
  return true;
}

// Only the signature and the six decoded fields are overwritten; the version and the u16 at byte
// 356 must already be in raw. The returned span views raw, so it lives no longer than the header.
std::span<const std::byte, kHeaderSize> TableHeader::EncodeTo() {
  std::span<std::byte> out(raw);
  std::memcpy(out.data() + kSignatureOffset, kSignature.data(), kSignature.size());
  EncodeFixed32(out.subspan(kRecordCountOffset), recordCount);
  EncodeFixed32(out.subspan(kDataOffsetOffset), dataOffset);
  EncodeFixed32(out.subspan(kRecordLengthOffset), recordLength);
  EncodeFixed32(out.subspan(kNextAutoIncOffset), nextAutoInc);
  EncodeFixed32(out.subspan(kFlagsOffset), flags);
  EncodeFixed16(out.subspan(kColumnCountOffset), columnCount);
  return raw;
}

void ColumnDescriptor::DecodeFrom(std::span<const std::byte, kDescriptorSize> in) {
  std::string_view field = coding::AsChars(in.subspan(kNameOffset, kNameSize));
  // Without a NUL, find gives npos and substr keeps all 128 bytes, which is how a name of full
  // width is read.
  name.assign(field.substr(0, field.find('\0')));
  type = DecodeFixed16(in.subspan(kTypeOffset));
  offset = DecodeFixed32(in.subspan(kFieldOffsetOffset));
  length = DecodeFixed16(in.subspan(kFieldLengthOffset));
  decimals = DecodeFixed16(in.subspan(kDecimalsOffset));
}

void ColumnDescriptor::EncodeTo(std::span<std::byte, kDescriptorSize> out) const {
  // The zeros supply the name's padding and the bytes between and after the fields, such as byte
  // 128.
  std::fill(out.begin(), out.end(), std::byte{0});
  // The cap keeps a longer name from running into the type code.
  std::memcpy(out.data() + kNameOffset, name.data(), std::min(name.size(), kNameSize));
  EncodeFixed16(out.subspan(kTypeOffset), type);
  EncodeFixed32(out.subspan(kFieldOffsetOffset), offset);
  EncodeFixed16(out.subspan(kFieldLengthOffset), length);
  EncodeFixed16(out.subspan(kDecimalsOffset), decimals);
}

}  // namespace store::format
