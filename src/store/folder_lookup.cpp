/*
 * Scans the folder's whole listing and compares each name, so a folder that holds both "x.adi" and
 * "X.ADI" yields two matches.
 */
#include "store/folder_lookup.h"

#include <algorithm>

namespace store {

namespace {
// Independent of the locale: bytes outside A-Z stay as they are, so accented letters must match
// exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

std::vector<std::string> FindIgnoringCase(FileSystem& fs, const std::filesystem::path& folder, std::string_view name) {
  std::vector<std::string> matches;
  for (auto& entry : fs.ListFolder(folder)) {
    if (EqualsIgnoreCase(entry, name)) matches.push_back(std::move(entry));
  }
  // Byte order, so the result does not depend on the order of the listing.
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace store
