#pragma once
// A memo file opened with its table. Reading follows blob pointers; writing stages new blobs in memory at
// the next free blocks and writes them (data first, then the header's next free block) on Flush, so a
// record is only written after the blobs it points to are on disk.
// New blobs go at the larger of the header's next free block and the end of the file (rounded up to a
// whole block, never into the header region). A file that was not emptied takes them only once nothing
// lies claimed past its end (CheckNextFree here, CheckClaim for every record's blob by the table): a file
// cut short would otherwise take a new blob on bytes that a record's blob claims. A next free block below
// the end is no such damage: the blocks from there on stay untouched. The block size must be one the
// format's writers produce (1 to kMaxBlockSize); any other is damage.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/memo_format.h"
#include "store/table.h"

namespace store {

class MemoFile {
 public:
  // Takes an open file; checks the header. `label` prefixes every failure.
  MemoFile(std::unique_ptr<File> file, std::filesystem::path path, std::string label);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  std::uint32_t blockSize() const { return blockSize_; }
  std::uint32_t headerNextFree() const { return headerNextFree_; }  // as the header says on disk
  File& file() const { return *file_; }

  // Appends the blob's bytes to `out` (cleared first). `where` names the field for messages.
  void Read(const memo::BlobPointer& pointer, std::string_view where, std::string& out);

  // REQUIRES: content is not empty. Gives the pointer the blob will have once flushed.
  memo::BlobPointer Stage(std::string_view content);
  // A position in the staged data: everything staged before it can be flushed on its own.
  struct Mark {
    std::uint64_t endByte = 0;  // file position just past the last staged byte
    std::uint32_t nextFreeBlock = 0;
  };
  Mark CurrentMark() const { return {StagedBase() + staged_.size(), nextFree_}; }
  std::size_t StagedBytes() const { return staged_.size(); }
  // Writes staged blobs up to `mark` (all of them by default) and then the header.
  void Flush();
  void FlushUpTo(const Mark& mark);
  // Flushes the file's data to the device.
  void Sync();
  // Forgets blobs staged but not flushed.
  void DiscardStaged();
  // Empties the file: header only, next free block back to the first data block, block size kept.
  void Reset();
  // Damage (StoreError kDamaged) when the header's next free block lies past the end of the file.
  void CheckNextFree() const;
  // Damage when the blob `pointer` claims bytes past the end of the file; `where` names the field.
  void CheckClaim(const memo::BlobPointer& pointer, std::string_view where) const;
  // Closes the file (File::Close).
  void Close();

 private:
  [[noreturn]] void Damaged(const std::string& text) const;
  void WriteHeader(std::uint32_t nextFree);
  std::uint32_t AppendBlock() const;  // the first whole block past the end of the file
  std::uint64_t StagedBase() const { return std::uint64_t{flushedNextFree_} * blockSize_; }

  std::unique_ptr<File> file_;
  std::filesystem::path path_;
  std::string label_;
  std::uint64_t size_ = 0;
  std::uint32_t blockSize_ = 0;
  std::uint32_t headerNextFree_ = 0;   // as the header says on disk
  std::uint32_t flushedNextFree_ = 0;  // next free block as written in the header
  std::uint32_t nextFree_ = 0;         // next free block once staged blobs are flushed
  std::vector<std::byte> staged_;      // bytes from flushedNextFree_ * blockSize_ on
};

}  // namespace store
