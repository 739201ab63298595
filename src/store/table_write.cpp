// Writing: the record buffer, appending and rewriting records, emptying, bulk copy, and the order in
// which bytes reach the disk: blobs, then records, then the header that counts them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "store/coding.h"
#include "store/disk_names.h"
#include "store/field_codec.h"
#include "store/folder_lookup.h"
#include "store/store_error.h"
#include "store/table_impl.h"
#include "store/text_field.h"
#include "store/utf8_path.h"

namespace store {

using Kind = StoreError::Kind;

namespace {

// Writes the NULL pattern of a field whose "no value" lives in the record bytes. False for blob columns
// (their NULL is a staged empty blob), AutoInc columns (never NULL) and types this store cannot write.
bool WriteNullPattern(AdtType type, std::span<std::byte> f) {
  // These patterns must match the tests in IsNull type by type, or a field set to NULL would read
  // back as a value.
  switch (type) {
    case AdtType::kCharacter:
    case AdtType::kCICharacter:
    case AdtType::kDate:
    case AdtType::kTimeStamp: std::fill(f.begin(), f.end(), std::byte{0}); return true;
    case AdtType::kLogical: f[0] = std::byte{codec::kLogicalNull}; return true;
    case AdtType::kInteger:
    case AdtType::kTime: coding::EncodeFixed32(f, static_cast<std::uint32_t>(codec::kNullInt32)); return true;
    case AdtType::kShortInt: coding::EncodeFixed16(f, static_cast<std::uint16_t>(codec::kNullInt16)); return true;
    case AdtType::kDouble:
    case AdtType::kCurDouble: coding::EncodeFixed64(f, codec::kNullDoubleBits); return true;
    case AdtType::kMoney: coding::EncodeFixed64(f, static_cast<std::uint64_t>(codec::kNullMoney)); return true;
    default: return false;
  }
}

}  // namespace

// The argument completes the sentence after "cannot", so callers pass phrases such as "be edited".
void Table::Impl::RequireWritable(const char* what) const {
  if (mode != OpenMode::kExclusive) {
    Fail(Kind::kUsage, "'" + FileName() + "' is open for reading only and cannot " + what);
  }
}

// An index file the store does not keep in step would give the application stale keys: it is moved aside
// once, before the first change, so that nothing reads them. Rebuilding the indexes is left to the
// application's own reindexing.
void Table::Impl::BeforeRecordsChange() {
  // The flag is set only after the move succeeds. If a rename fails, PutIndexFilesBack can still
  // undo the ones already done.
  MoveIndexFilesAside();
  recordsChanged = true;
}

void Table::Impl::MoveIndexFilesAside() {
  // Once a full pass has succeeded, later changes cost no folder lookup.
  if (indexChecked) return;
  for (const auto& from : IndexFiles()) {
    // After a pass that failed halfway, files already moved are skipped and the rest are tried
    // again.
    if (std::find(movedIndexFiles.begin(), movedIndexFiles.end(), from) != movedIndexFiles.end()) continue;
    Io([&] { fs->Rename(from, StaleIndexOf(from)); });
    // Noted straight after its rename, so the list names exactly the files that were moved, even
    // if the next rename throws.
    movedIndexFiles.push_back(from);
  }
  indexChecked = true;
}

void Table::MoveIndexFilesAside() { impl_->MoveIndexFilesAside(); }

// Undoes the move and returns the paths restored. Once a record change has begun the indexes may
// be stale, so nothing is moved and the result is empty.
std::vector<std::filesystem::path> Table::PutIndexFilesBack() {
  Impl& t = *impl_;
  std::vector<std::filesystem::path> back;
  if (t.recordsChanged) return back;
  while (!t.movedIndexFiles.empty()) {
    const std::filesystem::path to = t.movedIndexFiles.back();
    t.Io([&] { t.fs->Rename(StaleIndexOf(to), to); });
    // An entry leaves the list only after its rename worked; a failure leaves the remaining files
    // listed for another try.
    t.movedIndexFiles.pop_back();
    back.push_back(to);
  }
  // The indexes are in place again, so the next change has to move them aside afresh.
  t.indexChecked = false;
  return back;
}

// The name is matched without regard to case within the table's own folder, so the result can hold
// no path, one, or several that differ only in case.
std::vector<std::filesystem::path> Table::Impl::IndexFiles() const {
  const std::filesystem::path index = IndexFileOf(path);
  auto folder = path.parent_path();
  const std::vector<std::string> found = Io([&] { return FindIgnoringCase(*fs, folder, Utf8(index.filename())); });
  std::vector<std::filesystem::path> paths;
  for (const auto& name : found) paths.push_back(folder / PathFromUtf8(name));
  return paths;
}

std::vector<std::filesystem::path> Table::IndexFiles() const { return impl_->IndexFiles(); }

Table::Footprint Table::Files() const {
  const Impl& t = *impl_;
  Footprint f;
  f.tableBytes = t.Io([&] { return t.file->Size(); });
  // The sizes are unsigned: a file shorter than its data offset would wrap to a huge number. A
  // file of 500 bytes with a data offset of 700 gives 0.
  f.recordBytes = f.tableBytes > t.header.dataOffset ? f.tableBytes - t.header.dataOffset : 0;
  if (t.memo) {
    f.memo = t.memo->path();
    f.memoBytes = t.memo->size();
    f.blobBytes = f.memoBytes > memo::kHeaderRegionSize ? f.memoBytes - memo::kHeaderRegionSize : 0;
    f.memoBlockSize = t.memo->blockSize();
  }
  return f;
}

// These are the header's values, so records still waiting and the numbers given to them are not
// included. Without a memo file the last value is 0.
Table::Counters Table::HeaderCounters() const {
  const Impl& t = *impl_;
  return {t.header.recordCount, t.header.nextAutoInc, t.memo ? t.memo->headerNextFree() : 0};
}

std::size_t Table::BlobColumnCount() const { return impl_->blobColumns.size(); }

// The file pointers still belong to the table and must not be used after it is gone.
std::vector<Table::HeldFile> Table::Held() const {
  std::vector<HeldFile> held{{impl_->path, impl_->file.get()}};
  if (impl_->memo) held.push_back({impl_->memo->path(), &impl_->memo->file()});
  return held;
}

// Calls back with each live record and its slot, counted from 0. The span points into a buffer
// that the next read overwrites, so the callback must not keep it. Waiting records are not
// visited.
void Table::Impl::ForEachLiveRecord(const std::function<void(std::span<const std::byte>, std::uint64_t)>& each) const {
  // Read apart from the cursor's chunk, so that the current record stays where it is.
  std::vector<std::byte> buffer;
  const std::uint64_t perChunk = std::max<std::uint64_t>(1, kChunkBytes / header.recordLength);
  for (std::uint64_t slot = 0; slot < header.recordCount; slot += perChunk) {
    const std::uint64_t count = std::min<std::uint64_t>(perChunk, header.recordCount - slot);
    buffer.resize(static_cast<std::size_t>(count * header.recordLength));
    Io([&] { file->ReadAt(RecordOffset(slot), buffer); });
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto record = std::span<const std::byte>(buffer).subspan(static_cast<std::size_t>(i * header.recordLength), header.recordLength);
      // Unlike SeekLive, this passes over an unknown flag without reporting damage.
      if (record[0] != format::kLiveFlag && record[0] != format::kLiveWrittenFlag) continue;
      each(record, slot + i);
    }
  }
}

