#include "shell/run/room.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace shell {

std::uint64_t RoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, std::uint64_t unit,
                         RecordCounting counting) {
  auto sourceRecords = [counting](const AdsTable& source) {
    if (counting == RecordCounting::kLive) return source.RecordCount();
    return source.Files().recordBytes / std::max<std::uint64_t>(source.RecordLength(), 1);
  };
  std::map<const plans::TableComponent*, std::uint64_t> writtenBefore;  // by a step earlier in the run
  std::uint64_t roundings = 0;  // one unit for each destination file, which may grow into a unit of its own
  std::int64_t growth = 0;
  std::int64_t peak = 0;
  for (const plans::Step& step : plan.steps) {
    const AdsTable& source = tableOf(*step.source);
    const AdsTable& destination = tableOf(*step.destination);
    const store::Table::Footprint now = destination.Files();
    std::uint64_t records = sourceRecords(source);
    std::uint64_t frees = now.recordBytes + now.blobBytes;
    if (step.kind == plans::StepKind::kSingleRecordUpdate) {
      records = destination.RecordCount() == 0 ? 1 : 0;
      frees = 0;
    } else if (auto earlier = writtenBefore.find(step.destination); earlier != writtenBefore.end()) {
      frees = earlier->second;  // what the earlier step wrote, not what the table holds today
    }
    std::uint64_t writes = records * destination.RecordLength();
    if (destination.BlobColumnCount() > 0) {
      const std::uint64_t blobs = step.kind == plans::StepKind::kSingleRecordUpdate ? 1 : sourceRecords(source);
      writes += source.Files().blobBytes + blobs * destination.BlobColumnCount() * std::max<std::uint32_t>(now.memoBlockSize, 1);
    }
    if (!writtenBefore.contains(step.destination)) roundings += unit * (now.memo ? 2 : 1);
    writtenBefore[step.destination] = writes;
    growth += static_cast<std::int64_t>(writes) - static_cast<std::int64_t>(frees);
    peak = std::max(peak, growth);
  }
  return static_cast<std::uint64_t>(peak) + roundings;
}

std::string ByteCount(std::uint64_t bytes) {
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return std::to_string(bytes) + " bytes (" + megabytes + ")";
}

}  // namespace shell
