#pragma once
// The form in which a path goes to the system's file calls.
//
// Windows refuses a path of 260 characters or more (MAX_PATH) unless it comes in the long form,
// "\\?\C:\..." or "\\?\UNC\server\share\...", or the program says in its manifest that it is long-path
// aware and the machine has long paths switched on (a registry setting, off unless an administrator or a
// policy sets it). The store hands every path in the long form, which works on every Windows the programs
// run on; the manifest declares the awareness as well, for the calls the C runtime makes with paths of its
// own where that setting is on.
//
// The long form goes to the file system as it is: it skips the clean-up the system gives any other path
// (trailing blanks and dots dropped from the last name, "/" read as "\", "." and ".." resolved, a
// relative path made absolute against the current folder). So that clean-up is done first, by the system's
// own routine (GetFullPathNameW), and a path means exactly what it means in its short form.
//
// Elsewhere a path goes as it is.

#include <filesystem>

namespace store {

// Windows: `path` cleaned up as the system cleans up a path and put into its long form; a path in the
// long form or in the device namespace ("\\.\", as "NUL" becomes) as it is; a path the system cannot make
// absolute as it is, so that the call itself fails with the system's reason. Elsewhere: `path`.
std::filesystem::path SystemPath(const std::filesystem::path& path);

// `path` made absolute as the system makes it, to be shown or to find a folder's parent. Windows: as
// GetFullPathNameW makes it, so a server's share ("\\server\share\...") and a path in the long form stay
// what they are, where std::filesystem::absolute of MinGW puts them on the current drive
// ("Z:\server\share\..."); "/" becomes "\". Elsewhere: std::filesystem::absolute. A path the system cannot
// make absolute comes back as it is.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

}  // namespace store