// Passes the blob pointers of all live records to the memo file for checking, which means reading
// the whole table once. Without a memo file there is nothing to check.
void Table::Impl::CheckMemoForAppend() const {
  if (!memo) return;
  memo->CheckNextFree();
  ForEachLiveRecord([this](std::span<const std::byte> record, std::uint64_t slot) {
    for (int col : blobColumns) {
      memo::BlobPointer p;
      p.DecodeFrom(record.subspan(columns[static_cast<std::size_t>(col)].offset));
      memo->CheckClaim(p, ColumnLabel(col) + " of record " + std::to_string(slot + 1));
    }
  });
}

// Adds up the lengths named by the stored pointers, without reading the memo file. Blobs that are
// only staged or belong to waiting records are not counted.
Table::Blobs Table::BlobsCarried() const {
  const Impl& t = *impl_;
  Blobs blobs;
  // Without blob columns the total is known to be zero, which saves reading the table.
  if (t.blobColumns.empty()) return blobs;
  t.ForEachLiveRecord([&](std::span<const std::byte> record, std::uint64_t) {
    for (int col : t.blobColumns) {
      memo::BlobPointer p;
      p.DecodeFrom(record.subspan(t.columns[static_cast<std::size_t>(col)].offset));
      if (p.IsNull()) continue;
      ++blobs.count;
      blobs.bytes += p.length;
    }
  });
  return blobs;
}

