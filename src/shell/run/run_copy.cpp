/*
 * Makes the copy of the 6.xx files that a restore later puts back, and records in its manifest
 * what was copied and how the run left the files. RunFilesOf lists the files at stake, and that
 * same list goes to RunRoomNeeded, LinkAmong, RunCopy::Make and RunCopy::Finish. Make comes before
 * the run's first change and writes the manifest last, so an interrupted copy has none; Finish
 * comes at the end and replaces the manifest with one holding the final digests. File contents
 * pass through ReadWhole in pieces, with an optional callback between them.
 */
#include "shell/run/run_copy.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "digest/sha256.h"
#include "shell/run/printable.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// The most of a file ReadWhole keeps in memory at once, 1048576 bytes.
constexpr std::size_t kChunk = 1 << 20;

// The manifest lists files by this bare name, and a restore joins it to the copy's folder and to
// the 6.xx folder.
std::string Name(const std::filesystem::path& path) { return store::Utf8(path.filename()); }

// The 6.xx folder as the manifest records it: absolute, as a restore will find it.
std::string FolderText(const std::filesystem::path& folder) { return store::Utf8(store::AbsolutePath(folder)); }

// Whether the manifest can hold `text` on a line of its own.
bool FitsALine(std::string_view text) {
  // The unsigned parameter matters: as a signed char, the bytes of non-ASCII UTF-8 text would be
  // negative, compare below 0x20 and be refused.
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

// The size is taken once at the start. A file of 2.5 MiB reaches the sink as pieces at offsets 0,
// 1048576 and 2097152, the last one half as long; an empty file never calls it. The buffer is
// reused, so a sink must finish with its span before it returns.
std::uint64_t ReadWhole(store::File& from, const std::function<void(std::span<const std::byte>, std::uint64_t)>& sink) {
  const std::uint64_t size = from.Size();
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer.size()));
    from.ReadAt(at, std::span(buffer).first(piece));
    sink(std::span<const std::byte>(buffer).first(piece), at);
    at += piece;
  }
  return size;
}

namespace {

// A file already held is read through that handle instead of being opened again; otherwise it is
// open just while body runs, so body must not return anything that refers to it.
template <typename Body>
auto WithFile(store::FileSystem& files, const RunFile& file, Body&& body) {
  if (file.held != nullptr) return body(*file.held);
  const auto opened = files.Open(file.path, store::OpenMode::kShared);
  return body(*opened);
}

std::string Stamp(std::time_t now, const char* format) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // Room for 31 characters and the terminator; the longest format used here gives 19. If a format
  // did not fit, strftime would leave the contents undefined.
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

// Hashes and measures in one pass. Errors from opening the file go through to the caller, and
// Finish relies on that to recognise a file that is gone.
ManifestEntry Digest(store::FileSystem& files, const RunFile& file, const std::function<void()>& betweenPieces) {
  return WithFile(files, file, [&](store::File& from) {
    digest::Sha256 hash;
    ManifestEntry e{Name(file.path), 0, {}};
    e.size = ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t) {
      hash.Update(piece);
      if (betweenPieces) betweenPieces();
    });
    e.sha256 = hash.FinishHex();
    return e;
  });
}

std::uint64_t RunRoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files,
                            const std::vector<RunFile>& runFiles, const std::filesystem::path& folder,
                            RecordCounting counting) {
  const std::uint64_t unit = std::max<std::uint64_t>(files.AllocationUnit(folder), 1);
  // Rounds up to whole units: with a unit of 4096, 5000 bytes become 8192, and 0 stays 0.
  auto units = [unit](std::uint64_t bytes) { return (bytes + unit - 1) / unit * unit; };
  std::uint64_t copy = unit;  // the copy's folder
  std::vector<std::string> names;
  for (const RunFile& f : runFiles) {
    // Taken before the test for existence, because the manifest names files that are not there yet
    // as well, although they need no room for contents.
    names.push_back(Name(f.path));
    if (!f.exists) continue;
    copy += units(WithFile(files, f, [](store::File& file) { return file.Size(); }));
  }
  // The manifest twice, while the run's end replaces the copy's.
  const std::uint64_t manifest = units(ManifestBytesAtMost(plan.program, FolderText(folder), names));
  return copy + 2 * manifest + RoomNeeded(plan, tableOf, unit, counting);
}

std::vector<RunFile> RunFilesOf(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files) {
  std::vector<RunFile> runFiles;
  std::vector<const plans::TableComponent*> seen;
  for (const plans::Step& step : plan.steps) {
    // Several steps may fill one destination, whose files must be listed once.
    if (std::find(seen.begin(), seen.end(), step.destination) != seen.end()) continue;
    seen.push_back(step.destination);
    const AdsTable& table = tableOf(*step.destination);
    // These handles are borrowed from the open tables, so the list can be used only as long as the
    // tables stay open.
    for (const store::Table::HeldFile& held : table.Held()) runFiles.push_back({held.path, held.file, true});
    for (const std::filesystem::path& index : table.IndexFiles()) {
      runFiles.push_back({index, nullptr, true});
      const std::filesystem::path stale = store::StaleIndexOf(index);
      const std::vector<std::string> names = files.ListFolder(stale.parent_path());
      const bool exists = std::find(names.begin(), names.end(), Name(stale)) != names.end();
      // Listed even when absent: Make then records the name as created by the run, and a restore
      // removes the file if it finds one.
      runFiles.push_back({stale, nullptr, exists});
    }
  }
  return runFiles;
}

