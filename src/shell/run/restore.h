#pragma once
// Putting back the copy a run made of the 6.xx files before its first change (run_copy.h).
//
// The copy must be whole (its manifest written, every file of the size and digest it lists). While any
// table of the folder is held by another program, nothing is restored. A 6.xx file that is no longer as
// the run left it holds work done since, which a restore would lose: then nothing is restored unless the
// user says so (`force`), and the files are named; a file that holds what the copy holds loses nothing. Each
// file is written whole and flushed; files the run created are removed; the copy is kept. A restore cut
// short is finished by the next restore of the same copy.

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
// (or that the copy is incomplete and may be deleted).
std::vector<std::string> ListCopies(store::FileSystem& files, const std::filesystem::path& folder);

// Whether `folder` holds a copy's manifest (otherwise it may be the 6.xx folder that holds copies).
bool IsCopyFolder(store::FileSystem& files, const std::filesystem::path& folder);

}  // namespace shell
