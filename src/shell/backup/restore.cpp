#include "shell/backup/restore.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "shell/backup/copies.h"
#include "shell/backup/restore_record.h"
#include "shell/tables/printable.h"
#include "shell/backup/run_copy.h"
#include "shell/size_text.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

bool Exists(store::FileSystem& files, const std::filesystem::path& path) {
  const std::vector<std::string> names = files.ListFolder(path.parent_path());
  return std::find(names.begin(), names.end(), store::Utf8(path.filename())) != names.end();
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

// Whether `map` gives `name` the digest `digest`.
bool Holds(const std::map<std::string, std::string>& map, const std::string& name, const std::string& digest) {
  const auto it = map.find(name);
  return it != map.end() && it->second == digest;
}

// One restore of a copy into the 6.xx folder it lies in. Every step before the files are written may refuse,
// and then nothing has changed.
class Restore {
 public:
  Restore(store::FileSystem& files, std::filesystem::path copyFolder, bool force)
      : files_(files),
        copyFolder_(std::move(copyFolder)),
        folder_(copyFolder_.parent_path()),
        where_(Printable(store::Utf8(copyFolder_))),
        begun_(copyFolder_ / store::PathFromUtf8(store::kRestoreBegunName)),
        force_(force) {}

  RestoreResult Run() {
    if (auto why = ReadTheManifest()) return Refuse(std::move(*why));
    if (auto why = WrongFolder(files_, manifest_, copyFolder_, force_)) return Refuse(std::move(*why));
    digestKind_ = manifest_.Sha256Digests() ? DigestKind::kSha256 : DigestKind::kBlock;
    if (auto why = WhyTheCopyIsNotWhole()) return Refuse(std::move(*why));
    ListWhatEachFileMayHold();
    if (auto why = ReadAnEarlierRestore()) return Refuse(std::move(*why));
    if (auto why = HoldTheFolderFiles()) return Refuse(std::move(*why));
    if (auto why = WhyTheCopyIsNotInItsFolder()) return Refuse(std::move(*why));
    TellOfAnEarlierRestore();
    if (!changedSince_.empty() && !force_) return RefuseToLoseWorkDoneSince();
    TellOfFilesTheRunWasWriting();
    if (auto why = WhyThereIsNoRoom()) return Refuse(std::move(*why));
    WriteEachFileBesideItself();
    PutEachFileInPlace();
    RemoveTheFilesTheRunCreated();
    return Finish();
  }

 private:
  RestoreResult Refuse(std::string why) {
    result_.lines.push_back(std::move(why));
    result_.lines.push_back("Nothing was restored.");
    return result_;
  }

  std::optional<std::string> ReadTheManifest() {
    try {
      manifest_ = ReadManifest(files_, copyFolder_);
    } catch (const store::StoreError& e) {
      return "The copy " + where_ + " cannot be restored: it has no manifest, so it was never finished (" +
             Printable(e.what()) + ").";
    } catch (const std::exception& e) {
      return "The copy " + where_ + " cannot be restored: " + Printable(e.what()) + ".";
    }
    if (!manifest_.copied) return "The copy " + where_ + " cannot be restored: it was never finished.";
    return std::nullopt;
  }

  // The copy itself, file by file, as the manifest lists it.
  std::optional<std::string> WhyTheCopyIsNotWhole() {
    for (const ManifestEntry& entry : manifest_.files) {
      const RunFile copied{copyFolder_ / store::PathFromUtf8(entry.name), nullptr, true};
      std::optional<ManifestEntry> now;
      try {
        now = Digest(files_, copied, digestKind_);
      } catch (const std::exception& e) {
        return "The copy " + where_ + " cannot be restored: " + Printable(entry.name) + " cannot be read (" +
               Printable(e.what()) + ").";
      }
      if (now->size != entry.size || now->digest != entry.digest) {
        return "The copy " + where_ + " cannot be restored: " + Printable(entry.name) +
               " in it is not what was copied (it was changed after the run).";
      }
    }
    return std::nullopt;
  }

  // What each file of the 6.xx folder may hold and lose nothing: what the run left there, what the copy
  // holds (put back by an earlier restore), or what it held when a restore that did not finish began it.
  // A file whose last line in the record is "writing" is one the run was changing when it stopped: it is
  // the run's, whatever it holds.
  void ListWhatEachFileMayHold() {
    for (const auto& [name, digest] : manifest_.LeftAtEnd()) {
      if (digest) {
        left_[name] = *digest;
      } else {
        inRunsHands_.insert(name);
      }
    }
    for (const ManifestEntry& e : manifest_.files) {
      names_.push_back(e.name);
      copied_[e.name] = e.digest;
    }
    for (const std::string& name : manifest_.created) {
      names_.push_back(name);
      copied_[name] = kAbsentDigest;
    }
  }

  std::optional<std::string> ReadAnEarlierRestore() {
    try {
      earlier_ = ReadRestoreRecord(files_, begun_, names_);
    } catch (const store::StoreError& e) {
      return "The copy " + where_ + " cannot be restored: " + Printable(e.what()) + ".";
    }
    return std::nullopt;
  }

  // Every file of the 6.xx folder the copy covers, held for the whole restore: nobody may use one meanwhile.
  // Only the folder's own files are held, never what a link leads to.
  std::optional<std::string> HoldTheFolderFiles() {
    for (const std::string& name : names_) {
      std::string digest(kAbsentDigest);
      if (auto why = HoldFile(name, digest)) return why;
      before_[name] = digest;
      JudgeWhatItHolds(name, digest);
      if (digest != kAbsentDigest && copied_[name] != kAbsentDigest) ++present_;
    }
    return std::nullopt;
  }

  // Holds the folder's file `name`, if there, and gives the digest of what it holds.
  std::optional<std::string> HoldFile(const std::string& name, std::string& digest) {
    const std::filesystem::path path = folder_ / store::PathFromUtf8(name);
    try {
      const store::FileSystem::EntryKind kind = files_.KindOf(path);
      if (kind == store::FileSystem::EntryKind::kLink) {
        return Printable(name) + " in the 6.xx folder " + Printable(store::Utf8(folder_)) +
               " is a symbolic link, junction or other reparse point, not the file the copy was made of; a "
               "restore writes nothing through a link, even with --force. Put the file itself in its place.";
      }
      if (kind != store::FileSystem::EntryKind::kMissing) {
        held_[name] = files_.OpenUnlinked(path, store::OpenMode::kExclusive);
        digest = Digest(files_, {path, held_[name].get(), true}, digestKind_).digest;
      }
    } catch (const store::StoreError& e) {
      return "Cannot restore while " + Printable(name) + " is in use or cannot be written: " + Printable(e.what()) +
             ". Close the 6.xx programs and try again.";
    }
    return std::nullopt;
  }

  // Whether what the file holds would be lost by the restore: work done since the run.
  void JudgeWhatItHolds(const std::string& name, const std::string& digest) {
    const bool safe = Holds(left_, name, digest) || Holds(copied_, name, digest) ||
                      (earlier_ && Holds(earlier_->digests, name, digest));
    if (inRunsHands_.contains(name)) {
      if (!Holds(copied_, name, digest)) beingWritten_.push_back(name);
    } else if (copied_[name] == kAbsentDigest && digest != kAbsentDigest) {
      // A stale index the run made: removed only when it holds what the run left there or what the copy
      // holds of the index it came from; anything else is kept.
      const auto index = store::ReadName(name);
      const auto indexCopied = index ? copied_.find(index->of) : copied_.end();
      if (!Holds(left_, name, digest) && !(indexCopied != copied_.end() && indexCopied->second == digest)) {
        keptStale_.insert(name);
        changedSince_.push_back(name);
      }
    } else if (!safe) {
      changedSince_.push_back(name);
    }
  }

  // A version-1 manifest does not say which folder the copy was made of. The run never removes a file it
  // copied; a folder holding none of them is not the one the copy was made in (the copy was moved), and
  // even --force must not fill it with 6.xx tables.
  std::optional<std::string> WhyTheCopyIsNotInItsFolder() {
    if (!manifest_.folder && !manifest_.folderId && present_ == 0 && !manifest_.files.empty()) {
      return "The copy " + where_ + " is not inside the 6.xx folder it was made in: " + Printable(store::Utf8(folder_)) +
             " holds none of the files it copied. Move it back into its 6.xx folder.";
    }
    return std::nullopt;
  }

  void TellOfAnEarlierRestore() {
    if (earlier_) {
      result_.lines.push_back(
          earlier_->digests.empty()
              ? "An earlier restore of this copy did not finish, and its record names no file it began."
              : "An earlier restore of this copy did not finish; this one finishes the files it had begun.");
    }
  }

  RestoreResult RefuseToLoseWorkDoneSince() {
    std::string list;
    for (const std::string& name : changedSince_) list += (list.empty() ? "" : ", ") + Printable(name);
    if (manifest_.left.empty()) {
      result_.lines.push_back("The run that made this copy did not record how it left the files (it was stopped, "
                              "or its last write to the copy failed), and these 6.xx files differ from the copy: " +
                              list + ".");
    } else {
      result_.lines.push_back("These 6.xx files changed after the run that made the copy: " + list + ".");
    }
    result_.lines.push_back("Restoring would put back what the copy holds of them and discard what they hold now, work "
                            "done in 6.xx since the run. Give --force to restore the copy all the same.");
    result_.lines.push_back("Nothing was restored.");
    return result_;
  }

  void TellOfFilesTheRunWasWriting() {
    for (const std::string& name : beingWritten_) {
      result_.lines.push_back("The run stopped while writing " + Printable(name) + "; it is taken as the run's and restored.");
    }
  }

  // Every file is written whole beside itself before the first one takes its place, so the room for all of
  // them is needed at once, and the record of the restore beside the copy.
  std::optional<std::string> WhyThereIsNoRoom() {
    const std::uint64_t unit = std::max<std::uint64_t>(files_.AllocationUnit(folder_), 1);
    std::uint64_t needed = unit;
    for (const ManifestEntry& e : manifest_.files) needed += (e.size + unit - 1) / unit * unit;
    if (const auto available = files_.FreeSpace(folder_); available && needed > *available) {
      return "There is not enough free space in " + Printable(store::Utf8(folder_)) + " to restore the copy " +
             where_ + ": it needs " + ByteCount(needed) + ", and " + ByteCount(*available) + " are free.";
    }
    return std::nullopt;
  }

  // The files as the copy holds them, each in a new file beside its own; nothing of the folder has changed
  // until the last of them is flushed and closed.
  void WriteEachFileBesideItself() {
    try {
      for (const ManifestEntry& entry : manifest_.files) WriteBeside(entry);
      if (!earlier_) {
        files_.Create(begun_)->Close();
        files_.SyncFolder(copyFolder_);
      }
    } catch (const std::exception&) {
      DropFresh(0);
      throw;
    }
  }

  void WriteBeside(const ManifestEntry& entry) {
    const std::filesystem::path path = folder_ / store::PathFromUtf8(entry.name);
    std::optional<store::FileSystem::NewFile> made = files_.CreateBeside(path);
    if (!made) {
      throw store::StoreError(store::StoreError::Kind::kIO,
                              "cannot write " + store::Utf8(path) + " back: no new file with its owner may be created beside it");
    }
    fresh_.push_back(made->path);
    const auto in = files_.Open(copyFolder_ / store::PathFromUtf8(entry.name), store::OpenMode::kShared);
    FileDigest hash(digestKind_);
    ReadWhole(*in, [&](std::span<const std::byte> piece, std::uint64_t at) {
      hash.Add(at, piece);
      made->file->WriteAt(at, piece);
    });
    made->file->Sync();
    made->file->Close();
    if (hash.Hex() != entry.digest) {
      throw store::StoreError(store::StoreError::Kind::kDamaged,
                              store::Utf8(entry.name) + " in the copy changed while it was read");
    }
  }

  // The new files from `from` on, removed after a failure.
  void DropFresh(std::size_t from) {
    for (std::size_t i = from; i < fresh_.size(); ++i) {
      try {
        files_.Remove(fresh_[i]);
      } catch (const std::exception&) {
        // Only a leftover beside the file; the failure that matters is the one raised.
      }
    }
  }

  // Each file takes its place in one step, named in the record first: a restore cut short leaves every
  // file as it was before or as the copy holds it, and the next restore knows which it had begun.
  void PutEachFileInPlace() {
    std::size_t done = 0;
    try {
      for (const ManifestEntry& entry : manifest_.files) {
        const std::filesystem::path path = folder_ / store::PathFromUtf8(entry.name);
        AppendToRestoreRecord(files_, begun_, before_[entry.name], entry.name);
        files_.ReplaceHeld(fresh_[done], path, std::move(held_[entry.name]));
        held_.erase(entry.name);
        ++done;
        result_.lines.push_back("restored " + Printable(entry.name) + " (" + std::to_string(entry.size) + " bytes)");
      }
    } catch (const std::exception&) {
      DropFresh(done);
      throw;
    }
  }

  void RemoveTheFilesTheRunCreated() {
    for (const std::string& name : manifest_.created) {
      if (before_[name] == kAbsentDigest) continue;
      if (keptStale_.contains(name)) {
        result_.lines.push_back("kept " + Printable(name) +
                                ": it holds neither what the run left there nor the copy of its index file");
        continue;
      }
      AppendToRestoreRecord(files_, begun_, before_[name], name);
      held_.erase(name);  // closed before it goes
      files_.Remove(folder_ / store::PathFromUtf8(name));
      result_.lines.push_back("removed " + Printable(name) + ", which the run had created");
    }
  }

  // The folder flushed, the held files closed, and the record of the restore gone: the restore is over.
  RestoreResult Finish() {
    files_.SyncFolder(folder_);
    held_.clear();
    files_.Remove(begun_);
    files_.SyncFolder(copyFolder_);
    result_.restored = true;
    result_.lines.push_back("The 6.xx folder " + Printable(store::Utf8(folder_)) + " holds again what it held before the run of " +
                            Printable(manifest_.program) + " made on " + Printable(manifest_.made) + ". The copy is kept.");
    return result_;
  }

  store::FileSystem& files_;
  const std::filesystem::path copyFolder_;
  const std::filesystem::path folder_;  // the 6.xx folder, the one above the copy
  const std::string where_;             // the copy, for the user
  const std::filesystem::path begun_;   // the record of the restore in progress
  const bool force_;
  RestoreResult result_;
  Manifest manifest_;
  DigestKind digestKind_ = DigestKind::kBlock;
  std::map<std::string, std::string> left_;    // by file: the digest of what the run left there
  std::set<std::string> inRunsHands_;          // the run stopped while changing these
  std::map<std::string, std::string> copied_;  // by file: the digest the copy holds, kAbsentDigest for one created
  std::vector<std::string> names_;             // every file the copy covers, copied first, created next
  std::optional<RestoreRecord> earlier_;         // an earlier restore of the copy that did not finish
  std::map<std::string, std::unique_ptr<store::File>> held_;
  std::map<std::string, std::string> before_;  // what each held when this restore began
  std::vector<std::string> changedSince_;
  std::vector<std::string> beingWritten_;  // the run stopped while writing these: they are its own
  std::set<std::string> keptStale_;  // a created file holding neither what the run left nor its index's copy
  std::size_t present_ = 0;          // of the files copied, those the folder holds
  std::vector<std::filesystem::path> fresh_;  // the new files written beside their own
};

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
  // "copy/." or "copy/" name the copy too; its 6.xx folder is the one above it, never the copy itself,
  // which would be read and written back into at once.
  return Restore(files, FolderNamed(givenFolder), force).Run();
}

}  // namespace shell
