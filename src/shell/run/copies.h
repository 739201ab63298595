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
};

// In the order of their names, which is the order they were made in.
std::vector<CopyFound> CopiesIn(store::FileSystem& files, const std::filesystem::path& folder);

// "the run completed", "incomplete: the run was stopped while copying; it cannot be restored and may be
// deleted", ...
std::string CopyStateText(const CopyFound& copy);

}  // namespace shell
