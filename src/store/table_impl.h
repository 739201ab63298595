#pragma once
// The state behind store::Table, shared by the files that implement it (table_open.cpp, table_read.cpp,
// table_write.cpp).
//
// Reading goes through a chunk of whole records read in one call (kChunkBytes), so a scan costs one
// system call per chunk, not per record; getters return views into the chunk.
// Appended records wait in `pending` and go to disk in one write per kPendingBytes, after the blobs they
// point to and before the header's record count that makes them visible.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "store/memo_file.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_format.h"
#include "store/utf8_path.h"

namespace store {

inline constexpr std::size_t kChunkBytes = 256 * 1024;
// The first chunk a table reads: opening stands on the first record, and a run opens every table long
// before it reads most of them (and empties the ones it writes), so a scan grows its chunk from here,
// doubling with each read, up to kChunkBytes.
inline constexpr std::size_t kFirstChunkBytes = 4 * 1024;
inline constexpr std::size_t kPendingBytes = 256 * 1024;
inline constexpr std::size_t kPendingMemoBytes = 1024 * 1024;

struct Table::Impl {
  FileSystem* fs = nullptr;
  std::string label;
  std::filesystem::path path;
  OpenMode mode = OpenMode::kShared;
  std::unique_ptr<File> file;
  std::unique_ptr<MemoFile> memo;
  format::TableHeader header;  // as on disk: recordCount counts flushed records only
  std::vector<ColumnInfo> columns;
  std::vector<int> autoIncColumns;
  std::vector<int> blobColumns;

  // Cursor over slots in natural order.
  std::vector<std::byte> chunk;
  std::uint64_t chunkFirst = 0;
  std::uint64_t chunkCount = 0;
  std::size_t nextChunkBytes = kFirstChunkBytes;
  std::uint64_t cursor = 0;
  bool eof = true;

  // Record buffer.
  enum class Edit { kNone, kNew, kExisting } edit = Edit::kNone;
  // A new record is built where it will wait to be written, just past the pending records (one copy
  // fewer per record); an existing record is edited in `edited`.
  std::span<std::byte> record;
  std::vector<std::byte> edited;
  std::vector<std::byte> nullRecord;      // what StartNew copies, made on its first call
  std::vector<std::byte> newRecordStart;  // what StartNew copies instead while set (FieldMoves)
  std::uint64_t editSlot = 0;
  std::vector<std::optional<std::string>> stagedBlobs;  // per column, set by SetBlob

  // Records posted but not yet written.
  struct PendingMark {
    MemoFile::Mark memo;
    std::uint32_t nextAutoIncAfter = 0;
  };
  // At most kPendingBytes and one record more; the first pendingBytes bytes are the records posted, a new
  // record in the making follows them.
  std::vector<std::byte> pending;
  std::size_t pendingBytes = 0;
  std::vector<PendingMark> pendingMarks;
  std::uint32_t nextAutoInc = 0;  // includes pending records

  std::optional<std::uint64_t> deletedSlots;  // counted on demand
  bool indexChecked = false;   // the index files are moved aside
  bool recordsChanged = false;
  bool memoChecked = false;  // the memo file may take new blobs (checked, or emptied)
  bool closed = false;
  std::vector<std::filesystem::path> movedIndexFiles;
  mutable std::string scratch;

  // --- helpers -----------------------------------------------------------------------------------------
  [[noreturn]] void Fail(StoreError::Kind kind, const std::string& text) const;
  [[noreturn]] void Damaged(const std::string& text) const;
  std::string FileName() const { return Utf8(path.filename()); }
  std::string ColumnLabel(int col) const;  // "column 3 'NAME'"

  std::uint64_t RecordOffset(std::uint64_t slot) const {
    return std::uint64_t{header.dataOffset} + slot * header.recordLength;
  }
  // Runs a file-layer call and puts the label in front of its failure.
  template <typename F>
  auto Io(F&& f) const {
    return WithLabel(label, std::forward<F>(f));
  }
  std::string Labeled(std::string_view text) const;

  // Reading. NextLive and CurrentRecord are called once per record of a copy: what they do for a record
  // that lies in the chunk is here, inline; everything else is out of line.
  void LoadChunk(std::uint64_t slot);
  void SeekLive();  // from `cursor` on
  void NextLive() {  // Table::Next
    edit = Edit::kNone;
    if (eof) return;
    ++cursor;
    const std::uint64_t inChunk = cursor - chunkFirst;  // wraps to a huge number before the chunk
    if (cursor < header.recordCount && inChunk < chunkCount) {
      const std::byte flag = chunk[static_cast<std::size_t>(inChunk * header.recordLength)];
      if (flag == format::kLiveFlag || flag == format::kLiveWrittenFlag) return;
    }
    SeekLive();
  }
  std::span<const std::byte> CurrentRecord() const {
    if (edit != Edit::kNone || eof) return RecordBufferOrFail();
    return std::span(chunk).subspan(static_cast<std::size_t>((cursor - chunkFirst) * header.recordLength),
                                    header.recordLength);
  }
  std::span<const std::byte> RecordBufferOrFail() const;  // CurrentRecord while editing or past the end
  std::span<const std::byte> Field(int col, std::initializer_list<AdtType> types, const char* getter) const;

  // Writing.
  void RequireWritable(const char* what) const;
  void BeforeRecordsChange();
  void MoveIndexFilesAside();
  // Calls `each` with every live record's bytes, in slot order, apart from the cursor's chunk.
  void ForEachLiveRecord(const std::function<void(std::span<const std::byte>, std::uint64_t slot)>& each) const;
  std::vector<std::filesystem::path> IndexFiles() const;
  // Before records are appended or rewritten: a kept memo file must be fit to take new blobs, checked once.
  void BeforeMemoGrows() {
    if (memo && !memoChecked) CheckMemoForAppend();
    memoChecked = true;
  }
  void CheckMemoForAppend() const;
  std::span<std::byte> FieldForWrite(int col, std::initializer_list<AdtType> types, const char* setter);
  std::span<std::byte> NewRecordPlace() {  // just past the pending records
    if (pending.size() < pendingBytes + header.recordLength) GrowPending();
    return std::span(pending).subspan(pendingBytes, header.recordLength);
  }
  void GrowPending();
  // Table::StartNew, once writable. With `parts` (offset, length), only those bytes of the starting record
  // are copied: the caller writes every other byte of the new record itself.
  using RecordParts = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  void StartNewRecord(const RecordParts* parts = nullptr);
  void EmptyPending();                     // a new record in the making moves along
  void AppendRecordBuffer();  // the record buffer as a new record, blobs staged
  void WriteHeader();
  void FlushPending();
  void SalvagePending(std::size_t records);
  std::uint64_t PendingCount() const { return pendingMarks.size(); }
};

}  // namespace store