// Gives a writable view of one field in the record under edit. Nothing written through it reaches
// the file before Post.
std::span<std::byte> Table::Impl::FieldForWrite(int col, std::initializer_list<AdtType> types, const char* setter) {
  // No RequireWritable: a table open for reading builds new records to compare, and Post refuses them.
  if (edit == Edit::kNone) Fail(Kind::kUsage, std::string(setter) + " needs StartNew or EditFirst first");
  Field(col, types, setter);  // checks the column and its type
  // Field returns a read-only view, so the same range is taken again from the writable buffer.
  const ColumnInfo& c = columns[static_cast<std::size_t>(col)];
  return std::span(record).subspan(c.offset, c.length);
}

void Table::Impl::WriteHeader() {
  auto bytes = header.EncodeTo();
  Io([&] { file->WriteAt(0, bytes); });
}

void Table::Impl::GrowPending() {
  // Grown as records come (a small table need not pay for the whole block); a new record in the making
  // is only ever placed by NewRecordPlace, so growing never moves one.
  const std::size_t need = pendingBytes + header.recordLength;
  // Doubling keeps the number of reallocations low. The cap is always enough, because
  // AppendRecordBuffer flushes as soon as pendingBytes reaches kPendingBytes, leaving room for one
  // more record at most. With 300 bytes used of 300 and records of 100, need is 400 and the block
  // grows to 600, if the cap allows.
  pending.resize(std::min(kPendingBytes + header.recordLength, std::max(need, 2 * pending.size())));
}

void Table::Impl::EmptyPending() {
  // A new record under construction lies behind the waiting ones and must move to the front before
  // their space is reused. With three waiting records of 100 bytes it moves from offset 300 to 0.
  // At pendingBytes 0 it is there already.
  if (edit == Edit::kNew && pendingBytes > 0) {
    std::memmove(pending.data(), record.data(), record.size());
    record = std::span(pending).first(record.size());
  }
  pendingBytes = 0;
  pendingMarks.clear();
}

// Completes the record in the buffer and adds it to the waiting ones. The caller must have set
// edit to kNone: the flush at the end would otherwise make EmptyPending treat this record as one
// still under construction.
void Table::Impl::AppendRecordBuffer() {
  if (header.recordCount + PendingCount() >= std::numeric_limits<std::uint32_t>::max()) {
    Fail(Kind::kUnsupported, "'" + FileName() + "' cannot hold more than " +
                                 std::to_string(std::numeric_limits<std::uint32_t>::max() - 1) + " records");
  }
  // The flag and the rest of the prefix are set here whatever the buffer held, so bytes copied
  // from another table's record do not carry over.
  record[0] = format::kLiveWrittenFlag;
  std::fill(record.begin() + 1, record.begin() + format::kRecordPrefixSize, std::byte{0});
  for (int col : autoIncColumns) {
    const ColumnInfo& c = columns[static_cast<std::size_t>(col)];
    coding::EncodeFixed32(std::span(record).subspan(c.offset), nextAutoInc);
  }
  // The counter moves once per record, so several AutoInc columns in one record share the same
  // number.
  if (!autoIncColumns.empty()) ++nextAutoInc;
  for (int col : blobColumns) {
    auto& staged = stagedBlobs[static_cast<std::size_t>(col)];
    // With nothing staged, the pointer bytes already in the record stay as they are.
    if (!staged) continue;
    memo::BlobPointer p;
    // Empty content keeps the default pointer, which stands for NULL, and takes no room in the
    // memo file.
    if (!staged->empty()) p = memo->Stage(*staged);
    p.EncodeTo(std::span(record).subspan(columns[static_cast<std::size_t>(col)].offset));
    staged.reset();
  }
  // The record already lies in place (NewRecordPlace): counting its bytes appends it.
  pendingBytes += record.size();
  // Notes how far the memo file and the numbering had come after this record, so that
  // SalvagePending can stop exactly behind it.
  pendingMarks.push_back({memo ? memo->CurrentMark() : MemoFile::Mark{}, nextAutoInc});
  // Either limit triggers the write: many small records fill the first, a few large blobs the
  // second.
  if (pendingBytes >= kPendingBytes || (memo && memo->StagedBytes() >= kPendingMemoBytes)) FlushPending();
}

