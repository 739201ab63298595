#pragma once
// The one outside setting of the programs: the default destination folder, kept by the table engine's
// configuration file "ads.ini" beside the program.
//
// [Databases]
// quarrowbol=<folder followed by two characters>   read when the window is first shown
// Version=0                                        written with it when the window closes
//
// The file is read and written the way the system's INI functions do it: sections and keys without regard
// to case, a value enclosed in double quotes loses them, a missing file, section or key reads as the
// default, and writing creates the file and keeps every other section and key.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shell {

struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;
};

// Every key the programs touch, with its default (the value written for "Version" is its default).
inline constexpr SettingKey kDestinationSetting{"Databases", "quarrowbol", ""};
inline constexpr SettingKey kVersionSetting{"Databases", "Version", "0"};

inline constexpr std::string_view kSettingsFileName = "ads.ini";

// Raised when the file cannot be written; what() is "Unable to write to <full path>".
class SettingWriteError : public std::runtime_error {
 public:
  explicit SettingWriteError(const std::filesystem::path& file);
};

// The raw "quarrowbol" value; the default when the file, the section or the key is missing or unreadable.
std::string ReadDestinationSetting(const std::filesystem::path& iniFile);

// The destination folder a setting value stands for: the value less its last two characters.
std::string PathToFromSetting(std::string_view value);

// Writes "quarrowbol" = value and "Version" = "0" into section "Databases", creating the file when it is
// missing. Throws SettingWriteError when the file cannot be read back whole or written; a file that
// exists but cannot be read is never overwritten, so its other sections are not lost.
void WriteSetting(const std::filesystem::path& iniFile, std::string_view value);

// The setting as a window keeps it: read when the window first shows, written back once when it closes.
// A window never shown read nothing, so it writes nothing (an empty value would overwrite the file's).
class WindowSetting {
 public:
  explicit WindowSetting(std::filesystem::path iniFile) : iniFile_(std::move(iniFile)) {}
  // Reads the file the first time only; true then, with the value in Value().
  bool ReadOnce();
  const std::string& Value() const { return *read_; }
  // Writes the value read back, the first time only; the failure's text, or nothing.
  std::optional<std::string> SaveOnce();

 private:
  std::filesystem::path iniFile_;
  std::optional<std::string> read_;
  bool saved_ = false;
};

}  // namespace shell
