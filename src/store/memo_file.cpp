/*
 * Serves blobs from a memo file and appends new ones through an in-memory buffer. The constructor
 * checks the header and picks the append block; Stage then hands out block numbers ahead of any
 * write, and FlushUpTo puts the buffered bytes at the places those numbers promise. This holds
 * because the buffer's first byte belongs at flushedNextFree_ * blockSize_, so whatever moves that
 * block number must also drop the buffered bytes before it. size_ follows the file's length and
 * bounds the reads.
 */
#include "store/memo_file.h"

#include <algorithm>
#include <array>
#include <limits>

#include "store/store_error.h"
#include "store/utf8_path.h"

namespace store {

using Kind = StoreError::Kind;

MemoFile::MemoFile(std::unique_ptr<File> file, std::filesystem::path path, std::string label)
    : file_(std::move(file)), path_(std::move(path)), label_(std::move(label)) {
  size_ = WithLabel(label_, [&] { return file_->Size(); });
  std::array<std::byte, 8> raw{};
  if (size_ < raw.size()) {
    Damaged("the file has " + std::to_string(size_) + " bytes, too few for its header");
  }
  WithLabel(label_, [&] { file_->ReadAt(0, raw); });
  memo::MemoHeader header;
  header.DecodeFrom(raw);
  // A block size of zero has to stop here, since the block arithmetic from AppendBlock on divides
  // by it.
  if (header.blockSize == 0 || header.blockSize > memo::kMaxBlockSize) {
    Damaged("its header gives a block size of " + std::to_string(header.blockSize) + " bytes (1 to " +
            std::to_string(memo::kMaxBlockSize) + " expected)");
  }
  blockSize_ = header.blockSize;
  headerNextFree_ = header.nextFreeBlock;
  flushedNextFree_ = nextFree_ = AppendBlock();
}

std::uint32_t MemoFile::AppendBlock() const {
  // Past every byte of the file, and never below the header's next free block: blocks in use below a
  // damaged next free block stay untouched, and one past the end never gets this far (CheckNextFree). A
  // block number beyond 32 bits is left to Stage, which refuses it.
  const std::uint64_t end = std::max({std::uint64_t{headerNextFree_}, memo::BlocksFor(size_, blockSize_),
                                      memo::FirstDataBlock(blockSize_)});
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max()));
}

void MemoFile::CheckNextFree() const {
  const std::uint64_t endBlock = memo::BlocksFor(size_, blockSize_);
  // The last block need not be full: with blocks of 8, a file of 1029 bytes counts as 129 blocks,
  // so a next free block of 129 passes although its first byte, 1032, lies past the end.
  if (headerNextFree_ > endBlock) {
    Damaged("its header gives block " + std::to_string(headerNextFree_) + " as the next free one, past the end of the file (" +
            std::to_string(size_) + " bytes, " + std::to_string(endBlock) + " blocks of " + std::to_string(blockSize_) +
            " bytes); the file was cut short");
  }
}

void MemoFile::CheckClaim(const memo::BlobPointer& pointer, std::string_view where) const {
  if (pointer.length == 0) return;
  const std::uint64_t begin = std::uint64_t{pointer.startBlock} * blockSize_;
  const std::uint64_t end = begin + pointer.length;
  if (end > size_) {
    Damaged(std::string(where) + " claims bytes " + std::to_string(begin) + " to " + std::to_string(end) +
            ", past the end of the memo file (" + std::to_string(size_) + " bytes); the file was cut short");
  }
}

void MemoFile::Close() { WithLabel(label_, [&] { file_->Close(); }); }

void MemoFile::Damaged(const std::string& text) const {
  throw StoreError(Kind::kDamaged, Labeled(label_, "the memo file '" + Utf8(path_.filename()) +
                                                       "' is damaged: " + text));
}

void MemoFile::Read(const memo::BlobPointer& pointer, std::string_view where, std::string& out) {
  out.clear();
  if (pointer.length == 0) return;
  std::uint64_t begin = std::uint64_t{pointer.startBlock} * blockSize_;
  std::uint64_t end = begin + pointer.length;
  if (pointer.startBlock < memo::FirstDataBlock(blockSize_)) {
    Damaged(std::string(where) + " points to block " + std::to_string(pointer.startBlock) +
            ", inside the memo header");
  }
  if (end > size_) {
    Damaged(std::string(where) + " points to bytes " + std::to_string(begin) + " to " + std::to_string(end) +
            ", past the end of the memo file (" + std::to_string(size_) + " bytes)");
  }
  // Sized only after the bounds check, so a damaged length cannot ask for more memory than the
  // file has bytes.
  out.resize(pointer.length);
  WithLabel(label_, [&] { file_->ReadAt(begin, std::as_writable_bytes(std::span(out))); });
}

