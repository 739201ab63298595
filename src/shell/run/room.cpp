/*
 * Estimates how much disk space a run takes at its fullest moment, and the largest file it writes.
 * RoomNeeded walks the plan's steps in run order, keeping for each destination what earlier steps
 * wrote, and follows the running growth to its peak. RunRoomNeeded adds the copy made before the
 * steps, trying the cheap count from the headers first and counting live records when that does
 * not fit. LimitsExceeded turns the resulting Room into sentences about the process's limits, and
 * RunRoomNeeded also uses it as a plain test.
 */
#include "shell/run/room.h"

#include "shell/size_text.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace shell {

Room RoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, std::uint64_t unit, RecordCounting counting) {
  auto sourceRecords = [counting](const AdsTable& source) {
    if (counting == RecordCounting::kLive) return source.RecordCount();
    // Slots come from the size of the record area: 1000 bytes at 100 a record are 10 slots. The
    // floor of 1 keeps a record length of zero from dividing by zero.
    return source.Files().recordBytes / std::max<std::uint64_t>(source.RecordLength(), 1);
  };
  std::map<const AdsTable*, store::Table::Blobs> carried;  // a source's blobs, read once
  auto blobsOf = [&carried](const AdsTable& source) {
    auto [at, fresh] = carried.try_emplace(&source);
    if (fresh) at->second = source.BlobsCarried();
    return at->second;
  };
  struct Written {
    std::uint64_t records = 0;  // bytes of each file past what emptying keeps
    std::uint64_t blobs = 0;
  };
  std::map<const plans::TableComponent*, Written> writtenBefore;  // by a step earlier in the run
  Room room;
  std::uint64_t roundings = 0;  // one unit for each destination file, which may grow into a unit of its own
  // Signed, because a step may free more than it writes. If 500 bytes of records are replaced by
  // 800 and a later step replaces those by 200, growth goes to 300 and then to -300, while the
  // peak stays 300.
  std::int64_t growth = 0;
  std::int64_t peak = 0;
  for (const plans::Step& step : plan.steps) {
    const AdsTable& source = tableOf(*step.source);
    const AdsTable& destination = tableOf(*step.destination);
    const store::Table::Footprint now = destination.Files();
    const bool update = step.kind == plans::StepKind::kSingleRecordUpdate;
    // What the files keep of what they hold when the step starts: all of it for an update, which empties
    // nothing, else the headers and what an earlier step of the run wrote is given back.
    Written kept{now.recordBytes, now.blobBytes};
    if (auto earlier = writtenBefore.find(step.destination); earlier != writtenBefore.end()) kept = earlier->second;
    Written writes;
    // An update adds a record only where the destination has none; otherwise it overwrites the one
    // there and the file does not grow.
    writes.records = (update ? (destination.RecordCount() == 0 ? 1 : 0) : sourceRecords(source)) * destination.RecordLength();
    if (destination.BlobColumnCount() > 0) {
      const std::uint64_t block = std::max<std::uint32_t>(now.memoBlockSize, 1);
      if (source.BlobColumnCount() > 0) {
        const store::Table::Blobs blobs = blobsOf(source);
        // One block more for each blob covers its rounding: 3 blobs of 1000 bytes together, in
        // blocks of 8, count as 1024.
        writes.blobs = blobs.bytes + blobs.count * block;
      } else {
        const std::uint64_t blobs = update ? 1 : sourceRecords(source);
        // The source carries no blobs to measure, so each blob column is given one block a record:
        // 100 records with 2 such columns and blocks of 8 make 1600 bytes.
        writes.blobs = blobs * destination.BlobColumnCount() * block;
      }
    }
    // Counted at the first step into a destination, as later steps reuse the same files; the memo
    // file takes a unit of its own.
    if (!writtenBefore.contains(step.destination)) roundings += unit * (now.memo ? 2 : 1);
    const std::uint64_t frees = update ? 0 : kept.records + kept.blobs;
    const Written after = update ? Written{kept.records + writes.records, kept.blobs + writes.blobs} : writes;
    writtenBefore[step.destination] = after;
    // What the table file holds besides records stays through emptying, so it is added to the
    // records after the step.
    room.largestFile = std::max(room.largestFile, now.tableBytes - now.recordBytes + after.records);
    if (now.memo) room.largestFile = std::max(room.largestFile, now.memoBytes - now.blobBytes + after.blobs);
    // Both sums are cast before subtracting; unsigned arithmetic would wrap when more is freed
    // than written.
    growth += static_cast<std::int64_t>(writes.records + writes.blobs) - static_cast<std::int64_t>(frees);
    peak = std::max(peak, growth);
  }
  room.bytes = static_cast<std::uint64_t>(peak) + roundings;
  return room;
}

Room RunRoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files,
                   const std::vector<RunFile>& runFiles, const std::filesystem::path& folder,
                   const std::filesystem::path& oldFolder, std::optional<std::uint64_t> available) {
  const std::uint64_t unit = std::max<std::uint64_t>(files.AllocationUnit(folder), 1);
  const CopyRoom copy = CopyRoomNeeded(plan, files, runFiles, folder, oldFolder, unit);
  const store::FileSystem::Limits limits = files.LimitsFor(folder);
  auto withCopy = [&](RecordCounting counting) {
    Room room = RoomNeeded(plan, tableOf, unit, counting);
    // Added in full, because the copy stays on the disk while the steps run.
    room.bytes += copy.bytes;
    room.largestFile = std::max(room.largestFile, copy.largestFile);
    room.newEntries += copy.newEntries;
    return room;
  };
  const Room bound = withCopy(RecordCounting::kSlots);
  // When the free space is unknown, the limits alone decide. The folder name is left empty because
  // only the presence of a sentence matters here.
  const bool fits = (!available || bound.bytes <= *available) && LimitsExceeded(bound, limits, {}).empty();
  return fits ? bound : withCopy(RecordCounting::kLive);
}

std::vector<std::string> LimitsExceeded(const Room& room, const store::FileSystem::Limits& limits,
                                        const std::string& folder) {
  std::vector<std::string> exceeded;
  // A limit that is not set is not checked, and a file of exactly the limit's size passes.
  if (limits.fileBytes && room.largestFile > *limits.fileBytes) {
    exceeded.push_back("The conversion writes files of up to " + ByteCount(room.largestFile) + " in " + folder +
                       " (a copy of the 6.xx files it changes included), and this program may write files of at most " +
                       ByteCount(*limits.fileBytes) + " (the file size limit, ulimit -f)");
  }
  if (limits.freeEntries && room.newEntries > *limits.freeEntries) {
    exceeded.push_back("The conversion creates " + std::to_string(room.newEntries) + " files and folders in " + folder +
                       " (its copy of the 6.xx files), and the file system there has room for only " +
                       std::to_string(*limits.freeEntries) + " more (its free inodes)");
  }
  return exceeded;
}

}  // namespace shell
