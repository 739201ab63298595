/*
 * Copies the 6.xx files into a new folder inside their own before a run changes them, then keeps
 * the copy's manifest in step with the run. RunCopy::Make copies and digests each file in one pass
 * and writes the manifest last, so a copy cut short has none. Record, Finish and CloseFailed then
 * append to the manifest's list of what the run left and write the manifest again. The restore
 * reads and digests files through the same ReadWhole, FileDigest and Digest, so its digests can be
 * compared with those stored here.
 */
#include "shell/backup/run_copy.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "shell/backup/copy_note.h"
#include "shell/size_text.h"
#include "shell/tables/printable.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"
#include "store/whole_file.h"

namespace shell {
namespace {

// The most bytes read at once: 1 << 20 is 1,048,576, which bounds the buffer however large the
// file is.
constexpr std::size_t kChunk = 1 << 20;
// Also the number CopyRoomNeeded puts into the longest folder name it reckons with, so both uses
// must keep the same limit.
constexpr int kCopyNamesTried = 1000;

std::string Name(const std::filesystem::path& path) { return store::Utf8(path.filename()); }

// The 6.xx folder as the manifest records it: absolute, as a restore will find it.
std::string FolderText(const std::filesystem::path& folder) { return store::Utf8(store::AbsolutePath(folder)); }

// Whether the manifest can hold `text` on a line of its own.
bool FitsALine(std::string_view text) {
  // Taken as unsigned char because a UTF-8 byte from 0x80 up could be negative as a plain char and
  // pass for a control character.
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

// The size is taken once, so bytes added meanwhile are not read. The sink gets the pieces in order
// and without gaps: 2.5 MiB arrive as pieces at 0, 1 MiB and 2 MiB, the last of 512 KiB. An empty
// file gives no piece and returns 0. The buffer is used again for the next piece, so the sink must
// not keep the span.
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

// A held file is read through its own handle and stays open; any other is opened only for the
// length of the call, so `body` must not keep the reference.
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
  // Room for the longer of the two formats in use, 19 characters and the terminator. strftime
  // leaves the text unspecified when it does not fit, so a longer format needs a larger array.
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// A file that cannot be opened or sized counts as nothing. The sum may thus be too low, which is
// why the progress calls pass the larger of `done` and `total`.
std::uint64_t BytesOf(store::FileSystem& files, const std::vector<RunFile>& runFiles) {
  std::uint64_t total = 0;
  for (const RunFile& f : runFiles) {
    try {
      total += WithFile(files, f, [](store::File& file) { return file.Size(); });
    } catch (const store::StoreError&) {
    }
  }
  return total;
}

// The copy holds plain files and no subfolders, so one pass over its names empties it before the
// folder itself goes. The first failure is thrown and leaves the rest standing.
void RemoveCopy(store::FileSystem& files, const std::filesystem::path& copy) {
  for (const std::string& name : files.ListFolder(copy)) files.Remove(copy / store::PathFromUtf8(name));
  files.RemoveFolder(copy);
  files.SyncFolder(copy.parent_path());
}

}  // namespace

// SHA-256 takes no position, so the pieces must come in order from the start of the file, as
// ReadWhole gives them.
void FileDigest::Add(std::uint64_t at, std::span<const std::byte> piece) {
  if (kind_ == DigestKind::kSha256) {
    sha256_.Update(piece);
  } else {
    blocks_.Wrote(at, piece);
  }
}

std::string FileDigest::Hex() { return kind_ == DigestKind::kSha256 ? sha256_.FinishHex() : blocks_.Hex(); }

// `exists` is not looked at: a file that is not there raises the error of opening it, which
// DigestNow relies on. The size is the count of bytes read, so it belongs to the same content as
// the digest.
ManifestEntry Digest(store::FileSystem& files, const RunFile& file, DigestKind kind,
                     const std::function<void(std::uint64_t)>& betweenPieces) {
  return WithFile(files, file, [&](store::File& from) {
    ManifestEntry e{Name(file.path), 0, {}};
    FileDigest hash(kind);
    e.size = ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t at) {
      hash.Add(at, piece);
      if (betweenPieces) betweenPieces(piece.size());
    });
    e.digest = hash.Hex();
    return e;
  });
}

