#pragma once
// The copies runs made inside a 6.xx folder (run_copy.h), found by their folder names, with what each one
// is: whole and how its run ended, or never finished (the run was stopped while copying), or unreadable.
// --restore lists them when given the 6.xx folder; --check reports them with the room they take.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/table.h"

namespace shell {

struct CopyFound {
  enum class State {
    kIncomplete,  // no manifest, or one written before the copy was whole: it can never be restored
    kRunCompleted,
    kRunFailed,
    kRunEndUnknown,  // the run did not record its end (stopped after the copy, or could not write it)
    kUnreadable,     // the manifest cannot be read or is damaged
  };
  std::filesystem::path folder;
  std::string program;  // the manifest's; for an incomplete copy, the one its folder's name gives
  std::string made;     // "2026-12-17 23:01:02"; for an incomplete copy, from its folder's name
  State state = State::kIncomplete;
  std::string reason;    // why it is unreadable
  std::uint64_t bytes = 0;  // the files it holds now
  // Of two or more copies that can be restored, the one made first: the 6.xx files as they were before
  // the first of those runs, which a user undoing every conversion wants.
  bool oldest = false;

  bool Restorable() const;
};

// In the order of their names: for one program, the order they were made in.
std::vector<CopyFound> CopiesIn(store::FileSystem& files, const std::filesystem::path& folder);

// "the run completed", "incomplete: the run was stopped while copying; it cannot be restored and may be
// deleted", ...
std::string CopyStateText(const CopyFound& copy);

// The state, and "the oldest here" for the oldest copy.
std::string CopyRemarkText(const CopyFound& copy);

// The command that puts `copy` back, ready to paste at a prompt: "upgrade5x --restore "C:\Quarrow 6\before-...""
// (its path absolute and quoted as typed_arguments quotes it). Empty for a copy that cannot be restored.
std::string RestoreCommand(const CopyFound& copy);

}  // namespace shell
