#include "shell/backup/restore.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "digest/block_digest.h"
#include "digest/sha256.h"
#include "shell/backup/copies.h"
#include "shell/tables/printable.h"
#include "shell/backup/run_copy.h"
#include "shell/size_text.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

constexpr std::string_view kAbsent = "-";
// A digest is a version-1 manifest's SHA-256 or a later one's block digest.
bool IsDigest(std::string_view text) {
  return (text.size() == 64 || text.size() == digest::BlockDigest::kHexSize) &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool Exists(store::FileSystem& files, const std::filesystem::path& path) {
  const std::vector<std::string> names = files.ListFolder(path.parent_path());
  return std::find(names.begin(), names.end(), store::Utf8(path.filename())) != names.end();
}

// The record of a restore in progress (store::kRestoreBegunName, in the copy's folder): one line per file
// the restore began to change, appended and flushed before the change, "<digest> <name>", the digest of
// what the file held then ("-" when it was absent). It is removed when the restore ends.
struct BegunRecord {
  std::map<std::string, std::string> digests;  // empty: the record is empty or unreadable, and excuses nothing
};

std::string BegunLine(std::string_view digest, std::string_view name) {
  return std::string(digest) + " " + std::string(name) + "\n";
}

// nullopt when no restore of the copy was left unfinished. A line that is not one the restore writes, or
// names a file the copy does not cover, makes the whole record unreadable.
std::optional<BegunRecord> ReadBegun(store::FileSystem& files, const std::filesystem::path& record,
                                     const std::vector<std::string>& names) {
  if (!Exists(files, record)) return std::nullopt;
  BegunRecord read;
  try {
    const auto file = files.Open(record, store::OpenMode::kShared);
    std::string text(static_cast<std::size_t>(file->Size()), '\0');
    file->ReadAt(0, std::as_writable_bytes(std::span(text.data(), text.size())));
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) return BegunRecord{};  // a line never finished
      const std::string_view line = std::string_view(text).substr(at, end - at);
      at = end + 1;
      const std::size_t blank = line.find(' ');
      if (blank == std::string_view::npos) return BegunRecord{};
      const std::string_view digest = line.substr(0, blank);
      const std::string name(line.substr(blank + 1));
      const bool isDigest = digest == kAbsent || IsDigest(digest);
      if (!isDigest || std::find(names.begin(), names.end(), name) == names.end()) return BegunRecord{};
      read.digests.emplace(name, std::string(digest));  // the first: what the file held before any restore
    }
  } catch (const store::StoreError&) {
    return BegunRecord{};
  }
  return read;
}

void AppendBegun(store::FileSystem& files, const std::filesystem::path& record, std::string_view digest,
                 std::string_view name) {
  const auto file = files.Open(record, store::OpenMode::kExclusive);
  const std::string line = BegunLine(digest, name);
  file->WriteAt(file->Size(), std::as_bytes(std::span(line.data(), line.size())));
  file->Sync();
  file->Close();
}

// Whether two absolute paths name one folder by their text: on Windows in the long form the system calls
// take ("\\?\C:\..." as the user may type it, or "C:\..." as the run recorded it), without regard to case.
bool SamePathText(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
  const std::wstring x = store::SystemPath(a).native(), y = store::SystemPath(b).native();
  const auto strip = [](std::wstring_view text) {
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) text.remove_suffix(1);
    return text;
  };
  const std::wstring_view u = strip(x), v = strip(y);
  return u.size() == v.size() &&
         std::equal(u.begin(), u.end(), v.begin(), [](wchar_t c, wchar_t d) { return std::towlower(c) == std::towlower(d); });
#else
  return a.lexically_normal() == b.lexically_normal();
#endif
}

