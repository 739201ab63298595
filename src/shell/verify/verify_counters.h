#pragma once
// The counters of a 6.xx table's headers and the blocks of its memo file, set against what a run leaves in
// them (--verify): the record count, the next autoincrement number, the memo file's next free block and
// length, and the blocks every live record's blobs take.
//
// A table the run emptied and filled (record and bulk copies) has them exactly: as many record slots as
// records written, the next number one past the last record's, the blobs one after the other from the first
// data block in record order, the next free block just past the last one and the file ending with it. A
// table edited in place (a single-record update) keeps what it held before the run, so only what keeps the
// 6.xx application from harm is proved there: no number handed out again, no blob written over another.
// Memory: one entry per blob (the 6.xx tables keep blobs in the control record only).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/memo_format.h"
#include "store/table.h"

namespace shell {

// One counter that differs: what it is, both values, and what the 6.xx application would do with it.
struct CounterDifference {
  std::string what;  // "the header's next autoincrement number"
  std::string expected;
  std::string found;
  std::string consequence;
};

class StoredCounters {
 public:
  // `emptied`: the run emptied the table before it stored its records. REQUIRES: `table` outlives this.
  StoredCounters(const store::Table& table, bool emptied);

  // Where the run puts the blob of `length` bytes it stores next in an emptied table: its pointer (the
  // NULL pointer for an empty blob).
  store::memo::BlobPointer Place(std::uint32_t length);
  // Every live record of the table in natural order, numbered from 1, as stored.
  void Record(std::uint64_t number, std::span<const std::byte> bytes);
  // Whether the blob lies inside the memo file, where its content can be read.
  bool Readable(const store::memo::BlobPointer& pointer) const;
  // After the last record; `records`: how many the run stored (emptied tables).
  std::vector<CounterDifference> Finish(std::uint64_t records) const;

 private:
  struct Blob {
    std::uint64_t start = 0;  // blocks, the end excluded
    std::uint64_t end = 0;
    std::uint64_t byteEnd = 0;  // just past its last byte
    std::uint64_t record = 0;
    std::size_t column = 0;
  };
  std::string BlobLabel(const Blob& b) const;

  const store::Table& table_;
  bool emptied_;
  store::Table::Counters counters_;
  store::Table::Footprint files_;
  std::vector<int> blobColumns_;
  std::vector<int> autoIncColumns_;
  std::uint64_t firstBlock_ = 0;
  std::uint64_t nextPlace_ = 0;  // blocks
  std::uint64_t lastBlobEnd_ = 0;  // bytes: where the run's last blob ends
  std::uint64_t highestNumber_ = 0;
  std::vector<Blob> blobs_;
};

}  // namespace shell
