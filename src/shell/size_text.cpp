/*
 * Turns byte counts into short text, dividing by 1024 until the number is below 1024 or the units
 * run out.
 */
#include "shell/size_text.h"

#include <cstdio>
#include <iterator>

namespace shell {

std::string SizeText(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // 13107200 becomes 12800, then 12.5, giving "12.5 MB"; past TB the number just grows, so 2^50
  // bytes read "1024.0 TB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ByteCount(std::uint64_t bytes) {
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return std::to_string(bytes) + " bytes (" + megabytes + ")";
}

}  // namespace shell
