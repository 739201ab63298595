#pragma once
// The manifest of the copy a run makes (run_copy.h): what was copied, and how the run left each file. It
// is written and read here only. The user can see and edit it, so a reader takes nothing on trust: a text
// that is not wholly a manifest as a run writes it is refused with the reason, never read in part.
//
// One item per line, a keyword and its fields, the file name last so that it may hold blanks:
//   quarrow-upgrade-copy <version>  the format: 2 (1 is still read)
//   program upgrade5x
//   made 2026-12-16 13:49:00
//   folder <path>                   (2) the 6.xx folder the copy was made of, its absolute path
//   folder-id <identity>            (2) that folder's identity (FileSystem::IdentityOf)
//   file <size> <digest> <name>     a file copied, as it was before the run
//   created <name>                  a file the run may create, absent before it
//   copied                          the copy is whole
//   writing <name>                  (2) the run is about to change the file: until a "left" line follows
//                                   for it, the file is in the run's hands, whatever it holds
//   left <digest>|- <name>          a file as the run left it ("-" when absent), recorded as soon as the
//                                   step that wrote it was on the device
//   completed yes|no                the run's end: whether it reached its completion
//   closed no                       (2) closing the tables at the program's end failed; the "left" lines
//                                   before it were taken again after that failure
// Lines come in that order, those of one kind together, but "writing" and "left" interleave as the run goes
// from step to step, and in version 2 a file may be left more than once (a table two steps write): its last
// line counts. "program" and "made" once each, "copied", "completed" and "closed" at most once, the run's
// lines only after "copied". A name is listed once among the files copied and created; only a file listed
// before may be written or left. A file created is only ever the stale name of an index file copied (the
// run moves the index there).
//
// A digest is the file's SHA-256 (64 hex digits) in version 1, its block digest (digest/block_digest.h, 32
// hex digits) from version 2 on.
//
// A reader takes every version up to its own, and refuses a later one rather than guess at its lines. A
// new kind of line gets a later version, an entry in the reader's table of kinds (its place in the order,
// the version it came with) and its line in Text().

#include <cstdint>
#include <filesystem>
#include <map>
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
  std::string digest;
  bool operator==(const ManifestEntry&) const = default;
};

inline constexpr std::string_view kAbsentDigest = "-";

struct Manifest {
  int version = kManifestVersion;  // the format the text was written in; Text() writes it again
  std::string program;
  std::string made;
  // The 6.xx folder the copy was made of (version 2 on): a restore puts the files back there only.
  std::optional<std::string> folder;
  std::optional<std::string> folderId;
  std::vector<ManifestEntry> files;
  std::vector<std::string> created;
  bool copied = false;
  // The run's lines in order: name and digest, "-" (absent), or kWriting for a "writing" line.
  static constexpr std::string_view kWriting = "";
  std::vector<std::pair<std::string, std::string>> left;
  std::optional<bool> completed;
  bool closeFailed = false;  // "closed no"

  // How the run last recorded each file it reached: its digest or "-", or nullopt while it was being
  // written (the run stopped before the step that wrote it was on the device).
  std::map<std::string, std::optional<std::string>> LeftAtEnd() const;
  // Whether the digests are SHA-256 (version 1) rather than block digests.
  bool Sha256Digests() const { return version == 1; }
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
// the copy writes it or as the run adds to it, each file written by at most `stepsPerFile` steps.
std::uint64_t ManifestBytesAtMost(std::string_view program, std::string_view folder, std::span<const std::string> names,
                                  std::size_t stepsPerFile = 1);

// The manifest in `copyFolder`. Throws store::StoreError when there is none or it cannot be read,
// ManifestError when it is damaged.
Manifest ReadManifest(store::FileSystem& files, const std::filesystem::path& copyFolder);
// Writes the manifest into `copyFolder` whole, all or nothing, flushed. Throws store::StoreError.
void WriteManifest(store::FileSystem& files, const std::filesystem::path& copyFolder, const Manifest& manifest);

}  // namespace shell
