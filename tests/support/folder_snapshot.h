#pragma once
// A folder tree as it stands, for the checks that a run, a check or a restore left a folder as it was:
// every file's bytes, every folder (empty ones too), and every symbolic link as the link itself (its
// target text; a link is never followed). Copies a program leaves behind show as
// entries like any other, so a check that expects one names it (Without) instead of looking past
// folders in general.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

struct FolderEntry {
  enum class Kind { kFile, kFolder, kLink, kUnreadable, kOther };
  Kind kind = Kind::kFile;
  std::string bytes;  // a file's bytes, a link's target text

  bool operator==(const FolderEntry&) const = default;
};

// Entries by their path inside the folder, '/' between names ("BOLH.ADT", "before-x/BOLH.ADT").
struct FolderSnapshot {
  std::map<std::string, FolderEntry> entries;

  bool operator==(const FolderSnapshot&) const = default;
  // The bytes of the file at `path`; fails the lookup (throws) when there is no such file.
  const std::string& Bytes(std::string_view path) const;
  bool Has(std::string_view path) const { return entries.contains(std::string(path)); }
  // The snapshot without the entry `path` and whatever lies under it.
  FolderSnapshot Without(std::string_view path) const;
  // The names of the folders at the top that the programs name as copies of the 6.xx files, in order.
  std::vector<std::string> CopyFolders() const;
};

FolderSnapshot ReadFolder(const std::filesystem::path& folder);

// What differs, one line per entry ("  gone: x", "  changed: x", "  new: x"); empty when nothing does.
std::string Differences(const FolderSnapshot& was, const FolderSnapshot& is);

// gtest prints a snapshot as its entries with their kinds and sizes, not their bytes.
void PrintTo(const FolderSnapshot& snapshot, std::ostream* os);

}  // namespace testkit
