#include "shell/run/restore.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "shell/run/copies.h"
#include "shell/run/printable.h"
#include "shell/run/run_copy.h"
#include "shell/size_text.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

bool Exists(store::FileSystem& files, const std::filesystem::path& path) {
  const std::vector<std::string> names = files.ListFolder(path.parent_path());
  return std::find(names.begin(), names.end(), store::Utf8(path.filename())) != names.end();
}

}  // namespace

bool IsCopyFolder(store::FileSystem& files, const std::filesystem::path& folder) {
  try {
    return Exists(files, folder / store::PathFromUtf8(store::kManifestName));
  } catch (const store::StoreError&) {
    return false;
  }
}

std::vector<std::string> ListCopies(store::FileSystem& files, const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  for (const CopyFound& copy : CopiesIn(files, folder)) {
    lines.push_back(Printable(store::Utf8(copy.folder)) + "  (" + Printable(copy.program) + ", made " + copy.made +
                    ", " + SizeText(copy.bytes) + ", " + Printable(CopyStateText(copy)) + ")");
  }
  return lines;
}

std::filesystem::path FolderNamed(std::filesystem::path given) {
  while (given.has_relative_path() && (!given.has_filename() || given.filename() == ".")) given = given.parent_path();
  return given;
}

RestoreResult RestoreCopy(store::FileSystem& files, const std::filesystem::path& givenFolder, bool force) {
  RestoreResult result;
  // "copy/." or "copy/" name the copy too; its 6.xx folder is the one above it, never the copy itself,
  // which would be read and written back into at once.
  const std::filesystem::path copyFolder = FolderNamed(givenFolder);
  auto refuse = [&](std::string why) {
    result.lines.push_back(std::move(why));
    result.lines.push_back("Nothing was restored.");
    return result;
  };
  const std::filesystem::path folder = copyFolder.parent_path();
  const std::string where = Printable(store::Utf8(copyFolder));

  Manifest manifest;
  try {
    manifest = ReadManifest(files, copyFolder);
  } catch (const store::StoreError& e) {
    return refuse("The copy " + where + " cannot be restored: it has no manifest, so it was never finished (" +
                  Printable(e.what()) + ").");
  } catch (const std::exception& e) {
    return refuse("The copy " + where + " cannot be restored: " + Printable(e.what()) + ".");
  }
  if (!manifest.copied) return refuse("The copy " + where + " cannot be restored: it was never finished.");
  const DigestKind kind = manifest.Sha256Digests() ? DigestKind::kSha256 : DigestKind::kBlock;

  // The copy itself, file by file, as the manifest lists it.
  for (const ManifestEntry& entry : manifest.files) {
    const RunFile copied{copyFolder / store::PathFromUtf8(entry.name), nullptr, true};
    std::optional<ManifestEntry> now;
    try {
      now = Digest(files, copied, kind);
    } catch (const std::exception& e) {
      return refuse("The copy " + where + " cannot be restored: " + Printable(entry.name) + " cannot be read (" +
                    Printable(e.what()) + ").");
    }
    if (now->size != entry.size || now->digest != entry.digest) {
      return refuse("The copy " + where + " cannot be restored: " + Printable(entry.name) +
                    " in it is not what was copied (it was changed after the run).");
    }
  }

  // Every table of the 6.xx folder the copy covers, held for the whole restore: nobody may use one meanwhile.
  std::map<std::string, std::unique_ptr<store::File>> held;
  std::vector<std::string> changedSince;
  std::vector<std::string> beingWritten;  // the run stopped while writing these: they are its own
  const std::map<std::string, std::optional<std::string>> left = manifest.LeftAtEnd();
  // A file that holds what the copy holds already (put back by an earlier restore) loses nothing.
  std::map<std::string, std::string> copied;
  std::vector<std::string> names;
  for (const ManifestEntry& e : manifest.files) {
    names.push_back(e.name);
    copied[e.name] = e.digest;
  }
  for (const std::string& name : manifest.created) {
    names.push_back(name);
    copied[name] = "-";
  }
  // Lies in the copy's folder from a restore's first write to its end: a restore that was cut short left the
  // files it had begun on neither as the run left them nor as the copy holds them, and the next restore of
  // the copy finishes that work rather than taking it for work done in 6.xx since.
  const std::filesystem::path begun = copyFolder / store::PathFromUtf8(store::kRestoreBegunName);
  bool unfinished = false;
  try {
    unfinished = Exists(files, begun);
  } catch (const store::StoreError& e) {
    return refuse("The copy " + where + " cannot be restored: " + Printable(e.what()) + ".");
  }
  std::size_t present = 0;  // of the files copied, those the folder holds
  for (const std::string& name : names) {
    const std::filesystem::path path = folder / store::PathFromUtf8(name);
    std::string digest = "-";
    try {
      if (Exists(files, path)) {
        held[name] = files.Open(path, store::OpenMode::kExclusive);
        digest = Digest(files, {path, held[name].get(), true}, kind).digest;
      }
    } catch (const store::StoreError& e) {
      return refuse("Cannot restore while " + Printable(name) + " is in use or cannot be written: " + Printable(e.what()) +
                    ". Close the 6.xx programs and try again.");
    }
    const auto it = left.find(name);
    if (it != left.end() && !it->second) {
      if (copied[name] != digest) beingWritten.push_back(name);
    } else if ((it == left.end() || *it->second != digest) && copied[name] != digest) {
      changedSince.push_back(name);
    }
    if (digest != "-" && copied[name] != "-") ++present;
  }
  // The run never removes a file it copied; a folder holding none of them is not the one the copy was made
  // in (the copy was moved), and even --force must not fill it with 6.xx tables.
  if (present == 0 && !manifest.files.empty()) {
    return refuse("The copy " + where + " is not inside the 6.xx folder it was made in: " + Printable(store::Utf8(folder)) +
                  " holds none of the files it copied. Move it back into its 6.xx folder.");
  }
  if (unfinished) {
    result.lines.push_back("An earlier restore of this copy did not finish; this one finishes it.");
  } else if (!changedSince.empty() && !force) {
    std::string list;
    for (const std::string& name : changedSince) list += (list.empty() ? "" : ", ") + Printable(name);
    // A version-1 copy recorded the files only at the run's end.
    result.lines.push_back(manifest.left.empty() && manifest.Sha256Digests()
                               ? "The run that made this copy did not record how it left the files (it was stopped, "
                                 "or its last write to the copy failed)."
                               : "These 6.xx files changed after the run that made the copy: " + list + ".");
    result.lines.push_back("Restoring would put back what the copy holds of them and discard what they hold now, work "
                           "done in 6.xx since the run. Give --force to restore the copy all the same.");
    result.lines.push_back("Nothing was restored.");
    return result;
  }
  for (const std::string& name : beingWritten) {
    result.lines.push_back("The run stopped while writing " + Printable(name) + "; it is taken as the run's and restored.");
  }

  try {
    if (!unfinished) {
      files.Create(begun)->Sync();
      files.SyncFolder(copyFolder);
    }
  } catch (const store::StoreError& e) {
    try {
      files.Remove(begun);  // nothing was restored, so the next restore must not take the files for its own work
    } catch (const store::StoreError&) {
    }
    return refuse("The copy " + where + " cannot be restored: " + Printable(e.what()) + ".");
  }
  bool changing = false;  // from the first file truncated or created on
  try {
    for (const ManifestEntry& entry : manifest.files) {
      const std::filesystem::path path = folder / store::PathFromUtf8(entry.name);
      auto it = held.find(entry.name);
      const auto in = files.Open(copyFolder / store::PathFromUtf8(entry.name), store::OpenMode::kShared);
      std::unique_ptr<store::File> created;
      store::File* out = nullptr;
      changing = true;
      if (it != held.end()) {
        out = it->second.get();
      } else {
        created = files.Create(path);
        out = created.get();
      }
      out->Truncate(0);
      ReadWhole(*in, [&](std::span<const std::byte> piece, std::uint64_t at) { out->WriteAt(at, piece); });
      out->Sync();
      result.lines.push_back("restored " + Printable(entry.name) + " (" + std::to_string(entry.size) + " bytes)");
    }
  } catch (const std::exception&) {
    if (!changing && !unfinished) {
      try {
        files.Remove(begun);  // nothing was changed: the next restore checks the files as a first one does
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  for (const std::string& name : manifest.created) {
    held.erase(name);  // closed before it goes
    const std::filesystem::path path = folder / store::PathFromUtf8(name);
    if (Exists(files, path)) {
      files.Remove(path);
      result.lines.push_back("removed " + Printable(name) + ", which the run had created");
    }
  }
  files.SyncFolder(folder);
  files.Remove(begun);
  files.SyncFolder(copyFolder);
  result.restored = true;
  result.lines.push_back("The 6.xx folder " + Printable(store::Utf8(folder)) + " holds again what it held before the run of " +
                         manifest.program + " made on " + manifest.made + ". The copy is kept.");
  return result;
}

}  // namespace shell
