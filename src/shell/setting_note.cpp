#include "shell/setting_note.h"

#include <fstream>
#include <system_error>

#include "shell/ads_ini.h"
#include "shell/printable.h"
#include "store/utf8_path.h"

namespace shell {

std::string WhyNoDestination(const std::filesystem::path& iniFile) {
  std::string note = "--to is missing, and the settings file " + Printable(store::Utf8(iniFile)) + " ";
  std::error_code ec;
  const auto status = std::filesystem::status(iniFile, ec);
  if (status.type() == std::filesystem::file_type::not_found) return note + "does not exist";
  if (ec || status.type() != std::filesystem::file_type::regular || !std::ifstream(iniFile, std::ios::binary)) {
    return note + "cannot be read" + (ec ? ": " + ec.message() : std::string());
  }
  const std::string value = ReadDestinationSetting(iniFile);
  const std::string key = std::string(kDestinationSetting.key);
  const std::string section = std::string(kDestinationSetting.section);
  if (value.empty()) return note + "has no " + key + " key (or an empty one) in section [" + section + "]";
  return note + "has " + key + "=" + Printable(value) +
         ", which names no folder once its last two characters are dropped";
}

}  // namespace shell
