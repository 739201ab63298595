// Reading: the cursor over live records and the field getters.

#include <algorithm>

#include "store/coding.h"
#include "store/field_codec.h"
#include "store/store_error.h"
#include "store/table_impl.h"
#include "store/text_field.h"

namespace store {

using Kind = StoreError::Kind;

// Reads one run of records starting at slot into the shared chunk, so that a scan needs one file
// read for many records. The slot must lie below recordCount: the count is an unsigned subtraction
// and would wrap otherwise. SeekLive's loop condition ensures it.
void Table::Impl::LoadChunk(std::uint64_t slot) {
  // The floor of 1 lets a record longer than the chunk size still load whole. With nextChunkBytes
  // at 4096 and records of 100 bytes this gives 40 records.
  const std::uint64_t perChunk = std::max<std::uint64_t>(1, nextChunkBytes / header.recordLength);
  const std::uint64_t count = std::min<std::uint64_t>(perChunk, header.recordCount - slot);
  // Each load doubles the size of the next one up to kChunkBytes, so looking at the first record
  // stays cheap while a full scan soon reads large runs.
  nextChunkBytes = std::min(2 * nextChunkBytes, kChunkBytes);
  chunk.resize(static_cast<std::size_t>(count * header.recordLength));
  chunkCount = 0;  // stays invalid if the read fails
  Io([&] { file->ReadAt(RecordOffset(slot), chunk); });
  chunkFirst = slot;
  chunkCount = count;
}

// Moves the cursor forward to the nearest live record, counting the slot it already stands on, and
// sets eof to match. Whoever wants the following record must therefore advance the cursor first.
void Table::Impl::SeekLive() {
  for (; cursor < header.recordCount; ++cursor) {
    // With chunkCount at 0 this test holds for every cursor, so clearing that count is enough to
    // force a reload.
    if (cursor < chunkFirst || cursor >= chunkFirst + chunkCount) LoadChunk(cursor);
    std::byte flag = chunk[static_cast<std::size_t>((cursor - chunkFirst) * header.recordLength)];
    if (flag == format::kLiveFlag || flag == format::kLiveWrittenFlag) {
      eof = false;
      return;
    }
    // Deleted slots are passed over, but an unknown flag stops the scan as damage. Slots count
    // from 0 and messages from 1, so slot 0 is reported as record 1.
    if (flag != format::kDeletedFlag) {
      Damaged("record " + std::to_string(cursor + 1) + " starts with the unknown flag byte " +
              std::to_string(std::to_integer<int>(flag)));
    }
  }
  eof = true;
}

// Nothing is returned after Fail, so this relies on Fail throwing.
std::span<const std::byte> Table::Impl::RecordBufferOrFail() const {
  if (edit != Edit::kNone) return record;
  Fail(Kind::kUsage, "there is no current record in '" + FileName() + "' (past the last record)");
}

// The common gate of the getters and, through FieldForWrite, of the setters. Columns count from 0
// here and from 1 in the message. An empty type list accepts every type, which IsNull and SetNull
// use. The result is a view into the record, not a copy, and lasts only as long as those bytes
// stay in place.
std::span<const std::byte> Table::Impl::Field(int col, std::initializer_list<AdtType> types, const char* getter) const {
  if (col < 0 || col >= static_cast<int>(columns.size())) {
    Fail(Kind::kUsage, "'" + FileName() + "' has no column " + std::to_string(col + 1));
  }
  const ColumnInfo& c = columns[static_cast<std::size_t>(col)];
  if (types.size() != 0 && std::find(types.begin(), types.end(), c.type) == types.end()) {
    Fail(Kind::kUsage, ColumnLabel(col) + " of '" + FileName() + "' is " +
                           (format::IsKnownType(static_cast<std::uint16_t>(c.type))
                                ? std::string(TypeName(c.type))
                                : "of type " + std::to_string(static_cast<int>(c.type))) +
                           " and cannot be read with " + getter);
  }
  return CurrentRecord().subspan(c.offset, c.length);
}

void Table::First() {
  Impl& t = *impl_;
  // SeekLive walks only the slots counted in the header, so waiting records must be written first
  // or the scan would miss them.
  if (t.mode == OpenMode::kExclusive) t.FlushPending();
  t.edit = Impl::Edit::kNone;
  t.cursor = 0;
  t.SeekLive();
}

void Table::Next() { impl_->NextLive(); }

bool Table::Eof() const { return impl_->eof; }

std::uint64_t Table::LiveRecordCount() const {
  Impl& t = *impl_;
  // The scan runs once; later calls reuse the cached number of deleted slots.
  if (!t.deletedSlots) {
    // Counted apart from the cursor's chunk so that the current record stays where it is.
    std::uint64_t deleted = 0;
    std::vector<std::byte> buffer;
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, kChunkBytes / t.header.recordLength);
    for (std::uint64_t slot = 0; slot < t.header.recordCount; slot += perChunk) {
      std::uint64_t count = std::min<std::uint64_t>(perChunk, t.header.recordCount - slot);
      buffer.resize(static_cast<std::size_t>(count * t.header.recordLength));
      t.Io([&] { t.file->ReadAt(t.RecordOffset(slot), buffer); });
      for (std::uint64_t i = 0; i < count; ++i) {
        if (buffer[static_cast<std::size_t>(i * t.header.recordLength)] == format::kDeletedFlag) ++deleted;
      }
    }
    t.deletedSlots = deleted;
  }
  // With 100 counted slots, 3 of them deleted, and 5 records still waiting, the result is 102.
  return t.header.recordCount - *t.deletedSlots + t.PendingCount();
}