// Writes all waiting records in one go behind the counted ones. With 100 records in the header and
// 3 waiting, the write starts at slot 100 and the count becomes 103. If a step fails,
// SalvagePending saves what it can and the first error goes on to the caller.
void Table::Impl::FlushPending() {
  if (pendingMarks.empty()) {
    // Staged blobs can exist without waiting records, as when Post rewrites a record in place.
    if (memo) memo->Flush();
    return;
  }
  const std::size_t count = pendingMarks.size();
  const std::uint32_t committedCount = header.recordCount;
  const std::uint32_t committedAutoInc = header.nextAutoInc;
  try {
    if (memo) memo->Flush();
    Io([&] { file->WriteAt(RecordOffset(header.recordCount), std::span(pending).first(pendingBytes)); });
    header.recordCount += static_cast<std::uint32_t>(count);
    header.nextAutoInc = nextAutoInc;
    WriteHeader();
  } catch (const StoreError&) {
    // The failure may come from WriteHeader, after the counters were raised. SalvagePending starts
    // from these values, so they must first go back to the last committed state.
    header.recordCount = committedCount;
    header.nextAutoInc = committedAutoInc;
    SalvagePending(count);
    throw;
  }
  EmptyPending();
}

// After a failed write: store, one by one, as many of the waiting records as the disk still takes, so that
// the table holds every record up to the failure and none after it. Whatever fails here is dropped; the
// caller reports the first failure.
void Table::Impl::SalvagePending(std::size_t records) {
  // These two follow the last record whose header write succeeded, and are what the table falls
  // back to.
  std::uint32_t committed = header.recordCount;
  std::uint32_t autoInc = header.nextAutoInc;
  try {
    for (std::size_t i = 0; i < records; ++i) {
      // Only the blobs up to this record's mark are written, so a nearly full disk is not used up
      // by blobs of later records.
      if (memo) memo->FlushUpTo(pendingMarks[i].memo);
      std::span<const std::byte> one(pending.data() + i * header.recordLength, header.recordLength);
      Io([&] { file->WriteAt(RecordOffset(committed), one); });
      header.recordCount = committed + 1;
      header.nextAutoInc = pendingMarks[i].nextAutoIncAfter;
      WriteHeader();
      // Reached only when blobs, record and header are all written; from here on the record counts
      // as stored.
      committed = header.recordCount;
      autoInc = header.nextAutoInc;
    }
  } catch (const StoreError&) {
  }
  // The header in memory may already count a record whose write failed. If two of five records
  // were stored after 100, the count returns to 102 and the next append goes to slot 102.
  header.recordCount = committed;
  header.nextAutoInc = autoInc;
  // The numbers given to dropped records are free again and go to the next records appended.
  nextAutoInc = autoInc;
  EmptyPending();
  if (memo) memo->DiscardStaged();
  try {
    // Bytes past the counted records are not part of the table; drop them when the disk lets us.
    Io([&] { file->Truncate(RecordOffset(committed)); });
  } catch (const StoreError&) {
  }
}

// Without parts the whole starting record is copied. With parts only the listed byte ranges are
// filled, and the caller must write every other byte itself.
void Table::Impl::StartNewRecord(const RecordParts* parts) {
  // The all-NULL record is built on first use and then kept, so starting a record is a plain copy.
  if (nullRecord.empty()) {
    // Zero bytes are NULL for blobs and what AutoInc numbering overwrites; every other type gets its pattern.
    nullRecord.assign(header.recordLength, std::byte{0});
    for (const ColumnInfo& c : columns) WriteNullPattern(c.type, std::span(nullRecord).subspan(c.offset, c.length));
  }
  record = NewRecordPlace();
  const std::vector<std::byte>& start = newRecordStart.empty() ? nullRecord : newRecordStart;
  if (parts == nullptr) {
    std::copy(start.begin(), start.end(), record.begin());
  } else {
#ifndef NDEBUG
    // A byte the caller then fails to write shows in the stored record (checked builds).
    std::fill(record.begin(), record.end(), std::byte{0xA5});
#endif
    for (const auto& [offset, length] : *parts) coding::CopyBytes(record.data() + offset, start.data() + offset, length);
  }
  // Content left from an edit that was dropped would otherwise end up in this new record.
  for (int col : blobColumns) stagedBlobs[static_cast<std::size_t>(col)].reset();
  edit = Edit::kNew;
}

