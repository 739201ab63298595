// Opening and creating tables: finding the file, checking every header field and column descriptor
// against the file before anything else trusts them.

#include <algorithm>
#include <cstdio>
#include <limits>

#include "store/coding.h"
#include "store/disk_names.h"
#include "store/folder_lookup.h"
#include "store/store_error.h"
#include "store/table_impl.h"
#include "store/utf8_path.h"

namespace store {

using Kind = StoreError::Kind;

// Does not return, so code after a failed check may rely on the condition that was tested.
void Table::Impl::Fail(Kind kind, const std::string& text) const { throw StoreError(kind, Labeled(text)); }

void Table::Impl::Damaged(const std::string& text) const {
  Fail(Kind::kDamaged, "the table '" + FileName() + "' is damaged: " + text);
}

std::string Table::Impl::Labeled(std::string_view text) const { return store::Labeled(label, text); }

// Columns are numbered from 0 in code and from 1 in messages. The index must be valid, since the
// name is looked up with it.
std::string Table::Impl::ColumnLabel(int col) const {
  return "column " + std::to_string(col + 1) + " '" + columns[static_cast<std::size_t>(col)].name + "'";
}

namespace {

std::string Quoted(const std::filesystem::path& p) { return "'" + Utf8(p) + "'"; }

// The one file of `folder` named `name` without regard to case.
std::filesystem::path FindOne(FileSystem& fs, const std::filesystem::path& folder, std::string_view name,
                              std::string_view label, std::string_view what) {
  // WithLabel puts the label in front of whatever leaves this lambda, so the error thrown inside
  // carries none; the throws further down run outside it and add the label themselves.
  const std::vector<std::string> matches = WithLabel(label, [&] {
    try {
      return FindIgnoringCase(fs, folder, name);
    } catch (const StoreError& e) {
      // Only a missing folder is reworded to say what was being looked for; other failures pass
      // through as they are.
      if (e.kind() != Kind::kNotFound) throw;
      throw StoreError(Kind::kNotFound, "the folder " + Quoted(folder) + " does not exist (looking for " +
                                            std::string(what) + " '" + std::string(name) + "')");
    }
  });
  if (matches.empty()) {
    throw StoreError(Kind::kNotFound, Labeled(label, std::string(what) + " '" + std::string(name) +
                                                         "' does not exist in the folder " + Quoted(folder)));
  }
  if (matches.size() > 1) {
    std::string names;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      // Two matches read 'A' and 'a'; with three, the middle one gets a comma: 'A', 'b' and 'c'.
      names += (i == 0 ? "'" : i + 1 == matches.size() ? " and '" : ", '") + matches[i] + "'";
    }
    throw StoreError(Kind::kNotFound, Labeled(label, "the folder " + Quoted(folder) + " holds " + names +
                                                         ", which differ only in case; cannot tell which is " +
                                                         std::string(what) + " '" + std::string(name) + "'"));
  }
  // The path uses the matched spelling, not the caller's, so it also opens on a file system where
  // case matters.
  return folder / PathFromUtf8(matches.front());
}

// Tests each column alone first, then sorts them by offset to find overlaps, and last compares the
// furthest end with the record length. Once this returns, each column's offset and length cut a
// field out of a record without leaving it or touching the prefix or another field. Gaps between
// columns are accepted.
void CheckDescriptors(const Table::Impl& t) {
  const auto recordLength = t.header.recordLength;
  std::uint64_t end = format::kRecordPrefixSize;
  std::vector<int> byOffset;
  for (int i = 0; i < static_cast<int>(t.columns.size()); ++i) {
    const ColumnInfo& c = t.columns[static_cast<std::size_t>(i)];
    auto code = static_cast<std::uint16_t>(c.type);
    // Codes from 1 to 255 that name no known type pass, so a table with such a column can still
    // open; its length must then only be nonzero and fit the record.
    if (code == 0 || code > 0xff) {
      t.Damaged(t.ColumnLabel(i) + " has the type code " + std::to_string(code) + ", which is no column type");
    }
    std::uint16_t fixed = format::FixedWidth(c.type);
    if (format::IsKnownType(code) && fixed != 0 && c.length != fixed) {
      t.Damaged(t.ColumnLabel(i) + " is " + std::string(TypeName(c.type)) + " but " + std::to_string(c.length) +
                " bytes long instead of " + std::to_string(fixed));
    }
    if (c.length == 0) t.Damaged(t.ColumnLabel(i) + " is 0 bytes long");
    if (FamilyOf(c.type) == TypeFamily::kText && c.length > format::kMaxTextWidth) {
      t.Damaged(t.ColumnLabel(i) + " is " + std::to_string(c.length) + " characters long, more than " +
                std::to_string(format::kMaxTextWidth));
    }
    if (c.offset < format::kRecordPrefixSize) {
      t.Damaged(t.ColumnLabel(i) + " starts at byte " + std::to_string(c.offset) + ", inside the " +
                std::to_string(format::kRecordPrefixSize) + "-byte record prefix");
    }
    // Added in 64 bits: offset 4294967295 with length 1 would wrap to 0 in 32 bits and pass the
    // test below.
    std::uint64_t columnEnd = std::uint64_t{c.offset} + c.length;
    if (columnEnd > recordLength) {
      t.Damaged(t.ColumnLabel(i) + " ends at byte " + std::to_string(columnEnd) + ", past the record length " +
                std::to_string(recordLength));
    }
    end = std::max(end, columnEnd);
    byOffset.push_back(i);
  }
  // Descriptors may list their fields in any order. Indices are sorted instead of the columns,
  // which keep their numbers. As no length is 0, comparing neighbours is enough to find an
  // overlap.
  std::sort(byOffset.begin(), byOffset.end(),
            [&](int a, int b) { return t.columns[static_cast<std::size_t>(a)].offset < t.columns[static_cast<std::size_t>(b)].offset; });
  for (std::size_t k = 1; k < byOffset.size(); ++k) {
    const ColumnInfo& prev = t.columns[static_cast<std::size_t>(byOffset[k - 1])];
    const ColumnInfo& cur = t.columns[static_cast<std::size_t>(byOffset[k])];
    // A field at byte 5 with length 4 ends at 9, so the next may start at 9 but not at 8.
    if (std::uint64_t{prev.offset} + prev.length > cur.offset) {
      t.Damaged(t.ColumnLabel(byOffset[k]) + " at byte " + std::to_string(cur.offset) + " overlaps " +
                t.ColumnLabel(byOffset[k - 1]));
    }
  }
  // Ends past the record length were refused above, so what fails here is a record with unclaimed
  // bytes at its tail, such as columns ending at 20 in a record of 24.
  if (end != recordLength) {
    t.Damaged("the record length " + std::to_string(recordLength) + " does not match the columns, which end at byte " +
              std::to_string(end));
  }
}

// The order of the checks matters: each one makes the next read, allocation or division possible.
// The signature comes first, so that a foreign file is reported as such and not as a damaged
// table.
void ReadHeaderAndColumns(Table::Impl& t) {
  const std::uint64_t size = t.Io([&] { return t.file->Size(); });
  std::array<std::byte, format::kHeaderSize> raw{};
  // A file shorter than the header is read as far as it goes and the rest of raw stays zero. The
  // signature can still be judged, and the size test below stops such a file before the decoded
  // fields are used.
  auto available = static_cast<std::size_t>(std::min<std::uint64_t>(size, raw.size()));
  t.Io([&] { t.file->ReadAt(0, std::span(raw).first(available)); });
  bool signed_ = available >= format::kSignature.size() && t.header.DecodeFrom(raw);
  if (!signed_) {
    t.Fail(Kind::kDamaged, "'" + t.FileName() + "' is not an ADT table (it does not start with the signature '" +
                               std::string(format::kSignature.substr(0, format::kSignature.size() - 1)) + "')");
  }
  if (size < format::kHeaderSize) {
    t.Damaged("the file has " + std::to_string(size) + " bytes, fewer than its " +
              std::to_string(format::kHeaderSize) + "-byte header");
  }
  const auto& h = t.header;
  if (h.columnCount == 0) t.Damaged("the header gives no columns");
  // Three columns must give 400 + 3 * 200 = 1000. As the count is a u16, this also limits the
  // descriptor buffer allocated below to 13107000 bytes, and with at least one column the
  // subtraction there cannot wrap.
  if (h.dataOffset != format::DataOffset(h.columnCount)) {
    t.Damaged("the header gives the data offset " + std::to_string(h.dataOffset) + ", but " +
              std::to_string(h.columnCount) + " columns put the records at byte " +
              std::to_string(format::DataOffset(h.columnCount)));
  }
  if (h.dataOffset > size) {
    t.Damaged("the file ends at byte " + std::to_string(size) + ", inside the descriptors of its " +
              std::to_string(h.columnCount) + " columns (which end at byte " + std::to_string(h.dataOffset) + ")");
  }
  // Also keeps the division by the record length further down from dividing by zero.
  if (h.recordLength <= format::kRecordPrefixSize) {
    t.Damaged("the header gives the record length " + std::to_string(h.recordLength));
  }
  std::vector<std::byte> descriptors(h.dataOffset - format::kHeaderSize);
  t.Io([&] { t.file->ReadAt(format::kHeaderSize, descriptors); });
  t.columns.clear();
  for (std::size_t i = 0; i < h.columnCount; ++i) {
    format::ColumnDescriptor d;
    d.DecodeFrom(std::span(descriptors).subspan(i * format::kDescriptorSize).first<format::kDescriptorSize>());
    t.columns.push_back({d.name, static_cast<AdtType>(d.type), d.offset, d.length, d.decimals});
  }
  CheckDescriptors(t);
  // Multiplied in 64 bits, as two u32 values can exceed 32. With 10 records of 50 bytes, 500 are
  // claimed; if 430 are held, the message reports 430 / 50 = 8 whole records. Bytes beyond the
  // claimed ones are accepted.
  const std::uint64_t claimed = std::uint64_t{h.recordCount} * h.recordLength;
  const std::uint64_t held = size - h.dataOffset;
  if (claimed > held) {
    t.Damaged("the header counts " + std::to_string(h.recordCount) + " records of " + std::to_string(h.recordLength) +
              " bytes, but the file holds only " + std::to_string(held) + " bytes of records (" +
              std::to_string(held / h.recordLength) + " whole records); the file was cut short");
  }
  // Both lists are appended to, so they must be empty on entry, as they are in the new Impl that
  // Open passes.
  for (int i = 0; i < static_cast<int>(t.columns.size()); ++i) {
    AdtType type = t.columns[static_cast<std::size_t>(i)].type;
    if (type == AdtType::kAutoInc) t.autoIncColumns.push_back(i);
    if (FamilyOf(type) == TypeFamily::kBlob) t.blobColumns.push_back(i);
  }
}

}  // namespace

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// An exception leaving a destructor would end the program, so a failed flush is printed here
// instead of thrown.
Table::~Table() {
  try {
    // Only records still waiting: a failed Flush() the caller has seen is not repeated here.
    if (impl_ && !impl_->closed && impl_->mode == OpenMode::kExclusive && impl_->PendingCount() > 0) Flush();
  } catch (const std::exception& e) {
    // Callers flush first and report; this is the last chance not to lose the failure without a word.
    std::fprintf(stderr, "%s\n", e.what());
  }
}

