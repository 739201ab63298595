#pragma once
// Finding files by name without regard to case, as the legacy engine on its case-blind file system did.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace store {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Every entry of `folder` whose name equals `name` without regard to (ASCII) case.
std::vector<std::string> FindIgnoringCase(FileSystem& fs, const std::filesystem::path& folder, std::string_view name);

}  // namespace store