std::optional<std::string> LinkAmong(store::FileSystem& files, const std::vector<RunFile>& runFiles) {
  for (const RunFile& f : runFiles) {
    if (files.KindOf(f.path) != store::FileSystem::EntryKind::kLink) continue;
    return Printable(Name(f.path)) + " in " + Printable(store::Utf8(f.path.parent_path())) +
           " is a symbolic link, junction or other reparse point: the run converts and copies only files that "
           "stand in the 6.xx folder themselves. Put the file itself in its place";
  }
  return std::nullopt;
}

bool IsRunCopy(store::FileSystem& files, const std::filesystem::path& folder) {
  try {
    const auto manifest = files.Open(folder / store::PathFromUtf8(store::kManifestName), store::OpenMode::kShared);
    // Reads no more than the opening that identifies a manifest, and less when the file is
    // shorter, so the read stays within its end.
    std::string start(std::min<std::uint64_t>(manifest->Size(), ManifestStartBytes()), '\0');
    manifest->ReadAt(0, std::as_writable_bytes(std::span(start.data(), start.size())));
    return StartsAsManifest(start);
  } catch (const store::StoreError&) {
    return false;  // no manifest (or none to read): not a copy
  }
}

std::string RunCopyAsDestinationNote(const std::string& folder) {
  return "The folder " + folder + " is the copy a run made of the 6.xx files before its first change, not a 6.xx " +
         "folder: convert into the 6.xx folder that holds it";
}

RunCopy RunCopy::Make(store::FileSystem& files, const std::filesystem::path& folder, std::string_view program,
                      const std::vector<RunFile>& runFiles, std::time_t now,
                      std::function<void()> betweenPieces) {
  const std::string stamp = Stamp(now, "%Y%m%d-%H%M%S");
  std::filesystem::path copy;
  // CreateFolder returning false means the name is taken, as after a run in the same second, and
  // the next number is tried, up to 1000. This stands outside the try block below, whose clean-up
  // would otherwise empty a folder this run did not make.
  for (int n = 1;; ++n) {
    copy = folder / store::PathFromUtf8(store::CopyFolderName(program, stamp, n));
    try {
      if (files.CreateFolder(copy)) break;
    } catch (const std::exception& e) {
      // Nothing was made, so there is nothing to take away (and what stands under that name is not ours).
      throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(folder) + ": " +
                               e.what());
    }
    if (n == 1000) throw std::runtime_error("cannot find a free name for the copy in " + store::Utf8(folder));
  }
  try {
    Manifest manifest;
    manifest.program = std::string(program);
    manifest.made = Stamp(now, "%Y-%m-%d %H:%M:%S");
    // The folder's path and identity are left out of the manifest when they could not stand on one
    // line, rather than failing the copy.
    if (const std::string text = FolderText(folder); FitsALine(text)) manifest.folder = text;
    if (const auto id = files.IdentityOf(folder); id && id->size() <= kFolderIdAtMost && FitsALine(*id)) {
      manifest.folderId = *id;
    }
    for (const RunFile& f : runFiles) {
      if (!f.exists) {
        // There is nothing to copy, but a restore needs the name to take the file away again.
        manifest.created.push_back(Name(f.path));
        continue;
      }
      const auto out = files.Create(copy / f.path.filename());
      digest::Sha256 hash;
      ManifestEntry e{Name(f.path), 0, {}};
      e.size = WithFile(files, f, [&](store::File& from) {
        return ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t at) {
          // The digest is of the bytes read from the original, in the same pass that writes them,
          // so a later check of the copy also shows a piece that was stored wrongly.
          hash.Update(piece);
          out->WriteAt(at, piece);
          if (betweenPieces) betweenPieces();
        });
      });
      out->Sync();
      out->Close();  // a file system may report a failed write only here
      e.sha256 = hash.FinishHex();
      manifest.files.push_back(std::move(e));
    }
    manifest.copied = true;
    // The order matters: the copied files are flushed and their folder entries synced before the
    // manifest appears, because a manifest marks the copy as finished. The parent is synced last,
    // for the entry of the copy's own folder.
    files.SyncFolder(copy);
    WriteManifest(files, copy, manifest);
    files.SyncFolder(folder);
    return RunCopy(files, copy, std::move(manifest), std::move(betweenPieces));
  } catch (const std::exception& e) {
    // A copy never finished is worth nothing; what was begun of it goes, as far as it will.
    try {
      // The folder must be empty before it can go. A failure here is swallowed so that the error
      // which stopped the copy is the one reported.
      for (const std::string& name : files.ListFolder(copy)) files.Remove(copy / store::PathFromUtf8(name));
      files.RemoveFolder(copy);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(copy) + ": " + e.what());
  }
}

void RunCopy::Finish(const std::vector<RunFile>& runFiles, bool completed) {
  // Starts the list afresh, so calling Finish again does not add to earlier digests.
  manifest_.left.clear();
  for (const RunFile& f : runFiles) {
    std::string digest = "-";  // gone: an index file the run moved aside
    try {
      digest = Digest(*files_, f, betweenPieces_).sha256;
    } catch (const store::StoreError& e) {
      // Only a file that is not held may be missing, and it keeps the "-". Other errors leave
      // before WriteManifest, so the manifest Make wrote stays in place.
      if (f.held != nullptr || e.kind() != store::StoreError::Kind::kNotFound) throw;
    }
    manifest_.left.emplace_back(Name(f.path), digest);
  }
  manifest_.completed = completed;
  WriteManifest(*files_, folder_, manifest_);
}

}  // namespace shell