// Only a pointer to fs is kept, so fs must outlive the table. The header and columns are read
// before the memo file is looked for, because the columns decide whether one is needed.
std::unique_ptr<Table> Table::Open(const std::filesystem::path& folder, std::string_view name, OpenMode mode,
                                   std::string_view label, FileSystem& fs) {
  auto t = std::make_unique<Impl>();
  t->fs = &fs;
  t->label = std::string(label);
  t->mode = mode;
  t->path = FindOne(fs, folder, name, label, "the table");
  t->file = t->Io([&] { return fs.Open(t->path, mode); });
  ReadHeaderAndColumns(*t);
  // The columns decide here, not the blob flag in the header. With a blob column, a missing memo
  // file makes the whole open fail.
  if (!t->blobColumns.empty()) {
    std::string memoName = Utf8(MemoFileOf(t->path.filename()));
    auto memoPath = FindOne(fs, folder, memoName, label, "the memo file");
    auto memoFile = t->Io([&] { return fs.Open(memoPath, mode); });
    t->memo = std::make_unique<MemoFile>(std::move(memoFile), memoPath, t->label);
  }
  // Numbering starts at 1; a header that says 0 next to an AutoInc column never gave a number yet.
  if (!t->autoIncColumns.empty() && t->header.nextAutoInc == 0) t->header.nextAutoInc = 1;
  t->nextAutoInc = t->header.nextAutoInc;
  // One entry per column, so a column number serves as the index.
  t->stagedBlobs.resize(t->columns.size());
  std::unique_ptr<Table> table(new Table(std::move(t)));
  table->First();
  return table;
}

