#pragma once
// Writing a small file whole, all or nothing: its new content goes to a new file beside it, flushed to
// the device, which then takes its place in one step. A reader finds the old content or the new, never a
// part of either.

#include <filesystem>
#include <string_view>

#include "store/table.h"

namespace store {

// Writes `text` as the content of `file` (created when missing). false, with nothing changed, when no new
// file can be created beside it (FileSystem::CreateBeside: the folder's permission, or `file`'s owner).
// Throws StoreError for any other failure; the new file is then removed and `file` is unchanged.
bool WriteWholeFile(FileSystem& fs, const std::filesystem::path& file, std::string_view text);

}  // namespace store
