#pragma once
// The copy of the 6.xx files a run makes before its first change, so that a run that failed, or one that
// should not have been made, can be undone (restore.h).
//
// It lives in a folder of its own inside the 6.xx folder (store::CopyFolderName, numbered on when the name
// is taken), created exclusively. Every file the run may change is copied:
// each destination table and its memo file, read through the handles the run holds them by (on Windows
// nothing else may read them), its index files, and any stale index file the run would replace. The
// manifest (manifest.h) is written last and flushed with everything else: a folder without it is a copy
// that was never finished. From then on the manifest is written anew, whole and flushed, before a step
// changes a file (the files it is about to write) and as soon as the step is on the device (the digest of
// each file as it left it), then at the run's end (whether it completed), so that the record of a run
// stopped at any moment tells which files are as the run left them and which one it was writing.
//
// The manifest's lines: manifest.h.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "digest/block_digest.h"
#include "digest/sha256.h"
#include "plans/plan.h"
#include "shell/backup/manifest.h"
#include "store/table.h"

namespace shell {

// A file of the 6.xx folder the run may change.
struct RunFile {
  std::filesystem::path path;
  store::File* held = nullptr;  // the run's own handle, when it holds the file open
  bool exists = true;
  const plans::TableComponent* table = nullptr;  // the destination whose step may change it
};

// The digest of a file the run holds, from what it wrote (written_digests.h); nullopt when not known so.
using WrittenDigest = std::function<std::optional<std::string>(store::File&)>;

// Told how far a copy or a record is: bytes done of about `total` (a file may grow meanwhile).
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The kinds of digest a manifest holds: SHA-256 in the first version's, block digests since.
enum class DigestKind { kBlock, kSha256 };

// A file's digest of either kind, fed its pieces from the first byte to the last.
class FileDigest {
 public:
  explicit FileDigest(DigestKind kind) : kind_(kind) {}
  void Add(std::uint64_t at, std::span<const std::byte> piece);
  std::string Hex();

 private:
  DigestKind kind_;
  digest::Sha256 sha256_;
  digest::BlockDigest blocks_;
};

// Reads `from` whole, a piece at a time, handing each piece and its offset to `sink`; gives the size.
std::uint64_t ReadWhole(store::File& from, const std::function<void(std::span<const std::byte>, std::uint64_t)>& sink);

// Reads a whole file through `file` (or by path when null), feeding its digest; gives size and digest.
// `betweenPieces`, when given, is called after each piece read, with the piece's size.
ManifestEntry Digest(store::FileSystem& files, const RunFile& file, DigestKind kind = DigestKind::kBlock,
                     const std::function<void(std::uint64_t)>& betweenPieces = {});

class RunCopy {
 public:
  // Copies `files` into a new folder inside `folder`. Throws std::runtime_error when the copy cannot be
  // made; what was begun of it is removed, and nothing else has changed. `progress` is told before the
  // first piece and after each piece copied: a window shows how far and keeps itself painted. `written`
  // gives the digests of the held files from what the run wrote to them.
  // The copy's folder holds a note for its reader too (copy_note.h), which names `oldFolder` in the
  // --verify command it gives.
  static RunCopy Make(store::FileSystem& files, const std::filesystem::path& folder,
                      const std::filesystem::path& oldFolder, std::string_view program,
                      const std::vector<RunFile>& runFiles, std::time_t now, const CopyProgress& progress = {},
                      WrittenDigest written = {});

  // Records, on the device, how the files of a step that is on the device were left (`left`), and that the
  // run is about to change the files of the next (`next`). Throws on a failure to write.
  void Record(std::span<const RunFile> left, std::span<const RunFile> next);
  // Records how the run left each file it was still writing, and whether it completed, telling `progress`
  // of what it has to read back. Throws on a failure to write.
  void Finish(const std::vector<RunFile>& runFiles, bool completed, const CopyProgress& progress = {});
  // Records that closing the tables at the program's end failed, with every file as it is after that,
  // read by its path (the run's handles are closed). Throws on a failure to read or write.
  void CloseFailed(const std::vector<RunFile>& runFiles);
  // Takes the copy away again, for a run that stopped before its first change. Throws on a failure.
  void Discard();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  RunCopy(store::FileSystem& files, std::filesystem::path folder, Manifest manifest, WrittenDigest written)
      : files_(&files), folder_(std::move(folder)), manifest_(std::move(manifest)), written_(std::move(written)) {}
  std::string DigestNow(const RunFile& file, const std::function<void(std::uint64_t)>& betweenPieces = {});
  void AddLeft(const RunFile& file, const std::function<void(std::uint64_t)>& betweenPieces = {});
  store::FileSystem* files_;
  std::filesystem::path folder_;
  Manifest manifest_;
  WrittenDigest written_;
};

// What the copy of `runFiles` takes on the file system of the 6.xx folder `folder`, in whole allocation
// units (`unit`): each file, the manifest twice while it is replaced, the note for its reader (which names
// `oldFolder`), the copy's folder.
struct CopyRoom {
  std::uint64_t bytes = 0;
  std::uint64_t largestFile = 0;
  std::uint64_t newEntries = 0;  // files and folders created
};
CopyRoom CopyRoomNeeded(const plans::Plan& plan, store::FileSystem& files, const std::vector<RunFile>& runFiles,
                        const std::filesystem::path& folder, const std::filesystem::path& oldFolder, std::uint64_t unit);

// Whether `folder` is a copy a run made (its manifest begins as a run writes it): it holds 6.xx tables,
// but converting into it would destroy the copy.
bool IsRunCopy(store::FileSystem& files, const std::filesystem::path& folder);

// The refusal of a copy given as the 6.xx folder, for the run and the check alike.
std::string RunCopyAsDestinationNote(const std::string& folder);

}  // namespace shell