// The columns are checked and encoded in memory before the first file is created, so a refused
// specification leaves nothing on disk.
void Table::Create(const std::filesystem::path& file, std::span<const ColumnSpec> columns, FileSystem& fs) {
  const std::string label = Utf8(file.filename());
  auto fail = [&](Kind kind, const std::string& text) { throw StoreError(kind, Labeled(label, text)); };
  if (columns.empty()) fail(Kind::kUsage, "a table needs at least one column");
  // The header stores the count in a u16, so 65535 columns is the limit.
  if (columns.size() > std::numeric_limits<std::uint16_t>::max()) fail(Kind::kUsage, "too many columns");

  format::TableHeader header;
  std::vector<std::byte> descriptors(columns.size() * format::kDescriptorSize);
  std::uint64_t offset = format::kRecordPrefixSize;
  bool hasBlob = false, hasAutoInc = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnSpec& c = columns[i];
    // Must precede the call to FixedWidth: once the type is known, a width of 0 can only mean
    // text.
    if (!format::IsKnownType(static_cast<std::uint16_t>(c.type))) fail(Kind::kUsage, "unknown column type");
    // The explicit length 3 makes the NUL one of the refused characters; it would otherwise end
    // the literal. A NUL inside a name would cut it short when the descriptor is decoded. The size
    // is counted in bytes.
    if (c.name.empty() || c.name.size() > format::kNameSize ||
        c.name.find_first_of(std::string_view(";,\0", 3)) != std::string::npos) {
      fail(Kind::kUsage, "column " + std::to_string(i + 1) + " has no valid name");
    }
    // For a type of fixed width the requested length is ignored: an Integer asked for with 10
    // bytes still gets 4.
    std::uint16_t length = format::FixedWidth(c.type);
    if (length == 0) {
      if (c.length == 0 || c.length > format::kMaxTextWidth) {
        fail(Kind::kUsage, "column '" + c.name + "' needs a width from 1 to " + std::to_string(format::kMaxTextWidth));
      }
      length = c.length;
    }
    hasBlob |= FamilyOf(c.type) == TypeFamily::kBlob;
    hasAutoInc |= c.type == AdtType::kAutoInc;
    // The offset fits its cast: even 65535 columns of 65530 bytes plus the prefix come to
    // 4294508555, below the u32 limit.
    format::ColumnDescriptor d{c.name, static_cast<std::uint16_t>(c.type), static_cast<std::uint32_t>(offset), length,
                               c.decimals};
    d.EncodeTo(std::span(descriptors).subspan(i * format::kDescriptorSize).first<format::kDescriptorSize>());
    // Fields are packed in the given order. Integer, Logical and a Character of 10 land at 5, 9
    // and 10, and the record length becomes 20, equal to the last column's end as CheckDescriptors
    // demands.
    offset += length;
  }
  if (offset > std::numeric_limits<std::uint32_t>::max()) fail(Kind::kUsage, "the record would be too long");

  // The table refuses to replace a file, whatever the case of its name.
  const std::vector<std::string> existing =
      WithLabel(label, [&] { return FindIgnoringCase(fs, file.parent_path(), Utf8(file.filename())); });
  if (!existing.empty()) fail(Kind::kUsage, "'" + Utf8(file.parent_path() / PathFromUtf8(existing.front())) + "' already exists");

  // EncodeTo does not write the version or the u16 at 356, so both are put into raw here. The copy
  // also lays zeros over the signature's place, which EncodeTo fills later.
  std::array<std::byte, format::kVersionOffset + 4> version{};
  coding::EncodeFixed32(std::span(version).subspan(format::kVersionOffset), format::kVersion);
  std::copy(version.begin(), version.end(), header.raw.begin());
  coding::EncodeFixed16(std::span(header.raw).subspan(format::kFourOffset), format::kFourValue);
  header.recordCount = 0;
  header.columnCount = static_cast<std::uint16_t>(columns.size());
  header.dataOffset = static_cast<std::uint32_t>(format::DataOffset(columns.size()));
  header.recordLength = static_cast<std::uint32_t>(offset);
  header.nextAutoInc = hasAutoInc ? 1 : 0;
  header.flags = (hasBlob ? format::kFlagHasBlobs : 0) | (hasAutoInc ? format::kFlagHasAutoInc : 0);

  // The memo file is created first: if that fails, no table is left behind that Open would refuse
  // for lack of it.
  if (hasBlob) {
    auto memoPath = MemoFileOf(file);
    std::vector<std::byte> memoHeader(memo::kHeaderRegionSize);
    memo::MemoHeader{static_cast<std::uint32_t>(memo::FirstDataBlock(memo::kDefaultBlockSize)), memo::kDefaultBlockSize}
        .EncodeTo(memoHeader);
    WithLabel(label, [&] {
      auto memoFile = fs.Create(memoPath);
      memoFile->WriteAt(0, memoHeader);
    });
  }
  WithLabel(label, [&] {
    auto out = fs.Create(file);
    // Sized to the data offset, so header and descriptors go out in one write and the file ends
    // where the first record will start.
    std::vector<std::byte> bytes(header.dataOffset);
    auto head = header.EncodeTo();
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(descriptors.begin(), descriptors.end(), bytes.begin() + format::kHeaderSize);
    out->WriteAt(0, bytes);
  });
}

const std::filesystem::path& Table::path() const { return impl_->path; }
const std::vector<ColumnInfo>& Table::columns() const { return impl_->columns; }

// Ignores case and returns the first match in column order, or -1 when there is none.
int Table::FindColumn(std::string_view name) const {
  for (std::size_t i = 0; i < impl_->columns.size(); ++i) {
    if (EqualsIgnoreCase(impl_->columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<std::filesystem::path>& Table::MovedIndexFiles() const { return impl_->movedIndexFiles; }

}  // namespace store
