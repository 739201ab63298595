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
#include <optional>
#include <string>

#include "plans/plan.h"
#include "shell/backup/run_copy.h"
#include "shell/tables/ads.h"
#include "store/table.h"

namespace shell {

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

// The room the run needs at its fullest moment on the file system of the 6.xx folder `folder`: the copy
// of `runFiles` (each file in whole allocation units, the manifest twice while it is replaced, the note
// for its reader, the copy's folder: CopyRoomNeeded) and then the steps (above); the largest file either
// writes; the files and folders the copy creates (the steps create none).
// One count for the run, which refuses to start without the room, and for the check, which reports it:
// the records counted from the tables' headers (record slots), and only where that does not fit
// `available` (the folder's free space, when known) or the process's limits there, from the live records,
// which reads every source table.
Room RunRoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files,
                   const std::vector<RunFile>& runFiles, const std::filesystem::path& folder,
                   const std::filesystem::path& oldFolder, std::optional<std::uint64_t> available);

// What of the room exceeds the process's limits (file size, free inodes), a sentence each.
std::vector<std::string> LimitsExceeded(const Room& room, const store::FileSystem::Limits& limits,
                                        const std::string& folder);

}  // namespace shell
