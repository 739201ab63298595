#pragma once
// The dry run: what a conversion of `from` into `to` would meet, found without changing anything.
//
// It opens every table of the plan, not just the first step's: sources shared for reading, as the run
// does, and destinations for reading too (with a shared lock, released when the check ends), so no table
// is emptied, no record written and no index file moved. It then walks every step as the run would: the
// same records in the same order, through the same assignments and the same text rules (AdsTable::
// CheckText), keeping for each column only a count and the first few examples, so memory stays flat
// whatever the tables hold. Where the run moves bytes instead (record_transfer.h), the check asks the same
// moves and takes the text rules only for a value a move refuses or a text it cuts, as fast as the run.
//
// Each destination is also opened for writing with an exclusive lock, released at once, as the run opens
// it: a read-only file, a missing permission and a table another program holds (even only for reading)
// show here and not first in the run.
//
// Problems, each of which would stop the run:
//   a table missing, held by another program, not writable, damaged or not matching its layout (every
//   missing column and type mismatch); a step that names a column no layout column holds; a source and
//   destination that are one file; an old folder that looks like another release's (release_rule.h),
//   unless the run is told to go on; a value, or a constant, a destination column refuses (each value
//   counts); less free space on the destination than the run needs at its worst moment (room.h, the same
//   estimate the run refuses to start without), a file larger than the process may write or more new files
//   than free inodes; an index file the system would not let the run move aside; a 6.xx folder that takes
//   no new folder for the copy. What a change would meet is asked of the system (store::FileSystem), never
//   tried: the check creates, renames and removes nothing in either folder.
// Reported without being problems (the run completes): texts cut to fit their destination column, the
// records the 6.xx tables hold now and the run replaces, index files the run would move aside, and the
// copies earlier runs left in the 6.xx folder, with the room they take.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "shell/backup/copies.h"
#include "store/table.h"

namespace shell {

inline constexpr std::size_t kCheckExamples = 3;

struct CheckExample {
  std::uint64_t record = 0;  // in the source's natural order, from 1
  std::string key;           // its first column by name and value, "HBOLNO 10234" (run_detail.h RecordKey)
  std::string text;          // the value as read (not yet made printable)
  std::string message;       // the run's message for it (refused values only)
};

// Values of one assignment of one step: refused by the destination column, or cut to fit it.
struct ValueGroup {
  std::string step;  // "BOLH.ADT -> BOLH.ADT", as table_names.h names it
  std::string from;  // "source column 5 'NAME'" or "the constant 'N'"
  std::string to;    // "destination column 7 'NAME'"
  int size = 0;      // cut texts: the characters the column keeps
  std::uint64_t count = 0;
  std::vector<CheckExample> examples;  // the first kCheckExamples
};

struct TableProblem {
  std::string component;  // "ToBOLH"
  std::string table;      // "BOLH.ADT (6.xx folder)", as table_names.h names it
  std::string what;       // "missing", "held by another program", "damaged", "does not match its layout" ...
  std::vector<std::string> reasons;  // the store's own texts; one per mismatched column
};

struct SpaceEstimate {
  std::optional<std::uint64_t> needed;     // the most the run's files grow (room.h), when every table opened
  std::optional<std::uint64_t> available;  // free on the destination's file system, when known
  bool Enough() const { return !needed || !available || *needed <= *available; }
};

// Records a destination holds now, which its step replaces.
struct HeldRecords {
  std::string component;
  std::string file;
  std::uint64_t records = 0;
};

struct CheckReport {
  std::vector<TableProblem> tables;
  std::vector<std::string> stops;  // other problems that stop a run, one line each
  std::vector<ValueGroup> refused;
  std::vector<ValueGroup> cut;
  std::vector<std::string> indexFiles;  // paths the run would move aside (store::StaleIndexOf)
  std::vector<HeldRecords> replaced;
  SpaceEstimate space;
  std::vector<CopyFound> copies;  // earlier runs' copies in the 6.xx folder

  std::uint64_t Problems() const;
  bool Ready() const { return Problems() == 0; }
};

struct CheckOptions {
  bool ignoreOtherRelease = false;  // the run is told to convert a folder of another release all the same
};

// Never throws for what it finds in the folders: every failure becomes part of the report.
CheckReport CheckFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                         store::FileSystem& files, const CheckOptions& options = {});

}  // namespace shell
