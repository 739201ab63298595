#pragma once
// The manifest of the copy a run makes (run_copy.h): what was copied, and how the run left each file. It
// is written and read here only. The user can see and edit it, so a reader takes nothing on trust: a text
// that is not wholly a manifest as a run writes it is refused with the reason, never read in part.
//
// One item per line, a keyword and its fields, the file name last so that it may hold blanks:
//   quarrow-upgrade-copy <version>  the format; version 1 is the one below
//   program upgrade5x
//   made 2026-12-16 13:49:00
//   folder <path>                   version 2: the 6.xx folder the copy was made of, its absolute path
//   folder-id <identity>            version 2: that folder's identity (FileSystem::IdentityOf)
//   file <size> <sha256> <name>     a file copied, as it was before the run
//   created <name>                  a file the run may create, absent before it
//   copied                          the copy is whole
//   left <sha256>|- <name>          after the run: each file as the run left it ("-" when absent)
//   completed yes|no                after the run: whether it reached its completion
// Lines come in that order, those of one kind together; "program" and "made" once each, "folder", "folder-id", "copied" and
// "completed" at most once, the run's end only after "copied". A name is listed once among the files
// copied and created, and once among those left, and only a file listed before may be left. A file
// created is only ever the stale name of an index file copied (the run moves the index there).
//
// A reader takes every version up to its own, and refuses a later one rather than guess at its lines. A
// new kind of line gets a later version, an entry in the reader's table of kinds (its place in the order,
// the version it came with) and its line in Text().

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/table.h"

namespace shell {

inline constexpr int kManifestVersion = 2;
// The longest folder identity a manifest holds; a run whose system gives a longer one records none.
inline constexpr std::size_t kFolderIdAtMost = 64;

// What is wrong with a manifest's text: what() reads "its manifest ..." or "it is not a copy ...", to
// follow "The copy <folder> cannot be restored: ".
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ManifestEntry {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  std::string program;
  std::string made;
  // The 6.xx folder the copy was made of (version 2 on): a restore puts the files back there only.
  std::optional<std::string> folder;
  std::optional<std::string> folderId;
  std::vector<ManifestEntry> files;
  std::vector<std::string> created;
  bool copied = false;
  std::vector<std::pair<std::string, std::string>> left;  // name, digest or "-"
  std::optional<bool> completed;
  bool operator==(const Manifest&) const = default;

  // REQUIRES: the manifest is one Parse reads back (names plain, digests whole); the run's own are.
  std::string Text() const;
  // Throws ManifestError naming the first thing wrong with the text.
  static Manifest Parse(std::string_view text);
};

// Whether a file's first bytes begin as a manifest of any version does: the folder that holds it is a copy.
bool StartsAsManifest(std::string_view start);
// How many first bytes StartsAsManifest needs.
std::size_t ManifestStartBytes();

// The most bytes the manifest of a copy of the files named `names`, made of the folder `folder`, takes, as
// the copy writes it or as the run's end does.
std::uint64_t ManifestBytesAtMost(std::string_view program, std::string_view folder,
                                  std::span<const std::string> names);

// The manifest in `copyFolder`. Throws store::StoreError when there is none or it cannot be read,
// ManifestError when it is damaged.
Manifest ReadManifest(store::FileSystem& files, const std::filesystem::path& copyFolder);
// Writes the manifest into `copyFolder` whole, all or nothing, flushed. Throws store::StoreError.
void WriteManifest(store::FileSystem& files, const std::filesystem::path& copyFolder, const Manifest& manifest);

}  // namespace shell
