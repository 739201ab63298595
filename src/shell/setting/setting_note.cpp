/*
 * Explains a missing destination by repeating the read of the settings file and stopping at the
 * first step that gives nothing: the text, then the key's value, then the folder made from it.
 */
#include "shell/setting/setting_note.h"

#include "shell/setting/ads_ini.h"
#include "shell/tables/printable.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {

std::string WhyNoDestination(const std::filesystem::path& iniFile, store::FileSystem& files) {
  std::string note = "--to is missing, and the settings file " + Printable(store::Utf8(iniFile)) + " ";
  // Read as the setting itself is read, so the reason given is the one that counted.
  try {
    if (!ReadSettingsText(iniFile, files)) return note + "does not exist";
  } catch (const store::StoreError&) {
    return note + "cannot be read";
  }
  const std::string value = ReadDestinationSetting(iniFile, files);
  const std::string key = std::string(kDestinationSetting.key);
  const std::string section = std::string(kDestinationSetting.section);
  // A missing section, a missing key and an empty value are not told apart here, so the wording
  // covers them together.
  if (value.empty()) return note + "has no " + key + " key (or an empty one) in section [" + section + "]";
  return note + "has " + key + "=" + Printable(value) +
         ", which names no folder once its last two characters are dropped";
}

}  // namespace shell