void Table::StartNew() { impl_->StartNewRecord(); }

// Opens the first live record for editing, or a new one if the table has none, so the Post that
// follows either rewrites or appends.
void Table::EditFirst() {
  Impl& t = *impl_;
  t.RequireWritable("be edited");
  // This also writes waiting records, so the first of them can be the one found.
  First();
  if (t.eof) {
    StartNew();
    return;
  }
  auto current = t.CurrentRecord();
  // The edit works on a copy. The cursor's chunk keeps the stored bytes until Post, and CancelEdit
  // has nothing to restore.
  t.edited.assign(current.begin(), current.end());
  t.record = t.edited;
  for (auto& staged : t.stagedBlobs) staged.reset();
  // Post writes back to this slot, wherever the cursor stands by then.
  t.editSlot = t.cursor;
  t.edit = Impl::Edit::kExisting;
}

void Table::SetNull(int col) {
  Impl& t = *impl_;
  auto f = t.FieldForWrite(col, {}, "SetNull");
  const AdtType type = t.columns[static_cast<std::size_t>(col)].type;
  // False leaves the cases that have no pattern in the record bytes to the switch below.
  if (WriteNullPattern(type, f)) return;
  switch (type) {
    case AdtType::kMemo:
    case AdtType::kBinary:
    case AdtType::kImage: t.stagedBlobs[static_cast<std::size_t>(col)] = std::string(); break;
    case AdtType::kAutoInc: break;  // numbered by the store, never written
    default: t.Fail(Kind::kUnsupported, t.ColumnLabel(col) + " has a type this store cannot write");
  }
}

void Table::SetText(int col, std::string_view text) {
  auto f = impl_->FieldForWrite(col, {AdtType::kCharacter, AdtType::kCICharacter}, "SetText");
  // Text longer than the field is cut by bytes without an error: 12 bytes into a field of 10 keep
  // the first 10.
  text_field::Write(f, text.substr(0, f.size()));
}

void Table::SetInteger(int col, std::int64_t value) {
  Impl& t = *impl_;
  auto f = t.FieldForWrite(col,
                           {AdtType::kInteger, AdtType::kShortInt, AdtType::kAutoInc, AdtType::kDouble,
                            AdtType::kCurDouble, AdtType::kMoney},
                           "SetInteger");
  // Relies on Fail throwing; if it returned, the narrowing casts below would store a truncated
  // value.
  auto outOfRange = [&](std::int64_t lo, std::int64_t hi) {
    t.Fail(Kind::kUsage, std::to_string(value) + " does not fit " + t.ColumnLabel(col) + " (" + std::to_string(lo) +
                             " to " + std::to_string(hi) + ")");
  };
  switch (t.columns[static_cast<std::size_t>(col)].type) {
    case AdtType::kInteger:
      // The lower bound is exclusive because that value is the NULL pattern; storing it would turn
      // a number into NULL.
      if (value <= codec::kNullInt32 || value > std::numeric_limits<std::int32_t>::max()) {
        outOfRange(codec::kNullInt32 + 1LL, std::numeric_limits<std::int32_t>::max());
      }
      coding::EncodeFixed32(f, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
      break;
    case AdtType::kShortInt:
      if (value <= codec::kNullInt16 || value > std::numeric_limits<std::int16_t>::max()) {
        outOfRange(codec::kNullInt16 + 1LL, std::numeric_limits<std::int16_t>::max());
      }
      coding::EncodeFixed16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
      break;
    case AdtType::kAutoInc: break;  // numbered by the store, never written
    // Floating and Money columns go through double, so whole numbers beyond 2^53 may be rounded.
    default: SetDouble(col, static_cast<double>(value)); break;
  }
}

void Table::SetDouble(int col, double value) {
  Impl& t = *impl_;
  auto f = t.FieldForWrite(col, {AdtType::kDouble, AdtType::kCurDouble, AdtType::kMoney}, "SetDouble");
  if (t.columns[static_cast<std::size_t>(col)].type != AdtType::kMoney) {
    coding::EncodeFixed64(f, coding::DoubleBits(value));
    return;
  }
  // Rounded rather than cut off, because the product of a decimal amount is often slightly below
  // the whole number meant.
  double scaled = std::round(value * codec::kMoneyScale);
  // 2^63 is the first double past the int64 range; INT64_MIN itself is NULL.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) {
    t.Fail(Kind::kUsage, std::to_string(value) + " does not fit the Money " + t.ColumnLabel(col));
  }
  coding::EncodeFixed64(f, static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)));
}

