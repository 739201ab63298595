#pragma once
// Every name the programs give a file or folder on disk, and the one reading of such a name back. Nothing
// else spells a suffix, a prefix or a fixed file name: the store's files, the settings file and its
// temporaries, the copy a run makes and what lies in it.
//
// The table engine's files
//   <name>.ADT            a table; its memo file and index file beside it take the letter case of its
//   <name>.ADM            extension ("x.adt" -> "x.adm"); the index file is found without regard to case
//   <name>.ADI
//   <index>.stale         an index file moved aside before the table first changes, so that the
//                         application rebuilds it
// A whole file written all or nothing (FileSystem::CreateBeside, Replace)
//   <name>.new            the new content before it takes the file's place; "<name>.<n>.new" (n from 1)
//                         beside one that a run cut short left behind
//   <name>.old            the old content while a replacement takes its place (Windows), then removed
// The programs' own
//   ads.ini               the setting, beside the program
//   before-<program>-<yyyymmdd>-<hhmmss>[-<n>]   the copy a run makes inside the 6.xx folder (n from 2)
//   before-<program>-check                       the folder --check makes and removes to learn whether the
//                                                6.xx folder takes a new one
//   manifest.txt          in a copy: what it holds (manifest.h)
//   restore-begun         in a copy: a restore of it began and has not finished
//   about-this-copy.txt   in a copy: what the folder is and the commands to check the run or put it back,
//                         for the person who finds it (copy_note.h)

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::string_view kSettingsFileName = "ads.ini";
inline constexpr std::string_view kManifestName = "manifest.txt";
inline constexpr std::string_view kRestoreBegunName = "restore-begun";
inline constexpr std::string_view kCopyNoteName = "about-this-copy.txt";

std::filesystem::path MemoFileOf(const std::filesystem::path& table);
// The index file's name as the lookup without regard to case is given it.
std::filesystem::path IndexFileOf(const std::filesystem::path& table);
std::filesystem::path StaleIndexOf(const std::filesystem::path& index);
// `attempt` 0 gives "<name>.new", n gives "<name>.<n>.new".
std::filesystem::path NewFileBeside(const std::filesystem::path& file, int attempt = 0);
std::filesystem::path OldFileBeside(const std::filesystem::path& file);

// `stamp` is "<yyyymmdd>-<hhmmss>"; `n` 1 for the first name tried, 2 on for the names after it.
std::string CopyFolderName(std::string_view program, std::string_view stamp, int n = 1);

enum class NameKind {
  kTable,
  kMemo,
  kIndex,
  kStaleIndex,
  kNewFile,
  kOldFile,
  kSettings,
  kManifest,
  kRestoreBegun,
  kCopyNote,
  kCopyFolder,
};

struct NameOnDisk {
  NameKind kind;
  // What the name is of: the table's base name (table, memo, index); the file's name (stale index, new,
  // old file); what follows "before-" (copy folder); empty otherwise.
  std::string of;
  bool operator==(const NameOnDisk&) const = default;
};

// What an entry of a folder named `name` is to the programs; nullopt for a name they neither make nor
// read. A copy's folder is recognised by its prefix alone: its manifest decides whether it is one.
std::optional<NameOnDisk> ReadName(std::string_view name);

}  // namespace store
