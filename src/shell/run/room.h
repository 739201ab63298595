#pragma once
// The room a run needs on the destination's file system, worked out from the open tables before anything
// changes, by the run (which refuses to start without it) and by the check (which reports it).
//
// A step frees what its destination's records and blobs take (emptying keeps the header, the column
// descriptors and the memo file's header) only when it starts, and then writes its records, so the worst
// moment is the end of some step: the largest sum, over the steps up to it, of what each writes less what
// it frees. What a step writes is bounded from above: its records at the destination's record length, and
// for a destination with blob columns every blob each source record carries, a blob that several records
// share counted for each of them (the copy writes it anew for each), plus a block of rounding per blob.
// The file system hands out room in whole units (`unit`), so each destination file may take one more than
// its bytes.
//
// Beside the room, the largest any destination file gets at the end of a step, against the largest file
// the process may write.

#include <cstdint>
#include <functional>
#include <string>

#include "plans/plan.h"
#include "shell/tables/ads.h"

namespace shell {

// The open table of a plan's component.
using OpenTableOf = std::function<const AdsTable&(const plans::TableComponent&)>;

// How RoomNeeded counts a source's records: its live records (a read of every source table), or its record
// slots, deleted ones included (an upper bound, from the header alone).
enum class RecordCounting { kLive, kSlots };

struct Room {
  std::uint64_t bytes = 0;        // the most the files grow beyond what they hold now, at any moment
  std::uint64_t largestFile = 0;  // the largest a file written gets
  std::uint64_t newEntries = 0;   // files and folders created
};

// The room the steps of a run need. REQUIRES: every table of the plan open.
Room RoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, std::uint64_t unit,
                RecordCounting counting = RecordCounting::kLive);

// "12345678 bytes (11.8 MB)"
std::string ByteCount(std::uint64_t bytes);

}  // namespace shell