// Each type has its own mark for NULL, and these tests must agree with what WriteNullPattern
// stores.
bool Table::IsNull(int col) const {
  const Impl& t = *impl_;
  auto f = t.Field(col, {}, "IsNull");
  auto allZero = [&] { return std::all_of(f.begin(), f.end(), [](std::byte b) { return b == std::byte{0}; }); };
  switch (t.columns[static_cast<std::size_t>(col)].type) {
    case AdtType::kCharacter:
    case AdtType::kCICharacter: return allZero();
    case AdtType::kLogical: {
      char c = static_cast<char>(f[0]);
      // Whatever byte is neither a true nor a false form counts as NULL, not just the one the
      // store writes.
      return !codec::IsTrueByte(c) && !codec::IsFalseByte(c);
    }
    case AdtType::kDate: return static_cast<std::int32_t>(coding::DecodeFixed32(f)) == codec::kNullDate;
    case AdtType::kInteger:
    case AdtType::kTime: return static_cast<std::int32_t>(coding::DecodeFixed32(f)) == codec::kNullInt32;
    case AdtType::kShortInt: return static_cast<std::int16_t>(coding::DecodeFixed16(f)) == codec::kNullInt16;
    case AdtType::kAutoInc: return false;
    case AdtType::kDouble:
    case AdtType::kCurDouble: return coding::DecodeFixed64(f) == codec::kNullDoubleBits;
    case AdtType::kMoney: return static_cast<std::int64_t>(coding::DecodeFixed64(f)) == codec::kNullMoney;
    case AdtType::kTimeStamp:
      // The date half alone decides; the time half is not looked at.
      return static_cast<std::int32_t>(coding::DecodeFixed32(f.subspan(codec::kTimeStampDateOffset))) == codec::kNullDate;
    case AdtType::kMemo:
    case AdtType::kBinary:
    case AdtType::kImage: {
      // A blob set during an edit is not yet in the record bytes, because its pointer is written
      // only on Post. The staged content therefore wins over the pointer, and empty content means
      // NULL.
      if (t.edit != Impl::Edit::kNone && t.stagedBlobs[static_cast<std::size_t>(col)]) {
        return t.stagedBlobs[static_cast<std::size_t>(col)]->empty();
      }
      memo::BlobPointer p;
      p.DecodeFrom(f);
      return p.length == 0;
    }
  }
  return false;  // a type this store does not interpret always holds something
}

std::string_view Table::GetText(int col) const {
  auto f = impl_->Field(col, {AdtType::kCharacter, AdtType::kCICharacter}, "GetText");
  return text_field::Read(f);
}

// NULL is not filtered out: the stored pattern comes back as a number, so ask IsNull first.
// ShortInt and Integer are signed, AutoInc is not: four FF bytes read as -1 from an Integer and as
// 4294967295 from an AutoInc.
std::int64_t Table::GetInteger(int col) const {
  auto f = impl_->Field(col, {AdtType::kInteger, AdtType::kShortInt, AdtType::kAutoInc}, "GetInteger");
  switch (impl_->columns[static_cast<std::size_t>(col)].type) {
    case AdtType::kShortInt: return static_cast<std::int16_t>(coding::DecodeFixed16(f));
    case AdtType::kAutoInc: return coding::DecodeFixed32(f);
    default: return static_cast<std::int32_t>(coding::DecodeFixed32(f));
  }
}

double Table::GetDouble(int col) const {
  auto f = impl_->Field(col, {AdtType::kDouble, AdtType::kCurDouble, AdtType::kMoney}, "GetDouble");
  std::uint64_t bits = coding::DecodeFixed64(f);
  if (impl_->columns[static_cast<std::size_t>(col)].type == AdtType::kMoney) {
    // Money is a scaled 64-bit integer, so amounts whose integer exceeds 2^53 may be rounded on
    // the way to double.
    return static_cast<double>(static_cast<std::int64_t>(bits)) / codec::kMoneyScale;
  }
  return coding::DoubleFromBits(bits);
}

std::int32_t Table::GetDate(int col) const {
  auto f = impl_->Field(col, {AdtType::kDate, AdtType::kTimeStamp}, "GetDate");
  return static_cast<std::int32_t>(coding::DecodeFixed32(f));  // a TimeStamp's date comes first
}

bool Table::GetLogical(int col) const {
  auto f = impl_->Field(col, {AdtType::kLogical}, "GetLogical");
  return codec::IsTrueByte(static_cast<char>(f[0]));
}

std::int32_t Table::GetTime(int col) const {
  auto f = impl_->Field(col, {AdtType::kTime, AdtType::kTimeStamp}, "GetTime");
  if (impl_->columns[static_cast<std::size_t>(col)].type == AdtType::kTimeStamp) {
    f = f.subspan(codec::kTimeStampTimeOffset);
  }
  return static_cast<std::int32_t>(coding::DecodeFixed32(f));
}

void Table::GetBlob(int col, std::string& out) const {
  const Impl& t = *impl_;
  auto f = t.Field(col, {AdtType::kMemo, AdtType::kBinary, AdtType::kImage}, "GetBlob");
  // As in IsNull, content staged by the open edit hides the pointer still in the record.
  if (t.edit != Impl::Edit::kNone && t.stagedBlobs[static_cast<std::size_t>(col)]) {
    out = *t.stagedBlobs[static_cast<std::size_t>(col)];
    return;
  }
  memo::BlobPointer p;
  p.DecodeFrom(f);
  // A zero length means there is no content, so the memo file is not read and the caller's old
  // string is cleared.
  if (p.length == 0) {
    out.clear();
    return;
  }
  std::uint64_t recordNumber = (t.edit == Impl::Edit::kNone ? t.cursor : t.editSlot) + 1;
  t.memo->Read(p, t.ColumnLabel(col) + " of record " + std::to_string(recordNumber), out);
}

}  // namespace store