// Gives the bytes the copy takes on the disk, the size of its largest single file and the number
// of entries it creates. `unit` must not be zero, since sizes are divided by it.
CopyRoom CopyRoomNeeded(const plans::Plan& plan, store::FileSystem& files, const std::vector<RunFile>& runFiles,
                        const std::filesystem::path& folder, const std::filesystem::path& oldFolder, std::uint64_t unit) {
  // Rounds up to whole allocation units: with a unit of 4096, 5000 bytes take 8192, 4096 take 4096
  // and 0 take none.
  auto units = [unit](std::uint64_t bytes) { return (bytes + unit - 1) / unit * unit; };
  std::uint64_t copy = unit;  // the copy's folder
  std::vector<std::string> names;
  std::uint64_t largest = 0;
  std::uint64_t entries = 1 + 2 + 1;  // the folder, the manifest and the file that replaces it, the note
  for (const RunFile& f : runFiles) {
    // Named even when it does not exist yet, because Make lists such a file in the manifest as
    // created.
    names.push_back(Name(f.path));
    if (!f.exists) continue;
    const std::uint64_t size = WithFile(files, f, [](store::File& file) { return file.Size(); });
    copy += units(size);
    largest = std::max(largest, size);
    ++entries;
  }
  // The manifest twice, while the run's end replaces the copy's.
  std::size_t stepsPerFile = 0;  // the most steps that write one destination
  for (const plans::Step& step : plan.steps) {
    // Steps that write A, B and A again give 2. Each step may add lines for its file to the
    // manifest, so this bounds how far the manifest grows.
    stepsPerFile = std::max<std::size_t>(stepsPerFile, std::count_if(plan.steps.begin(), plan.steps.end(), [&](const plans::Step& s) {
                                            return s.destination == step.destination;
                                          }));
  }
  const std::uint64_t manifest = ManifestBytesAtMost(plan.program, FolderText(folder), names, std::max<std::size_t>(stepsPerFile, 1));
  // The note as long as it can be: the last folder name the copy may take, a time of fixed length.
  const std::uint64_t note =
      CopyNoteText({plan.program, "0000-00-00 00:00:00", store::AbsolutePath(oldFolder), store::AbsolutePath(folder),
                    store::AbsolutePath(folder) / store::PathFromUtf8(store::CopyFolderName(plan.program, "00000000-000000", kCopyNamesTried))})
          .size();
  return {copy + 2 * units(manifest) + units(note), std::max({largest, manifest, note}), entries};
}

