#include "shell/ads_ini.h"

// Only the narrow-character class is used (the wide one would need a Unicode conversion library), and its
// templates are instantiated here rather than taken from the distribution's shared library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// The file's bytes; nullopt when it exists but cannot be read, "" when it does not exist.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_type type = fs::status(file, ec).type();
  // Only a file is read (a pipe would never end). One the status call could not find is tried all the
  // same: on Windows that call knows no long path, and a file wrongly taken for missing would be written
  // over with the two keys alone.
  if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none) {
    return std::nullopt;
  }
  try {
    std::ifstream in(store::SystemPath(file), std::ios::binary);
    if (!in) {
      if (type == fs::file_type::not_found) return std::string();
      return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Sections and keys without regard to case (CSimpleIniA compares with SI_NoCase); quoted values unquoted.
void Configure(CSimpleIniA& ini) {
  ini.SetSpaces(false);
  ini.SetQuotes(true);
}

std::string Key(std::string_view s) { return std::string(s); }

}  // namespace

SettingWriteError::SettingWriteError(const std::filesystem::path& file)
    : std::runtime_error("Unable to write to " + store::Utf8(std::filesystem::absolute(file))) {}

std::string ReadDestinationSetting(const std::filesystem::path& iniFile) {
  const auto& k = kDestinationSetting;
  std::optional<std::string> data = ReadWholeFile(iniFile);
  if (!data) return std::string(k.defaultValue);
  CSimpleIniA ini;
  Configure(ini);
  if (ini.LoadData(*data) < 0) return std::string(k.defaultValue);
  return ini.GetValue(Key(k.section).c_str(), Key(k.key).c_str(), Key(k.defaultValue).c_str());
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

void WriteSetting(const std::filesystem::path& iniFile, std::string_view value) {
  std::optional<std::string> data = ReadWholeFile(iniFile);
  if (!data) throw SettingWriteError(iniFile);

  CSimpleIniA ini;
  Configure(ini);
  if (ini.LoadData(*data) < 0) throw SettingWriteError(iniFile);
  auto set = [&](const SettingKey& k, std::string_view text) {
    if (ini.SetValue(Key(k.section).c_str(), Key(k.key).c_str(), std::string(text).c_str()) < 0) {
      throw SettingWriteError(iniFile);
    }
  };
  set(kDestinationSetting, value);
  set(kVersionSetting, kVersionSetting.defaultValue);

  const bool signature = data->starts_with(kUtf8Signature);
  std::string out;
  if (ini.Save(out, signature) < 0) throw SettingWriteError(iniFile);
  // Keep the file's own line ends: the engine's files are written with CR LF. The library ends its lines
  // as the system it was built for does, so they are made plain first and then given the file's ends.
  std::string lines;
  lines.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lines += out[i];
  }
  if (data->find("\r\n") != std::string::npos) {
    out.clear();
    out.reserve(lines.size() + lines.size() / 16);
    for (char c : lines) {
      if (c == '\n') out += '\r';
      out += c;
    }
  } else {
    out = std::move(lines);
  }

  std::ofstream file(store::SystemPath(iniFile), std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) throw SettingWriteError(iniFile);
}

bool WindowSetting::ReadOnce() {
  if (read_) return false;
  read_ = ReadDestinationSetting(iniFile_);
  return true;
}

std::optional<std::string> WindowSetting::SaveOnce() {
  if (!read_ || saved_) return std::nullopt;
  saved_ = true;
  try {
    WriteSetting(iniFile_, *read_);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace shell
