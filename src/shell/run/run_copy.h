#pragma once
// The copy of the 6.xx files a run makes before its first change, so that a run that failed, or one that
// should not have been made, can be undone (restore.h).
//
// It lives in a folder of its own inside the 6.xx folder (store::CopyFolderName, numbered on when the name
// is taken), created exclusively. Every file the run may change is copied:
// each destination table and its memo file, read through the handles the run holds them by (on Windows
// nothing else may read them), its index files, and any stale index file the run would replace. The
// manifest (manifest.h) is written last and flushed with everything else: a folder without it is a copy
// that was never finished. When the run ends, the manifest is replaced by one that adds the digest of
// every file as the run left it and whether the run completed.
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

#include "plans/plan.h"
#include "shell/run/manifest.h"
#include "shell/run/room.h"
#include "store/table.h"

namespace shell {

// A file of the 6.xx folder the run may change.
struct RunFile {
  std::filesystem::path path;
  store::File* held = nullptr;  // the run's own handle, when it holds the file open
  bool exists = true;
};

// Reads `from` whole, a piece at a time, handing each piece and its offset to `sink`; gives the size.
std::uint64_t ReadWhole(store::File& from, const std::function<void(std::span<const std::byte>, std::uint64_t)>& sink);

// Reads a whole file through `file` (or by path when null), feeding its digest; gives size and digest.
// `betweenPieces`, when given, is called after each piece read.
ManifestEntry Digest(store::FileSystem& files, const RunFile& file, const std::function<void()>& betweenPieces = {});

class RunCopy {
 public:
  // Copies `files` into a new folder inside `folder`. Throws std::runtime_error when the copy cannot be
  // made; what was begun of it is removed, and nothing else has changed. `betweenPieces` is called after
  // each piece of a file copied here or read by Finish: a window keeps itself painted through a large copy.
  static RunCopy Make(store::FileSystem& files, const std::filesystem::path& folder, std::string_view program,
                      const std::vector<RunFile>& runFiles, std::time_t now,
                      std::function<void()> betweenPieces = {});

  // Records how the run left each file, and whether it completed. Throws on a failure to write.
  void Finish(const std::vector<RunFile>& runFiles, bool completed);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  RunCopy(store::FileSystem& files, std::filesystem::path folder, Manifest manifest,
          std::function<void()> betweenPieces)
      : files_(&files),
        folder_(std::move(folder)),
        manifest_(std::move(manifest)),
        betweenPieces_(std::move(betweenPieces)) {}
  store::FileSystem* files_;
  std::filesystem::path folder_;
  Manifest manifest_;
  std::function<void()> betweenPieces_;
};

// The room the run needs at its fullest moment on the file system of the 6.xx folder `folder`: the copy
// of `runFiles` (each file in whole allocation units, the manifest twice while it is replaced, the copy's
// folder) and then the steps (room.h).
std::uint64_t RunRoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files,
                            const std::vector<RunFile>& runFiles, const std::filesystem::path& folder,
                            RecordCounting counting = RecordCounting::kLive);

// Every file of the 6.xx folder a run of `plan` may change: each destination's table and memo file (with
// the handles they are open by), its index files and the stale index file each would be renamed to.
// REQUIRES: every destination open.
std::vector<RunFile> RunFilesOf(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files);

// The refusal of a file the run would copy or change whose own name is a link (whatever it leads to): the
// copy would hold what the link leads to, and a restore would write through it. nullopt when none is.
std::optional<std::string> LinkAmong(store::FileSystem& files, const std::vector<RunFile>& runFiles);

// Whether `folder` is a copy a run made (its manifest begins as a run writes it): it holds 6.xx tables,
// but converting into it would destroy the copy.
bool IsRunCopy(store::FileSystem& files, const std::filesystem::path& folder);

// The refusal of a copy given as the 6.xx folder, for the run and the check alike.
std::string RunCopyAsDestinationNote(const std::string& folder);

}  // namespace shell