// Why the copy may not go back into the folder it lies in: made of another 6.xx folder (both its path and
// its identity differ: refused even with --force), or of one that only one of the two shows to be the same
// (a drive mapped another way, a file system without stable identities: refused without --force).
std::optional<std::string> WrongFolder(store::FileSystem& files, const Manifest& manifest,
                                       const std::filesystem::path& copyFolder, bool force) {
  if (!manifest.folder && !manifest.folderId) return std::nullopt;  // version 1: the folder is unknown
  const std::filesystem::path folder = store::AbsolutePath(copyFolder.parent_path());
  const std::string here = store::Utf8(folder);
  const bool samePath = manifest.folder && SamePathText(store::PathFromUtf8(*manifest.folder), folder);
  const std::optional<std::string> id = files.IdentityOf(folder);
  const bool sameId = manifest.folderId && id && *id == *manifest.folderId;
  if (samePath && sameId) return std::nullopt;
  const std::string copy = Printable(store::Utf8(copyFolder));
  const std::string madeOf = manifest.folder ? Printable(*manifest.folder) : std::string("a folder it does not name");
  if (!samePath && !sameId) {
    return "The copy " + copy + " was made of the 6.xx folder " + madeOf + ", not of " + Printable(here) +
           ", where it lies now: no restore, even with --force, puts it into another folder. Move it back into its "
           "6.xx folder.";
  }
  if (force) return std::nullopt;
  const std::string ids = " (identity " + Printable(manifest.folderId.value_or("unknown")) + " then, " +
                          Printable(id.value_or("unknown")) + " now)";
  if (samePath) {
    return "The copy " + copy + " was made of the 6.xx folder " + madeOf + ", and " + Printable(here) +
           " has its path but may be another folder" + ids +
           ": a drive mapped another way, or a file system without stable identities. Give --force if " +
           Printable(here) + " is the folder the copy was made of.";
  }
  return "The copy " + copy + " was made of the 6.xx folder " + madeOf + ", and lies in " + Printable(here) +
         ", the same folder" + ids + " by another path. Give --force to restore it there.";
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
    lines.push_back(Printable(store::Utf8(copy.folder)) + "  (" + Printable(copy.program) + ", made " + Printable(copy.made) +
                    ", " + SizeText(copy.bytes) + ", " + Printable(CopyRemarkText(copy)) + ")");
    if (const std::string command = RestoreCommand(copy); !command.empty()) lines.push_back("  " + command);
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
  if (auto wrongFolder = WrongFolder(files, manifest, copyFolder, force)) return refuse(std::move(*wrongFolder));
  const DigestKind digestKind = manifest.Sha256Digests() ? DigestKind::kSha256 : DigestKind::kBlock;

  // The copy itself, file by file, as the manifest lists it.
  for (const ManifestEntry& entry : manifest.files) {
    const RunFile copied{copyFolder / store::PathFromUtf8(entry.name), nullptr, true};
    std::optional<ManifestEntry> now;
    try {
      now = Digest(files, copied, digestKind);
    } catch (const std::exception& e) {
      return refuse("The copy " + where + " cannot be restored: " + Printable(entry.name) + " cannot be read (" +
                    Printable(e.what()) + ").");
    }
    if (now->size != entry.size || now->digest != entry.digest) {
      return refuse("The copy " + where + " cannot be restored: " + Printable(entry.name) +
                    " in it is not what was copied (it was changed after the run).");
    }
  }

  // What each file of the 6.xx folder may hold and lose nothing: what the run left there, what the copy
  // holds (put back by an earlier restore), or what it held when a restore that did not finish began it.
  // A file whose last line in the record is "writing" is one the run was changing when it stopped: it is
  // the run's, whatever it holds.
  std::map<std::string, std::string> left;
  std::set<std::string> inRunsHands;
  for (const auto& [name, digest] : manifest.LeftAtEnd()) {
    if (digest) {
      left[name] = *digest;
    } else {
      inRunsHands.insert(name);
    }
  }
  std::map<std::string, std::string> copied;
  std::vector<std::string> names;
  for (const ManifestEntry& e : manifest.files) {
    names.push_back(e.name);
    copied[e.name] = e.digest;
  }
  for (const std::string& name : manifest.created) {
    names.push_back(name);
    copied[name] = kAbsent;
  }
  const std::filesystem::path begun = copyFolder / store::PathFromUtf8(store::kRestoreBegunName);
  std::optional<BegunRecord> earlier;
  try {
    earlier = ReadBegun(files, begun, names);
  } catch (const store::StoreError& e) {
    return refuse("The copy " + where + " cannot be restored: " + Printable(e.what()) + ".");
  }

  // Every file of the 6.xx folder the copy covers, held for the whole restore: nobody may use one meanwhile.
  // Only the folder's own files are held, never what a link leads to.
  std::map<std::string, std::unique_ptr<store::File>> held;
  std::map<std::string, std::string> before;  // what each held when this restore began
  std::vector<std::string> changedSince;
  std::vector<std::string> beingWritten;  // the run stopped while writing these: they are its own
  std::set<std::string> keptStale;  // a created file holding neither what the run left nor its index's copy
  std::size_t present = 0;  // of the files copied, those the folder holds
  for (const std::string& name : names) {
    const std::filesystem::path path = folder / store::PathFromUtf8(name);
    std::string digest(kAbsent);
    try {
      const store::FileSystem::EntryKind kind = files.KindOf(path);
      if (kind == store::FileSystem::EntryKind::kLink) {
        return refuse(Printable(name) + " in the 6.xx folder " + Printable(store::Utf8(folder)) +
                      " is a symbolic link, junction or other reparse point, not the file the copy was made of; a "
                      "restore writes nothing through a link, even with --force. Put the file itself in its place.");
      }
      if (kind != store::FileSystem::EntryKind::kMissing) {
        held[name] = files.OpenUnlinked(path, store::OpenMode::kExclusive);
        digest = Digest(files, {path, held[name].get(), true}, digestKind).digest;
      }
    } catch (const store::StoreError& e) {
      return refuse("Cannot restore while " + Printable(name) + " is in use or cannot be written: " + Printable(e.what()) +
                    ". Close the 6.xx programs and try again.");
    }
    before[name] = digest;
    const auto was = [&](const std::map<std::string, std::string>& map) {
      const auto it = map.find(name);
      return it != map.end() && it->second == digest;
    };
    const bool safe = was(left) || was(copied) || (earlier && was(earlier->digests));
    if (inRunsHands.contains(name)) {
      if (!was(copied)) beingWritten.push_back(name);
    } else if (copied[name] == kAbsent && digest != kAbsent) {
      // A stale index the run made: removed only when it holds what the run left there or what the copy
      // holds of the index it came from; anything else is kept.
      const auto index = store::ReadName(name);
      const auto indexCopied = index ? copied.find(index->of) : copied.end();
      if (!was(left) && !(indexCopied != copied.end() && indexCopied->second == digest)) {
        keptStale.insert(name);
        changedSince.push_back(name);
      }
    } else if (!safe) {
      changedSince.push_back(name);
    }
    if (digest != kAbsent && copied[name] != kAbsent) ++present;
  }
  // A version-1 manifest does not say which folder the copy was made of. The run never removes a file it
  // copied; a folder holding none of them is not the one the copy was made in (the copy was moved), and
  // even --force must not fill it with 6.xx tables.
  if (!manifest.folder && !manifest.folderId && present == 0 && !manifest.files.empty()) {
    return refuse("The copy " + where + " is not inside the 6.xx folder it was made in: " + Printable(store::Utf8(folder)) +
                  " holds none of the files it copied. Move it back into its 6.xx folder.");
  }
  if (earlier) {
    result.lines.push_back(
        earlier->digests.empty()
            ? "An earlier restore of this copy did not finish, and its record names no file it began."
            : "An earlier restore of this copy did not finish; this one finishes the files it had begun.");
  }
  if (!changedSince.empty() && !force) {
    std::string list;
    for (const std::string& name : changedSince) list += (list.empty() ? "" : ", ") + Printable(name);
    if (manifest.left.empty()) {
      result.lines.push_back("The run that made this copy did not record how it left the files (it was stopped, "
                             "or its last write to the copy failed), and these 6.xx files differ from the copy: " +
                             list + ".");
    } else {
      result.lines.push_back("These 6.xx files changed after the run that made the copy: " + list + ".");
    }
    result.lines.push_back("Restoring would put back what the copy holds of them and discard what they hold now, work "
                           "done in 6.xx since the run. Give --force to restore the copy all the same.");
    result.lines.push_back("Nothing was restored.");
    return result;
  }
  for (const std::string& name : beingWritten) {
    result.lines.push_back("The run stopped while writing " + Printable(name) + "; it is taken as the run's and restored.");
  }

  // Every file is written whole beside itself before the first one takes its place, so the room for all of
  // them is needed at once, and the record of the restore beside the copy.
  const std::uint64_t unit = std::max<std::uint64_t>(files.AllocationUnit(folder), 1);
  std::uint64_t needed = unit;
  for (const ManifestEntry& e : manifest.files) needed += (e.size + unit - 1) / unit * unit;
  if (const auto available = files.FreeSpace(folder); available && needed > *available) {
    return refuse("There is not enough free space in " + Printable(store::Utf8(folder)) + " to restore the copy " +
                  where + ": it needs " + ByteCount(needed) + ", and " + ByteCount(*available) + " are free.");
  }

  // The files as the copy holds them, each in a new file beside its own; nothing of the folder has changed
  // until the last of them is flushed and closed.
  std::vector<std::filesystem::path> fresh;
  auto dropFresh = [&](std::size_t from) {
    for (std::size_t i = from; i < fresh.size(); ++i) {
      try {
        files.Remove(fresh[i]);
      } catch (const std::exception&) {
        // Only a leftover beside the file; the failure that matters is the one raised.
      }
    }
  };
  try {
    for (const ManifestEntry& entry : manifest.files) {
      const std::filesystem::path path = folder / store::PathFromUtf8(entry.name);
      std::optional<store::FileSystem::NewFile> made = files.CreateBeside(path);
      if (!made) {
        throw store::StoreError(store::StoreError::Kind::kIO,
                                "cannot write " + store::Utf8(path) + " back: no new file with its owner may be created beside it");
      }
      fresh.push_back(made->path);
      const auto in = files.Open(copyFolder / store::PathFromUtf8(entry.name), store::OpenMode::kShared);
      digest::Sha256 sha256;
      digest::BlockDigest blocks;
      ReadWhole(*in, [&](std::span<const std::byte> piece, std::uint64_t at) {
        if (digestKind == DigestKind::kSha256) {
          sha256.Update(piece);
        } else {
          blocks.Wrote(at, piece);
        }
        made->file->WriteAt(at, piece);
      });
      made->file->Sync();
      made->file->Close();
      if ((digestKind == DigestKind::kSha256 ? sha256.FinishHex() : blocks.Hex()) != entry.digest) {
        throw store::StoreError(store::StoreError::Kind::kDamaged,
                                store::Utf8(entry.name) + " in the copy changed while it was read");
      }
    }
    if (!earlier) {
      files.Create(begun)->Close();
      files.SyncFolder(copyFolder);
    }
  } catch (const std::exception&) {
    dropFresh(0);
    throw;
  }

  // Each file takes its place in one step, named in the record first: a restore cut short leaves every
  // file as it was before or as the copy holds it, and the next restore knows which it had begun.
  std::size_t done = 0;
  try {
    for (const ManifestEntry& entry : manifest.files) {
      const std::filesystem::path path = folder / store::PathFromUtf8(entry.name);
      AppendBegun(files, begun, before[entry.name], entry.name);
      files.ReplaceHeld(fresh[done], path, std::move(held[entry.name]));
      held.erase(entry.name);
      ++done;
      result.lines.push_back("restored " + Printable(entry.name) + " (" + std::to_string(entry.size) + " bytes)");
    }
  } catch (const std::exception&) {
    dropFresh(done);
    throw;
  }
  for (const std::string& name : manifest.created) {
    if (before[name] == kAbsent) continue;
    if (keptStale.contains(name)) {
      result.lines.push_back("kept " + Printable(name) +
                             ": it holds neither what the run left there nor the copy of its index file");
      continue;
    }
    AppendBegun(files, begun, before[name], name);
    held.erase(name);  // closed before it goes
    files.Remove(folder / store::PathFromUtf8(name));
    result.lines.push_back("removed " + Printable(name) + ", which the run had created");
  }
  files.SyncFolder(folder);
  held.clear();
  files.Remove(begun);
  files.SyncFolder(copyFolder);
  result.restored = true;
  result.lines.push_back("The 6.xx folder " + Printable(store::Utf8(folder)) + " holds again what it held before the run of " +
                         Printable(manifest.program) + " made on " + Printable(manifest.made) + ". The copy is kept.");
  return result;
}

}  // namespace shell