// On a TimeStamp column only the date half changes and the time half keeps its bytes; SetTimeStamp
// writes both.
void Table::SetDate(int col, std::int32_t julianDay) {
  auto f = impl_->FieldForWrite(col, {AdtType::kDate, AdtType::kTimeStamp}, "SetDate");
  coding::EncodeFixed32(f, static_cast<std::uint32_t>(julianDay));
}

void Table::SetLogical(int col, bool value) {
  auto f = impl_->FieldForWrite(col, {AdtType::kLogical}, "SetLogical");
  f[0] = std::byte(value ? codec::kLogicalTrue : codec::kLogicalFalse);
}

// Takes no TimeStamp column, although GetTime reads one; the time half is set through
// SetTimeStamp.
void Table::SetTime(int col, std::int32_t milliseconds) {
  auto f = impl_->FieldForWrite(col, {AdtType::kTime}, "SetTime");
  coding::EncodeFixed32(f, static_cast<std::uint32_t>(milliseconds));
}

void Table::SetTimeStamp(int col, std::int32_t julianDay, std::int32_t milliseconds) {
  auto f = impl_->FieldForWrite(col, {AdtType::kTimeStamp}, "SetTimeStamp");
  coding::EncodeFixed32(f.subspan(codec::kTimeStampDateOffset), static_cast<std::uint32_t>(julianDay));
  coding::EncodeFixed32(f.subspan(codec::kTimeStampTimeOffset), static_cast<std::uint32_t>(milliseconds));
}

// Keeps its own copy of the content, so the caller's buffer may go away at once. The memo file is
// not touched before Post, and empty content stores NULL.
void Table::SetBlob(int col, std::string_view content) {
  Impl& t = *impl_;
  t.FieldForWrite(col, {AdtType::kMemo, AdtType::kBinary, AdtType::kImage}, "SetBlob");
  t.stagedBlobs[static_cast<std::size_t>(col)] = std::string(content);
}

void Table::Post() {
  Impl& t = *impl_;
  t.RequireWritable("store records");
  if (t.edit == Impl::Edit::kNone) t.Fail(Kind::kUsage, "Post needs StartNew or EditFirst first");
  // Both preparations come before the edit is closed, so if one throws, the edit is still open.
  t.BeforeMemoGrows();
  t.BeforeRecordsChange();
  if (t.edit == Impl::Edit::kNew) {
    // Closed before appending, as AppendRecordBuffer requires.
    t.edit = Impl::Edit::kNone;
    t.AppendRecordBuffer();
    return;
  }
  // Rewrite in place: new blobs first, then the record; the record count does not change.
  t.FlushPending();
  for (int col : t.blobColumns) {
    auto& staged = t.stagedBlobs[static_cast<std::size_t>(col)];
    // A blob column that was not set during the edit keeps its old pointer.
    if (!staged) continue;
    memo::BlobPointer p;
    if (!staged->empty()) p = t.memo->Stage(*staged);
    p.EncodeTo(std::span(t.record).subspan(t.columns[static_cast<std::size_t>(col)].offset));
    staged.reset();
  }
  t.edit = Impl::Edit::kNone;
  if (t.memo) t.memo->Flush();
  t.Io([&] { t.file->WriteAt(t.RecordOffset(t.editSlot), t.record); });
  // If the cursor's chunk holds this slot, it gets the new bytes too, or the getters would go on
  // showing the old record. With chunkFirst at 40, slot 43 lies three record lengths into the
  // chunk.
  if (t.editSlot >= t.chunkFirst && t.editSlot < t.chunkFirst + t.chunkCount) {
    std::copy(t.record.begin(), t.record.end(),
              t.chunk.begin() + static_cast<std::ptrdiff_t>((t.editSlot - t.chunkFirst) * t.header.recordLength));
  }
}

// No file is touched: a new record was never counted in pendingBytes, and an existing one was
// edited in a copy.
void Table::CancelEdit() {
  Impl& t = *impl_;
  t.edit = Impl::Edit::kNone;
  for (int col : t.blobColumns) t.stagedBlobs[static_cast<std::size_t>(col)].reset();
}

