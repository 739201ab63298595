/*
 * Checks a table's counters in two passes of calls and one judgement. The constructor keeps the
 * header counters and file sizes and notes which columns hold blobs or autoincrement numbers.
 * Place replays where a run would put each blob, and Record gathers the numbers and block ranges
 * the stored records really hold. Finish sets both against the kept counters, so it needs Place
 * called for the run's blobs in storing order and Record for the live records beforehand. An
 * emptied table is held to exact values, one edited in place only to limits that prevent
 * overwriting or reuse.
 */
#include "shell/verify/verify_counters.h"

#include <algorithm>

#include "store/coding.h"

namespace shell {
namespace {

namespace memo = store::memo;

std::string Records(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }
// `end` is excluded: 5 and 6 give "block 5", 5 and 8 give "blocks 5 to 7". REQUIRES: end > from.
std::string Blocks(std::uint64_t from, std::uint64_t end) {
  return end - from == 1 ? "block " + std::to_string(from)
                         : "blocks " + std::to_string(from) + " to " + std::to_string(end - 1);
}

}  // namespace

StoredCounters::StoredCounters(const store::Table& table, bool emptied)
    : table_(table), emptied_(emptied), counters_(table.HeaderCounters()), files_(table.Files()) {
  for (std::size_t i = 0; i < table.columns().size(); ++i) {
    const store::AdtType type = table.columns()[i].type;
    if (store::FamilyOf(type) == store::TypeFamily::kBlob) blobColumns_.push_back(static_cast<int>(i));
    if (type == store::AdtType::kAutoInc) autoIncColumns_.push_back(static_cast<int>(i));
  }
  // Without a memo file both stay 0, and Place, Record and Finish leave the blob part out.
  if (files_.memo) firstBlock_ = nextPlace_ = memo::FirstDataBlock(files_.memoBlockSize);
  // A run that stores no blob leaves a memo file of just its header region, so that is the
  // expected end until Place moves it.
  lastBlobEnd_ = memo::kHeaderRegionSize;
}

memo::BlobPointer StoredCounters::Place(std::uint32_t length) {
  // An empty blob takes no block, so the place of the next one does not move.
  if (length == 0 || !files_.memo) return {};
  const memo::BlobPointer p{static_cast<std::uint32_t>(nextPlace_), length};
  // The file ends with the blob's last byte, not with its last block: block 10 of 8 bytes each and
  // a length of 5 give 10 * 8 + 5 = 85.
  lastBlobEnd_ = nextPlace_ * files_.memoBlockSize + length;
  nextPlace_ += memo::BlocksFor(length, files_.memoBlockSize);
  return p;
}

void StoredCounters::Record(std::uint64_t number, std::span<const std::byte> bytes) {
  for (const int col : autoIncColumns_) {
    // The numbers of all autoincrement columns feed one maximum, because the header is checked for
    // a single next number.
    const std::uint64_t n = store::coding::DecodeFixed32(bytes.subspan(table_.columns()[static_cast<std::size_t>(col)].offset));
    highestNumber_ = std::max(highestNumber_, n);
  }
  if (!files_.memo) return;
  for (const int col : blobColumns_) {
    memo::BlobPointer p;
    p.DecodeFrom(bytes.subspan(table_.columns()[static_cast<std::size_t>(col)].offset));
    // An empty blob owns no blocks and could not collide with another.
    if (p.length == 0) continue;
    blobs_.push_back({p.startBlock, p.startBlock + memo::BlocksFor(p.length, files_.memoBlockSize),
                      std::uint64_t{p.startBlock} * files_.memoBlockSize + p.length, number,
                      static_cast<std::size_t>(col)});
  }
}

bool StoredCounters::Readable(const memo::BlobPointer& p) const {
  // The start is widened to 64 bits before the multiplication, so a damaged pointer with a huge
  // block number cannot wrap round and seem to lie inside the file.
  return files_.memo && p.startBlock >= firstBlock_ &&
         std::uint64_t{p.startBlock} * files_.memoBlockSize + p.length <= files_.memoBytes;
}

std::string StoredCounters::BlobLabel(const Blob& b) const {
  return "the blob of record " + std::to_string(b.record) + " in column " + std::to_string(b.column + 1) + " '" +
         table_.columns()[b.column].name + "'";
}

std::vector<CounterDifference> StoredCounters::Finish(std::uint64_t records) const {
  std::vector<CounterDifference> found;
  const std::uint64_t slots = counters_.recordCount;
  // For a table edited in place the count before the run is not known here, so only an emptied one
  // is compared.
  if (emptied_ && slots != records) {
    found.push_back({"the header's record count", std::to_string(records), std::to_string(slots),
                     slots < records ? "the 6.xx application would not see the last " + Records(records - slots)
                                     : "the 6.xx application would read " + Records(slots - records) +
                                           " the run never stored"});
  }
  std::uint64_t recordLength = 0;
  // A record reaches as far as its furthest column: one at offset 20 with 4 bytes makes the record
  // at least 24 bytes long.
  for (const store::ColumnInfo& c : table_.columns()) recordLength = std::max<std::uint64_t>(recordLength, c.offset + c.length);
  if (files_.recordBytes != slots * recordLength) {
    // What the file holds besides the record bytes is the part before them, so the expected length
    // is that offset plus the slots the header claims.
    const std::uint64_t dataOffset = files_.tableBytes - files_.recordBytes;
    found.push_back({"the table file's length", std::to_string(dataOffset + slots * recordLength) + " bytes",
                     std::to_string(files_.tableBytes) + " bytes",
                     "the file does not end with the header's " + Records(slots) +
                         ": the 6.xx application would take the bytes after them for records or refuse the table"});
  }
  if (!autoIncColumns_.empty()) {
    const std::uint64_t next = counters_.nextAutoInc;
    // An emptied table was numbered from 1, so 7 records expect 8 and none expect 1. Otherwise the
    // next number only has to lie past the highest one stored.
    const std::uint64_t expected = emptied_ ? records + 1 : highestNumber_ + 1;
    // Too low a number does harm in either kind of table: 5 where 8 is expected would give out 5
    // to 7 twice.
    if (next < expected) {
      found.push_back({"the header's next autoincrement number", std::to_string(expected), std::to_string(next),
                       "the 6.xx application would hand out the numbers " + std::to_string(next) + " to " +
                           std::to_string(expected - 1) + " again"});
    } else if (emptied_ && next > expected) {
      found.push_back({"the header's next autoincrement number", std::to_string(expected), std::to_string(next),
                       "the 6.xx application would skip the numbers " + std::to_string(expected) + " to " +
                           std::to_string(next - 1)});
    }
  }
  if (!files_.memo) return found;

  // Finish is const and Record's order is by record, so a copy is sorted by start block;
  // overlapping blobs can then be found in one walk.
  std::vector<Blob> blobs = blobs_;
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.start < b.start; });
  std::uint64_t usedEnd = firstBlock_;  // blocks
  const Blob* lastEnding = nullptr;
  for (const Blob& b : blobs) {
    if (b.start < firstBlock_) {
      found.push_back({BlobLabel(b), "a block from " + std::to_string(firstBlock_) + " on", "block " + std::to_string(b.start),
                       "it lies in the memo file's header: the 6.xx application would read the header as the blob"});
    } else if (lastEnding != nullptr && b.start < lastEnding->end) {
      // The shared part runs from the later start to the earlier end: blobs over blocks 10 to 14
      // and 12 to 19 share 12 to 14.
      found.push_back({"memo " + Blocks(b.start, std::min(b.end, lastEnding->end)),
                       "one blob in them", "also " + BlobLabel(*lastEnding) + " in them: " + BlobLabel(b),
                       "two records share these blocks: the 6.xx application would show one blob for both, and a "
                       "change to either would overwrite the other"});
    }
    if (b.byteEnd > files_.memoBytes) {
      found.push_back({"the memo file's length", "at least " + std::to_string(b.byteEnd) + " bytes",
                       std::to_string(files_.memoBytes) + " bytes",
                       BlobLabel(b) + " lies past the end of the file: the 6.xx application would find it cut short"});
    }
    // The blob reaching furthest is kept, not the previous one. After 10 to 19 and 12 to 13, a
    // blob at 15 still overlaps the first, which a comparison with its neighbour alone would miss.
    if (lastEnding == nullptr || b.end > lastEnding->end) lastEnding = &b;
    usedEnd = std::max(usedEnd, b.end);
  }

  const std::uint64_t next = counters_.memoNextFreeBlock;
  const std::uint64_t expectedNext = emptied_ ? nextPlace_ : usedEnd;
  if (next < usedEnd) {
    const auto hit = std::find_if(blobs.begin(), blobs.end(), [&](const Blob& b) { return b.end > next; });
    found.push_back({"the memo file's next free block", std::to_string(expectedNext), std::to_string(next),
                     "the next blob the 6.xx application stores would overwrite " + BlobLabel(*hit) + " (" +
                         Blocks(hit->start, hit->end) + ")"});
  } else if (emptied_ && next != expectedNext) {
    found.push_back({"the memo file's next free block", std::to_string(expectedNext), std::to_string(next),
                     next > expectedNext ? "the 6.xx application would leave " + Blocks(expectedNext, next) + " unused"
                                         : "the next blob the 6.xx application stores would take blocks the run's "
                                           "blobs take"});
  }
  // Only an emptied table has a known end. In one edited in place, blocks no live record points to
  // may follow the last blob.
  if (emptied_ && files_.memoBytes != lastBlobEnd_) {
    found.push_back({"the memo file's length", std::to_string(lastBlobEnd_) + " bytes",
                     std::to_string(files_.memoBytes) + " bytes",
                     files_.memoBytes < lastBlobEnd_
                         ? "the last blob is cut short: the 6.xx application would read past the end of the file"
                         : "bytes past the run's last blob that no record points to"});
  }
  return found;
}

}  // namespace shell
