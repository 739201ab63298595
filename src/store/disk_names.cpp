/*
 * Builds the names of a table's companion, temporary and set-aside files and of copy folders, and
 * reads such names back into a kind and the name they belong to. The builders and ReadName share
 * the constants below, so a changed suffix or prefix changes both directions, and files already on
 * disk under the old one are no longer recognised.
 */
#include "store/disk_names.h"

#include <algorithm>
#include <cctype>

#include "store/utf8_path.h"

namespace store {
namespace {

constexpr std::string_view kTableExtension = ".ADT";
constexpr std::string_view kMemoExtension = ".ADM";
constexpr std::string_view kIndexExtension = ".ADI";
constexpr std::string_view kStaleSuffix = ".stale";
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kOldSuffix = ".old";
constexpr std::string_view kCopyPrefix = "before-";

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  // += appends to the file name itself, where /= would add a path component.
  result += std::filesystem::path(std::string(suffix));
  return result;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::filesystem::path MemoFileOf(const std::filesystem::path& table) {
  // The companion file takes the case of the table's extension: "x.adt" -> "x.adm", "X.ADT" -> "X.ADM".
  const std::string ext = Utf8(table.extension());
  // Any capital A to Z makes the result upper case, so "x.Adt" gives "x.ADM"; so does a missing
  // extension.
  const bool lower = !ext.empty() && std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::filesystem::path result = table;
  result.replace_extension(PathFromUtf8(lower ? Lower(kMemoExtension) : std::string(kMemoExtension)));
  return result;
}

std::filesystem::path IndexFileOf(const std::filesystem::path& table) {
  std::filesystem::path result = table;
  result.replace_extension(PathFromUtf8(std::string(kIndexExtension)));
  return result;
}

std::filesystem::path StaleIndexOf(const std::filesystem::path& index) { return WithSuffix(index, kStaleSuffix); }

std::filesystem::path NewFileBeside(const std::filesystem::path& file, int attempt) {
  // For "X.ADT", attempt 0 gives "X.ADT.new" and attempt 2 gives "X.ADT.2.new".
  return WithSuffix(file, (attempt == 0 ? "" : "." + std::to_string(attempt)) + std::string(kNewSuffix));
}

std::filesystem::path OldFileBeside(const std::filesystem::path& file) { return WithSuffix(file, kOldSuffix); }

std::string CopyFolderName(std::string_view program, std::string_view stamp, int n) {
  std::string name = std::string(kCopyPrefix) + std::string(program) + "-" + std::string(stamp);
  // The first copy carries no number; the second ends in "-2".
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

std::optional<NameOnDisk> ReadName(std::string_view name) {
  auto strip = [&name](std::string_view suffix) {
    // A name that is nothing but the suffix does not match. On a match the captured name itself is
    // shortened, which the code after the call relies on; otherwise it stays whole for the next
    // test.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    name.remove_suffix(suffix.size());
    return true;
  };
  if (name == kSettingsFileName) return NameOnDisk{NameKind::kSettings, {}};
  if (name == kManifestName) return NameOnDisk{NameKind::kManifest, {}};
  if (name == kRestoreBegunName) return NameOnDisk{NameKind::kRestoreBegun, {}};
  if (name == kCopyNoteName) return NameOnDisk{NameKind::kCopyNote, {}};
  // Tested ahead of the suffixes, so a name such as "before-x.old" reads as a copy folder.
  if (name.starts_with(kCopyPrefix) && name.size() > kCopyPrefix.size()) {
    const std::string_view rest = name.substr(kCopyPrefix.size());
    return NameOnDisk{NameKind::kCopyFolder, std::string(rest)};
  }
  // Suffixes go before extensions, because the last dot of "X.ADT.old" starts ".old". The name
  // returned keeps its extension, here "X.ADT", while a plain table yields the base "X". Suffixes
  // match case exactly; extensions do not.
  if (strip(kStaleSuffix)) return NameOnDisk{NameKind::kStaleIndex, std::string(name)};
  if (strip(kOldSuffix)) return NameOnDisk{NameKind::kOldFile, std::string(name)};
  if (strip(kNewSuffix)) {
    // "<name>.<n>.new": the number is the attempt's, not the file's.
    const std::size_t dot = name.rfind('.');
    // "X.ADT.2.new" arrives here as "X.ADT.2" and becomes "X.ADT"; "X.ADT" stays, as "ADT" is not
    // all digits.
    if (dot != std::string_view::npos && dot > 0 && AllDigits(name.substr(dot + 1))) name = name.substr(0, dot);
    return NameOnDisk{NameKind::kNewFile, std::string(name)};
  }
  const std::size_t dot = name.rfind('.');
  // A name without a dot, or whose only dot comes first, has no base to report.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = Lower(name.substr(dot));
  const std::string base(name.substr(0, dot));
  if (extension == Lower(kTableExtension)) return NameOnDisk{NameKind::kTable, base};
  if (extension == Lower(kMemoExtension)) return NameOnDisk{NameKind::kMemo, base};
  if (extension == Lower(kIndexExtension)) return NameOnDisk{NameKind::kIndex, base};
  return std::nullopt;
}

}  // namespace store
