/*
 * Converts the memo header and the blob pointer between their structs and their bytes on disk,
 * with opposite byte orders for the two and no check of the values, which is left to the caller.
 */
#include "store/memo_format.h"

#include "store/coding.h"

namespace store::memo {

void MemoHeader::DecodeFrom(std::span<const std::byte> in) {
  nextFreeBlock = coding::DecodeBigEndian32(in.subspan(kNextFreeBlockOffset));
  blockSize = coding::DecodeBigEndian32(in.subspan(kBlockSizeOffset));
}

void MemoHeader::EncodeTo(std::span<std::byte> out) const {
  coding::EncodeBigEndian32(out.subspan(kNextFreeBlockOffset), nextFreeBlock);
  coding::EncodeBigEndian32(out.subspan(kBlockSizeOffset), blockSize);
}

// The ninth byte is not looked at, so a pointer with a nonzero one decodes the same.
void BlobPointer::DecodeFrom(std::span<const std::byte> in) {
  startBlock = coding::DecodeFixed32(in.subspan(kPointerStartOffset));
  length = coding::DecodeFixed32(in.subspan(kPointerLengthOffset));
}

void BlobPointer::EncodeTo(std::span<std::byte> out) const {
  coding::EncodeFixed32(out.subspan(kPointerStartOffset), startBlock);
  coding::EncodeFixed32(out.subspan(kPointerLengthOffset), length);
  out[kPointerSize - 1] = std::byte{0};
}

}  // namespace store::memo