memo::BlobPointer MemoFile::Stage(std::string_view content) {
  std::uint64_t start = nextFree_;
  std::uint64_t next = start + memo::BlocksFor(content.size(), blockSize_);
  if (content.size() > std::numeric_limits<std::uint32_t>::max() || next > std::numeric_limits<std::uint32_t>::max()) {
    throw StoreError(Kind::kUnsupported,
                     Labeled(label_, "the memo file '" + Utf8(path_.filename()) + "' cannot take a blob of " +
                                         std::to_string(content.size()) + " bytes more"));
  }
  // Where the blob's first block falls in the buffer. With blocks of 8 and flushedNextFree_ at
  // 128, a first blob of 5 bytes takes block 128; the next one starts at block 129, offset 129 * 8
  // - 1024 = 8, so three zeros go in before it.
  std::uint64_t offset = start * blockSize_ - StagedBase();
  staged_.resize(offset, std::byte{0});  // zero fill of the unused end of the previous blob's last block
  auto bytes = std::as_bytes(std::span(content));
  staged_.insert(staged_.end(), bytes.begin(), bytes.end());
  nextFree_ = static_cast<std::uint32_t>(next);
  return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(content.size())};
}

void MemoFile::Flush() { FlushUpTo(CurrentMark()); }

// Take blocks of 8, a base of 1024 and staged blobs of 5 and 3 bytes, 11 bytes with the padding
// between them. A mark taken after the first has endByte 1029 and block 129: 5 bytes are written,
// 8 leave the buffer, and the second blob then starts at the new base, 1032. The mark must belong
// to data still staged; one taken before DiscardStaged no longer fits.
void MemoFile::FlushUpTo(const Mark& mark) {
  if (mark.nextFreeBlock <= flushedNextFree_) return;  // already on disk
  std::uint64_t base = StagedBase();
  std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(mark.endByte - base, staged_.size()));
  // If this or the header write throws, the buffer and flushedNextFree_ are unchanged, so a later
  // flush writes the same bytes at the same place.
  WithLabel(label_, [&] { file_->WriteAt(base, std::span(staged_).first(count)); });
  size_ = std::max(size_, base + count);
  WriteHeader(mark.nextFreeBlock);
  std::uint64_t newBase = std::uint64_t{mark.nextFreeBlock} * blockSize_;
  std::size_t consumed = static_cast<std::size_t>(std::min<std::uint64_t>(newBase - base, staged_.size()));
  staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(consumed));
  flushedNextFree_ = mark.nextFreeBlock;
}

void MemoFile::Sync() { WithLabel(label_, [&] { file_->Sync(); }); }

// The block numbers are handed out again afterwards, so pointers that Stage gave for the dropped
// blobs must not be used.
void MemoFile::DiscardStaged() {
  staged_.clear();
  nextFree_ = flushedNextFree_;
}

void MemoFile::WriteHeader(std::uint32_t nextFree) {
  std::array<std::byte, 8> raw{};
  memo::MemoHeader{nextFree, blockSize_}.EncodeTo(raw);
  WithLabel(label_, [&] { file_->WriteAt(0, raw); });
  headerNextFree_ = nextFree;
}

void MemoFile::Reset() {
  DiscardStaged();
  auto first = static_cast<std::uint32_t>(memo::FirstDataBlock(blockSize_));
  // Written before the file is shortened: if the truncation fails, the header names a block no
  // further than the file's end, which CheckNextFree accepts.
  WriteHeader(first);
  headerNextFree_ = flushedNextFree_ = nextFree_ = first;
  if (size_ < memo::kHeaderRegionSize) {
    // A short header region (damaged or foreign) is completed so that blob data never overlaps it.
    std::vector<std::byte> zeros(memo::kHeaderRegionSize - size_);
    WithLabel(label_, [&] { file_->WriteAt(size_, zeros); });
  }
  WithLabel(label_, [&] { file_->Truncate(memo::kHeaderRegionSize); });
  size_ = memo::kHeaderRegionSize;
}

}  // namespace store
