#include "shell/setting/ads_ini.h"

#include <memory>

#include "entry/program_entry.h"
#include "shell/setting/ini_text.h"
#include "store/system_path.h"
#include "store/utf8_path.h"
#include "store/whole_file.h"

namespace shell {
namespace {

// A file the programs create ends its lines as the system's own programs do.
#ifdef _WIN32
constexpr std::string_view kNewLine = "\r\n";
#else
constexpr std::string_view kNewLine = "\n";
#endif

// A file in UTF-16 cannot be edited line by line as bytes.
bool IsUtf16(std::string_view text) { return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"); }

std::span<const std::byte> Bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

void WriteWhole(store::File& file, std::string_view text) {
  file.WriteAt(0, Bytes(text));
  file.Truncate(text.size());
  file.Sync();
  file.Close();
}

}  // namespace

SettingWriteError::SettingWriteError(const std::filesystem::path& file)
    : std::runtime_error("Unable to write to " + store::Utf8(store::AbsolutePath(file))) {}

std::optional<std::string> ReadSettingsText(const std::filesystem::path& iniFile, store::FileSystem& fs) {
  std::unique_ptr<store::File> file;
  try {
    file = fs.Open(iniFile, store::OpenMode::kShared);
  } catch (const store::StoreError& e) {
    if (e.kind() == store::StoreError::Kind::kNotFound) return std::nullopt;
    throw;
  }
  std::string text(static_cast<std::size_t>(file->Size()), '\0');
  file->ReadAt(0, std::as_writable_bytes(std::span(text)));
  return text;
}

std::string ReadDestinationSetting(const std::filesystem::path& iniFile, store::FileSystem& fs) {
  const SettingKey& k = kDestinationSetting;
  try {
    const std::optional<std::string> text = ReadSettingsText(iniFile, fs);
    if (!text) return std::string(k.defaultValue);
    const std::optional<std::string> value = ini::Find(*text, k.section, k.key);
    if (!value) return std::string(k.defaultValue);
    return text->starts_with(ini::kUtf8Signature) ? *value : entry::Utf8FromSystemText(*value);
  } catch (const store::StoreError&) {
    return std::string(k.defaultValue);
  }
}

std::string PathToFromSetting(std::string_view value) {
  // Two characters, not two bytes: a UTF-8 sequence is never cut in half.
  std::size_t end = value.size();
  for (int removed = 0; removed < 2 && end > 0; ++removed) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  }
  return std::string(value.substr(0, end));
}

void WriteSetting(const std::filesystem::path& iniFile, store::FileSystem& fs) {
  const SettingKey& k = kVersionSetting;
  try {
    const std::optional<std::string> old = ReadSettingsText(iniFile, fs);
    if (old && IsUtf16(*old)) throw SettingWriteError(iniFile);
    const std::string text = ini::WithValue(old.value_or(""), k.section, k.key, k.defaultValue, kNewLine);
    if (old && text == *old) return;
    // A file the user may not change is not replaced either.
    if (old) fs.Open(iniFile, store::OpenMode::kExclusive)->Close();
    if (store::WriteWholeFile(fs, iniFile, text)) return;
    if (!old) throw SettingWriteError(iniFile);
    WriteWhole(*fs.Open(iniFile, store::OpenMode::kExclusive), text);
  } catch (const store::StoreError&) {
    throw SettingWriteError(iniFile);
  }
}

bool WindowSetting::ReadOnce() {
  if (read_) return false;
  read_ = ReadDestinationSetting(iniFile_, files_);
  return true;
}

std::optional<std::string> WindowSetting::SaveOnce() {
  if (!read_ || saved_) return std::nullopt;
  saved_ = true;
  try {
    WriteSetting(iniFile_, files_);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace shell
