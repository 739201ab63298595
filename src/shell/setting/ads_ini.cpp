#include "shell/setting/ads_ini.h"

#include <algorithm>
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

std::span<const std::byte> Bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

// Writes `text` over the file, never leaving it cut: the bytes past the old end go first, so a disk too
// full for them fails the write while every old byte is still there (ftruncate to the new size would
// reserve nothing on the disk). What the old bytes' blocks take next needs no new room.
void WriteInPlace(store::File& file, std::string_view text) {
  const std::uint64_t oldSize = file.Size();
  if (text.size() > oldSize) {
    try {
      file.WriteAt(oldSize, Bytes(text).subspan(oldSize));
      file.Sync();
    } catch (const store::StoreError&) {
      try {
        file.Truncate(oldSize);
      } catch (const store::StoreError&) {
        // The old bytes are all there; only the part written past them stays.
      }
      throw;
    }
  }
  file.WriteAt(0, Bytes(text).first(std::min<std::uint64_t>(oldSize, text.size())));
  if (text.size() < oldSize) file.Truncate(text.size());
  file.Sync();
  file.Close();
}

template <class Char>
std::basic_string<Char> Saved(std::basic_string_view<Char> text) {
  const SettingKey& folder = kDestinationSetting;
  const SettingKey& version = kVersionSetting;
  std::basic_string<Char> out(text);
  if (!ini::Find(std::basic_string_view<Char>(out), folder.section, folder.key)) {
    out = ini::WithValue(std::basic_string_view<Char>(out), folder.section, folder.key, folder.defaultValue, kNewLine);
  }
  return ini::WithValue(std::basic_string_view<Char>(out), version.section, version.key, version.defaultValue, kNewLine);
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
    const std::optional<std::string> bytes = ReadSettingsText(iniFile, fs);
    if (!bytes) return std::string(k.defaultValue);
    const ini::FileText text = ini::FileText::Decode(*bytes);
    if (text.encoding != ini::FileText::Encoding::kBytes) {
      const std::optional<std::u16string> value = ini::Find(text.units, k.section, k.key);
      return value ? ini::Utf8FromUtf16(*value) : std::string(k.defaultValue);
    }
    const std::optional<std::string> value = ini::Find(text.bytes, k.section, k.key);
    if (!value) return std::string(k.defaultValue);
    return text.bytes.starts_with(ini::kUtf8Signature) ? *value : entry::Utf8FromSystemText(*value);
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

std::string SavedSettingsText(const std::optional<std::string>& file) {
  ini::FileText text = ini::FileText::Decode(file.value_or(""));
  if (text.encoding == ini::FileText::Encoding::kBytes) {
    text.bytes = Saved<char>(text.bytes);
  } else {
    text.units = Saved<char16_t>(text.units);
  }
  return text.Encode();
}

void WriteSetting(const std::filesystem::path& iniFile, store::FileSystem& fs) {
  try {
    // A link stays a link: the file it leads to is the one written.
    const std::filesystem::path file = fs.LinkTarget(iniFile);
    const std::optional<std::string> old = ReadSettingsText(file, fs);
    const std::string text = SavedSettingsText(old);
    if (old && text == *old) return;
    // A file the user may not change is not replaced either.
    if (old) fs.Open(file, store::OpenMode::kExclusive)->Close();
    // A file with other names would lose them to a replacement: the others would keep the old content.
    const bool shared = old && fs.LinkCount(file) > 1;
    if (!shared && store::WriteWholeFile(fs, file, text)) return;
    if (!old) throw SettingWriteError(iniFile);
    WriteInPlace(*fs.Open(file, store::OpenMode::kExclusive), text);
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
