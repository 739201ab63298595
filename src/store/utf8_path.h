#pragma once
// Text is UTF-8 throughout the programs. A path is made from and turned into text only through these two,
// because the plain std::string conversions of std::filesystem::path use the system's narrow code page on
// Windows, which cannot hold every folder name.

#include <filesystem>
#include <string>
#include <string_view>

namespace store {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace store
