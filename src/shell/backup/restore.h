#pragma once
// Putting back the copy a run made of the 6.xx files before its first change (run_copy.h).
//
// The copy must be whole (its manifest written, every file of the size and digest it lists) and lie in the
// 6.xx folder it was made of (the manifest names it by path and identity). While any file of the folder
// is held by another program, nothing is restored; a link standing where a copied file was is refused, even
// with `force`: only the folder's own regular files are written. A 6.xx file that holds neither what the
// run left there nor what the copy holds has work done since, which a restore would lose: then nothing is
// restored unless the user says so (`force`), and the files are named.
//
// Every file is first written whole beside itself (its owner and permissions kept), flushed and closed,
// with the room for all of them checked before; then each takes its place in one step, its name appended
// to the restore's record first. A restore cut short thus leaves every file as before or as the copy
// holds it, and the next restore finishes without `force` only the files the record names. A stale index
// file the run created is removed only when it holds what the run left or the copy of its index. The copy
// is kept.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/table.h"

namespace shell {

struct RestoreResult {
  bool restored = false;
  std::vector<std::string> lines;  // what was done, or why not, for the user
};

RestoreResult RestoreCopy(store::FileSystem& files, const std::filesystem::path& copyFolder, bool force);

// The folder a path names, as the user may type it: "copy/" and "copy/." name "copy". Only trailing "."
// and separators go: a lexical clean-up of the whole path would fold the two leading backslashes of a
// server's share or of the long form ("\\?\C:\...") into one on Windows.
std::filesystem::path FolderNamed(std::filesystem::path given);

// The copies in a 6.xx folder, one line each: folder, program, time made, size, whether the run completed
// (or that the copy is incomplete and may be deleted), which is the oldest; under each that can be
// restored, a line with the command that restores it.
std::vector<std::string> ListCopies(store::FileSystem& files, const std::filesystem::path& folder);

// Whether `folder` holds a copy's manifest (otherwise it may be the 6.xx folder that holds copies).
bool IsCopyFolder(store::FileSystem& files, const std::filesystem::path& folder);

}  // namespace shell