// Gives the whole record without type checks. For a new record AppendRecordBuffer overwrites the
// prefix and AutoInc fields; for an existing one those bytes go to the file as the caller leaves
// them.
std::span<std::byte> Table::RecordBufferBytes() {
  Impl& t = *impl_;
  if (t.edit == Impl::Edit::kNone) t.Fail(Kind::kUsage, "RecordBufferBytes needs StartNew or EditFirst first");
  return t.record;
}

void Table::Zap() {
  Impl& t = *impl_;
  t.RequireWritable("be emptied");
  t.BeforeRecordsChange();
  // Cleared before EmptyPending, so that a record under construction is not kept. Waiting records
  // and staged blobs are dropped unwritten.
  t.edit = Impl::Edit::kNone;
  t.EmptyPending();
  if (t.memo) t.memo->DiscardStaged();
  // The header first: from then on the table is empty even if the truncation below fails.
  t.header.recordCount = 0;
  // Numbering restarts at 1 only where there is an AutoInc column; otherwise the header's value is
  // kept.
  t.header.nextAutoInc = t.autoIncColumns.empty() ? t.header.nextAutoInc : 1;
  t.nextAutoInc = t.header.nextAutoInc;
  t.WriteHeader();
  t.Io([&] { t.file->Truncate(t.header.dataOffset); });
  // The memo file is reset only after the header stopped counting the records that pointed into
  // it.
  if (t.memo) t.memo->Reset();
  t.memoChecked = true;
  t.deletedSlots = 0;
  // Slot numbers will be used again by new records, so the old chunk must not answer for them.
  t.chunkCount = 0;
  t.cursor = 0;
  t.eof = true;
}

namespace {

// Columns must agree in order as well as in name, type and place; the same columns in another
// order do not count as equal.
bool SameLayout(const std::vector<ColumnInfo>& a, const std::vector<ColumnInfo>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ColumnInfo& x, const ColumnInfo& y) {
           return x.name == y.name && x.type == y.type && x.offset == y.offset && x.length == y.length;
         });
}

}  // namespace

// Decides whether AppendAllFrom may copy record bytes unchanged or has to convert column by
// column.
bool Table::TakesRecordsWhole(const Table& source) const {
  return SameLayout(impl_->columns, source.impl_->columns) &&
         impl_->header.recordLength == source.impl_->header.recordLength;
}

std::span<const std::byte> Table::RecordBytes() const { return impl_->CurrentRecord(); }

// Builds a record as an append would store it, with the given AutoInc number, and leaves the
// table's own counter alone. Blob pointers are copied as they are and still lead into the memo
// file they came from.
void Table::WholeCopyOf(std::span<const std::byte> record, std::uint32_t number, std::vector<std::byte>& out) const {
  out.assign(record.begin(), record.end());
  out[0] = format::kLiveWrittenFlag;
  std::fill(out.begin() + 1, out.begin() + format::kRecordPrefixSize, std::byte{0});
  for (int col : impl_->autoIncColumns) {
    coding::EncodeFixed32(std::span(out).subspan(impl_->columns[static_cast<std::size_t>(col)].offset), number);
  }
}

