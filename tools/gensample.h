#pragma once
// A sample old installation: the tables one release of the application keeps, filled with plausible
// shipping data. Used by people trying the programs, by the end-to-end tests (in-process) and by the
// benchmark (200 000 bills with about 1 000 000 detail lines): records are written as they are made,
// so memory stays flat whatever the size.
//
// What a folder holds, for B bills:
//   bill headers B (plus B/10 purged ones where the release has purge tables), detail lines 1 to 9 per
//   bill, consignees max(8, B/20) with 0 to 3 delivery addresses each, 12 carriers, 10 units, 18 classes,
//   10 placards, max(12, min(B/10, 500)) descriptions, max(4, min(B/50, 2000)) third parties, 2 e-mail
//   accounts, and one record each of control (with a logo), defaults, labels and system settings,
//   as far as the release has those tables.
// Here and there a value is missing, fills its text column to the last character, or is blanks only;
// the company logo is always there. The same seed gives the same files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/layout.h"

namespace tools {

enum class Release { k4x, k5x, k31x, k30x, k252, k211 };

// "4x", "5x", "31x", "30x", "252", "211".
std::optional<Release> ParseRelease(std::string_view text);
std::string_view ReleaseName(Release release);
// The release's table files with their layouts.
std::span<const layouts::TableLayout> ReleaseTables(Release release);

struct SampleOptions {
  Release release = Release::k5x;
  std::uint64_t bills = 100;
  std::uint64_t seed = 1;
};

struct SampleTable {
  std::string file;
  std::uint64_t records = 0;
};

// Creates `dir` when it is missing and writes the release's tables into it. Fails (StoreError) when one
// of the table files exists already.
std::vector<SampleTable> GenerateSample(const std::filesystem::path& dir, const SampleOptions& options);

}  // namespace tools
