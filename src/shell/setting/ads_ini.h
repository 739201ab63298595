#pragma once
// The one outside setting of the programs: the default destination folder, kept by the table engine's
// configuration file "ads.ini" beside the program.
//
// [Databases]
// quarrowbol=<folder followed by two characters>   read when the window is first shown
// Version=0                                        written with it when the window closes
//
// The file belongs to the table engine of version 6.xx. It is read the way the system's INI functions
// read it (ini_text.h): a missing file, section or key reads as the default; a file with a UTF-16 byte
// order mark is UTF-16; on Windows a value that is not UTF-8 is read in the system's ANSI code page, in
// which the application writes it. Writing, as the system's INI functions write both keys, sets the
// "Version" line and adds "quarrowbol=" where that key is missing; no other byte changes, the encoding
// stays, and nothing is written when the file already holds both.
//
// The file written is the one the name leads to: through a symbolic link (a chain of them), the link's
// target, and the link stays. A written file is whole or not written: its new content goes to a new file
// beside it (with its permissions), flushed to the device, which then replaces it; nothing else is
// created, moved or removed. A file that is not its name's alone (more hard links than one), whose
// folder lets no new file be created (the user may change the file but not the folder), or whose owner a
// new file could not take, is written in place instead: first the bytes that go past its old end, so
// that a full disk fails the write before any old byte is overwritten (the file then is cut back to its
// old size), then the rest.
//
// The INI library the programs once used rewrote the whole file from what it had understood: lines that
// are not "key=value" were lost, blank lines added, spacing changed. So the few lines of parsing and
// editing are our own.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/table.h"

namespace shell {

struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;
};

// Every key the programs touch, with its default. "quarrowbol" is read, and written only where it is
// missing, as its default; "Version" is written, as its default.
inline constexpr SettingKey kDestinationSetting{"Databases", "quarrowbol", ""};
inline constexpr SettingKey kVersionSetting{"Databases", "Version", "0"};

// Raised when the file cannot be written; what() is "Unable to write to <full path>".
class SettingWriteError : public std::runtime_error {
 public:
  explicit SettingWriteError(const std::filesystem::path& file);
};

// The file's bytes, or nullopt when it does not exist. Throws store::StoreError when it cannot be read.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& iniFile, store::FileSystem& fs);

// The "quarrowbol" value as UTF-8; the default when the file, the section or the key is missing or the
// file unreadable.
std::string ReadDestinationSetting(const std::filesystem::path& iniFile, store::FileSystem& fs);

// The destination folder a setting value stands for: the value less its last two characters.
std::string PathToFromSetting(std::string_view value);

// The bytes a settings file holds once written (nullopt: a file that does not exist): "Version=0" in
// section "Databases", with "quarrowbol=" added where that key is missing, in the file's own encoding
// and line ends; an existing "quarrowbol" line stays as it is.
std::string SavedSettingsText(const std::optional<std::string>& file);

// Writes SavedSettingsText to the file, creating it when it is missing. Throws SettingWriteError when the
// file cannot be read or written; the file then is as it was (but for a failure of the device while
// writing in place, see above).
void WriteSetting(const std::filesystem::path& iniFile, store::FileSystem& fs);

// The setting as a window keeps it: read when the window first shows, written back once when it closes.
// A window never shown read nothing, so it writes nothing (an empty value would overwrite the file's).
class WindowSetting {
 public:
  WindowSetting(std::filesystem::path iniFile, store::FileSystem& files) : iniFile_(std::move(iniFile)), files_(files) {}
  // Reads the file the first time only; true then, with the value in Value().
  bool ReadOnce();
  const std::string& Value() const { return *read_; }
  // Writes the setting back (WriteSetting), the first time only; the failure's text, or nothing.
  std::optional<std::string> SaveOnce();

 private:
  std::filesystem::path iniFile_;
  store::FileSystem& files_;
  std::optional<std::string> read_;
  bool saved_ = false;
};

}  // namespace shell