// Appends the live records of the source, either as whole records or field by field. It moves the
// source's cursor to the end and drops any edit open in either table. Appended records may still
// be waiting in memory on return; Flush or Close writes them.
void Table::AppendAllFrom(Table& source) {
  Impl& t = *impl_;
  Impl& s = *source.impl_;
  t.RequireWritable("take records");
  if (&source == this) t.Fail(Kind::kUsage, "'" + t.FileName() + "' cannot be appended to itself");
  t.edit = Impl::Edit::kNone;

  const bool raw = TakesRecordsWhole(source);
  // Holds the source column for each target column, or -1 for none. If the target has A, B, C and
  // the source only C, A, the result is 1, -1, 0.
  std::vector<int> from(t.columns.size(), -1);
  if (!raw) {
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      int j = source.FindColumn(t.columns[i].name);
      // A column the source lacks keeps its starting value, and AutoInc is numbered afresh by this
      // table.
      if (j < 0 || t.columns[i].type == AdtType::kAutoInc) continue;
      const TypeFamily want = FamilyOf(t.columns[i].type);
      // Types need only share a family, but an unknown family is refused even when both sides have
      // it. This runs before the first record is copied, so a mismatch leaves the table unchanged.
      if (want != FamilyOf(s.columns[static_cast<std::size_t>(j)].type) || want == TypeFamily::kUnknown) {
        t.Fail(Kind::kUnsupported, "cannot copy " + s.ColumnLabel(j) + " of '" + s.FileName() + "' (" +
                                       std::string(TypeName(s.columns[static_cast<std::size_t>(j)].type)) + ") into " +
                                       t.ColumnLabel(static_cast<int>(i)) + " (" +
                                       std::string(TypeName(t.columns[i].type)) + ")");
      }
      from[i] = j;
    }
  }
  t.BeforeMemoGrows();
  t.BeforeRecordsChange();

  std::string blob;
  for (source.First(); !source.Eof(); source.Next()) {
    if (raw) {
      auto bytes = s.CurrentRecord();
      t.record = t.NewRecordPlace();
      std::copy(bytes.begin(), bytes.end(), t.record.begin());
      for (auto& staged : t.stagedBlobs) staged.reset();
      // Blob pointers lead into the source's memo file: the contents move into ours.
      for (int col : t.blobColumns) {
        source.GetBlob(col, blob);
        // Staged content makes AppendRecordBuffer replace the pointer just copied; an empty blob
        // becomes the NULL pointer.
        t.stagedBlobs[static_cast<std::size_t>(col)] = blob;
      }
      t.edit = Impl::Edit::kNew;
    } else {
      StartNew();
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        int j = from[i];
        // For a NULL the field keeps what StartNew put there, so a source's NULL pattern is never
        // converted as if it were a value.
        if (j < 0 || source.IsNull(j)) continue;
        int col = static_cast<int>(i);
        switch (FamilyOf(t.columns[i].type)) {
          case TypeFamily::kText: SetText(col, source.GetText(j)); break;
          // A value outside the target's range ends the whole copy with an error; records appended
          // before it stay.
          case TypeFamily::kWhole: SetInteger(col, source.GetInteger(j)); break;
          case TypeFamily::kFloating: SetDouble(col, source.GetDouble(j)); break;
          case TypeFamily::kDate: SetDate(col, source.GetDate(j)); break;
          case TypeFamily::kLogical: SetLogical(col, source.GetLogical(j)); break;
          case TypeFamily::kTime: SetTime(col, source.GetTime(j)); break;
          case TypeFamily::kTimeStamp: SetTimeStamp(col, source.GetDate(j), source.GetTime(j)); break;
          case TypeFamily::kBlob: source.GetBlob(j, blob); SetBlob(col, blob); break;
          case TypeFamily::kUnknown: break;
        }
      }
    }
    t.edit = Impl::Edit::kNone;
    t.AppendRecordBuffer();
  }
}

void Table::CheckMemoForAppend() const { impl_->CheckMemoForAppend(); }

// Runs every closing step even if an earlier one failed, so both files get their close, and then
// throws the first failure.
void Table::Close() {
  Impl& t = *impl_;
  if (t.closed) return;
  // Set before the work starts, so a second call does nothing even when the first one threw.
  t.closed = true;
  const bool wrote = t.mode == OpenMode::kExclusive;
  std::exception_ptr failure;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const StoreError&) {
      // Only the first error is kept, since later ones are often its consequences.
      if (!failure) failure = std::current_exception();
    }
  };
  if (wrote) attempt([&] { Flush(); });
  // A file only read cannot lose data when its close fails.
  auto close = [&](auto&& closeFile) {
    attempt([&] {
      try {
        closeFile();
      } catch (const StoreError&) {
        if (wrote) throw;
      }
    });
  };
  if (t.memo) close([&] { t.memo->Close(); });
  close([&] { t.Io([&] { t.file->Close(); }); });
  if (failure) std::rethrow_exception(failure);
}

// Writes what is waiting and then syncs both files. An edit that is still open is not included,
// because only Post adds it to the waiting records.
void Table::Flush() {
  Impl& t = *impl_;
  if (t.mode != OpenMode::kExclusive) return;
  t.FlushPending();
  // The blobs before the records that point to them, as they were written.
  if (t.memo) t.memo->Sync();
  t.Io([&] { t.file->Sync(); });
}

}  // namespace store