bool IsRunCopy(store::FileSystem& files, const std::filesystem::path& folder) {
  try {
    const auto manifest = files.Open(folder / store::PathFromUtf8(store::kManifestName), store::OpenMode::kShared);
    // No more than the file holds is read; a manifest shorter than the expected start is judged by
    // what there is.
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

namespace {

// A copy that failed for want of room (the disk filled, or something else took the space meanwhile) says how
// much it needs beside what is free now that its beginnings are gone.
std::string RoomWords(store::FileSystem& files, const std::filesystem::path& folder, std::uint64_t needed) {
  // Runs while another failure is being reported, so an error here is dropped rather than put in
  // its place.
  try {
    if (const auto free = files.FreeSpace(folder); free && needed > *free) {
      return "; the copy needs " + ByteCount(needed) + ", and " + ByteCount(*free) + " are free";
    }
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

// Returns a finished copy or throws std::runtime_error, after trying to remove whatever it had
// begun.
RunCopy RunCopy::Make(store::FileSystem& files, const std::filesystem::path& folder,
                      const std::filesystem::path& oldFolder, std::string_view program,
                      const std::vector<RunFile>& runFiles, std::time_t now, const CopyProgress& progress,
                      WrittenDigest written) {
  const std::string stamp = Stamp(now, "%Y%m%d-%H%M%S");
  std::filesystem::path copy;
  for (int n = 1;; ++n) {
    copy = folder / store::PathFromUtf8(store::CopyFolderName(program, stamp, n));
    try {
      // False means the name is taken, and the next number is tried with the same time stamp.
      if (files.CreateFolder(copy)) break;
    } catch (const std::exception& e) {
      // Nothing was made, so there is nothing to take away (and what stands under that name is not ours).
      throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(folder) + ": " +
                               e.what());
    }
    // Checked after the attempt, so the last number is tried too before giving up.
    if (n == kCopyNamesTried) throw std::runtime_error("cannot find a free name for the copy in " + store::Utf8(folder));
  }
  std::uint64_t total = 0;
  try {
    Manifest manifest;
    manifest.program = std::string(program);
    manifest.made = Stamp(now, "%Y-%m-%d %H:%M:%S");
    // A path that would break the manifest's lines is left out. A restore then cannot match the
    // path and asks for --force even when the identity agrees.
    if (const std::string text = FolderText(folder); FitsALine(text)) manifest.folder = text;
    if (const auto id = files.IdentityOf(folder); id && id->size() <= kFolderIdAtMost && FitsALine(*id)) {
      manifest.folderId = *id;
    }
    total = BytesOf(files, runFiles);
    std::uint64_t done = 0;
    if (progress) progress(done, total);
    for (const RunFile& f : runFiles) {
      if (!f.exists) {
        // Nothing to copy, but the name is kept so that a restore can remove the file the run
        // makes.
        manifest.created.push_back(Name(f.path));
        continue;
      }
      const auto out = files.Create(copy / f.path.filename());
      FileDigest hash(DigestKind::kBlock);
      ManifestEntry e{Name(f.path), 0, {}};
      e.size = WithFile(files, f, [&](store::File& from) {
        return ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t at) {
          // The digest comes from the very bytes written, so the source need not be read twice or
          // stay unchanged between two readings.
          hash.Add(at, piece);
          out->WriteAt(at, piece);
          done += piece.size();
          if (progress) progress(done, std::max(done, total));
        });
      });
      out->Sync();
      out->Close();  // a file system may report a failed write only here
      e.digest = hash.Hex();
      manifest.files.push_back(std::move(e));
    }
    const std::filesystem::path whole = store::AbsolutePath(folder);
    const std::filesystem::path note = copy / store::PathFromUtf8(store::kCopyNoteName);
    if (!store::WriteWholeFile(files, note, CopyNoteText({program, manifest.made, store::AbsolutePath(oldFolder), whole,
                                                           whole / copy.filename()}))) {
      throw store::StoreError(store::StoreError::Kind::kIO, "cannot create " + store::Utf8(note));
    }
    // Set only once each file and the note are written, because a restore refuses a copy without
    // it. The folder is flushed before the manifest is written, so that the manifest does not
    // vouch for files whose names could still be lost.
    manifest.copied = true;
    files.SyncFolder(copy);
    WriteManifest(files, copy, manifest);
    files.SyncFolder(folder);
    return RunCopy(files, copy, std::move(manifest), std::move(written));
  } catch (const std::exception& e) {
    // A copy never finished is worth nothing; what was begun of it goes, as far as it will.
    try {
      // A failure to clean up is swallowed, so that the user is told of the one that stopped the
      // copy.
      RemoveCopy(files, copy);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(copy) + ": " + e.what() +
                             RoomWords(files, folder, total));
  }
}

// Record, Finish and CloseFailed must not follow, since they write the manifest into the folder
// removed here.
void RunCopy::Discard() { RemoveCopy(*files_, folder_); }

std::string RunCopy::DigestNow(const RunFile& f, const std::function<void(std::uint64_t)>& betweenPieces) {
  // A digest kept while the file was written spares reading it all again; when there is none for
  // this file, it is read in full below.
  if (f.held != nullptr && written_) {
    if (auto digest = written_(*f.held)) return *digest;
  }
  try {
    return Digest(*files_, f, DigestKind::kBlock, betweenPieces).digest;
  } catch (const store::StoreError& e) {
    // Only a file opened by its path may be found gone; for a held one the same error is a real
    // failure and goes on to the caller.
    if (f.held != nullptr || e.kind() != store::StoreError::Kind::kNotFound) throw;
    return std::string(kAbsentDigest);  // gone: an index file the run moved aside
  }
}

// Appends and never replaces: the last line for a name counts, so a digest added here takes over
// from an earlier writing mark. The caller writes the manifest afterwards.
void RunCopy::AddLeft(const RunFile& f, const std::function<void(std::uint64_t)>& betweenPieces) {
  manifest_.left.emplace_back(Name(f.path), DigestNow(f, betweenPieces));
}

// Must be called before the run changes the files in `next`. With A left and B next, the manifest
// gains A's digest and a writing mark for B; if the run stops there, a restore checks A against
// its digest and takes B as the run's own. The marks go last, so a file in both lists ends as
// being written.
void RunCopy::Record(std::span<const RunFile> left, std::span<const RunFile> next) {
  for (const RunFile& f : left) AddLeft(f);
  for (const RunFile& f : next) manifest_.left.emplace_back(Name(f.path), std::string(Manifest::kWriting));
  WriteManifest(*files_, folder_, manifest_);
}

void RunCopy::Finish(const std::vector<RunFile>& runFiles, bool completed, const CopyProgress& progress) {
  // A file still marked as being written is taken as the run left it; one never reached is as copied.
  const auto at = manifest_.LeftAtEnd();
  std::vector<RunFile> still;
  for (const RunFile& f : runFiles) {
    const auto it = at.find(Name(f.path));
    // An entry without a digest is one whose last line is the writing mark; files that already
    // have a digest are not read again.
    if (it != at.end() && !it->second) still.push_back(f);
  }
  const std::uint64_t total = BytesOf(*files_, still);
  std::uint64_t done = 0;
  if (progress) progress(done, total);
  for (const RunFile& f : still) {
    AddLeft(f, [&](std::uint64_t piece) {
      done += piece;
      if (progress) progress(done, std::max(done, total));
    });
  }
  // The digests are recorded for a run that did not complete too, so that a restore can still tell
  // the run's changes from later work.
  manifest_.completed = completed;
  WriteManifest(*files_, folder_, manifest_);
}

// Digests anew each file the run reached, even one already recorded, because what was noted before
// the failed close may not be what the disk holds.
void RunCopy::CloseFailed(const std::vector<RunFile>& runFiles) {
  const auto at = manifest_.LeftAtEnd();
  for (RunFile f : runFiles) {
    if (!at.contains(Name(f.path))) continue;  // never reached: as copied
    // Without the handle, DigestNow skips the digest kept while writing and reads the file back by
    // its path. `f` is a copy, so the caller's list keeps its handles.
    f.held = nullptr;
    AddLeft(f);
  }
  manifest_.closeFailed = true;
  WriteManifest(*files_, folder_, manifest_);
}

}  // namespace shell
