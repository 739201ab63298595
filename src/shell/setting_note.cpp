/*
 * Finds out why the settings file gave no destination: first whether it can be opened, then
 * whether the key holds a value, and last by quoting the value that was no use.
 */
#include "shell/setting_note.h"

#include <fstream>
#include <system_error>

#include "shell/ads_ini.h"
#include "shell/printable.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {

std::string WhyNoDestination(const std::filesystem::path& iniFile) {
  std::string note = "--to is missing, and the settings file " + Printable(store::Utf8(iniFile)) + " ";
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form reports through `ec` instead of throwing, so a failed lookup still ends in
  // a sentence.
  const fs::file_type type = fs::status(iniFile, ec).type();
  // Tried as the setting is read (ads_ini.cpp), so that a long Windows path is not called missing.
  const bool mayOpen = type == fs::file_type::regular || type == fs::file_type::not_found || type == fs::file_type::none;
  const bool readable = mayOpen && std::ifstream(store::SystemPath(iniFile), std::ios::binary);
  if (!readable && type == fs::file_type::not_found) return note + "does not exist";
  // `ec` comes from the status call, not from the open: a file that was found but would not open
  // gets no system reason.
  if (!readable) return note + "cannot be read" + (ec ? ": " + ec.message() : std::string());
  const std::string value = ReadDestinationSetting(iniFile);
  const std::string key = std::string(kDestinationSetting.key);
  const std::string section = std::string(kDestinationSetting.section);
  if (value.empty()) return note + "has no " + key + " key (or an empty one) in section [" + section + "]";
  return note + "has " + key + "=" + Printable(value) +
         ", which names no folder once its last two characters are dropped";
}

}  // namespace shell
