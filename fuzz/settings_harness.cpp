/*
 * Saves the settings over one input held in an in-memory file system and compares the file before
 * and after. Both versions are decoded, widened to one char32_t per unit and split into lines, and
 * the two lists are walked in parallel, so that a saved line has to be a kept one, a Version line
 * set to 0 or one of the added ones. The settings are then read back through the parser, and a
 * second saving must change nothing. The first rule that fails is printed and aborts.
 */
#include "fuzz/settings_harness.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shell/setting/ads_ini.h"
#include "shell/setting/ini_text.h"
#include "store/testing/mem_fs.h"

namespace fuzz {
namespace {

[[noreturn]] void Broken(const char* rule) {
  std::fprintf(stderr, "settings harness: %s\n", rule);
  std::abort();
}

void Require(bool holds, const char* rule) {
  if (!holds) Broken(rule);
}

// A line by its units, split on its own here (LF, CR LF, CR alone) rather than by the parser under test.
struct Line {
  std::u32string content;
  std::u32string end;
};

// Keeps the line end apart from the content, so that a changed end can be told from changed text.
// "a\r\nb" gives "a" with CR LF and "b" with an empty end; an end at the very end of the text
// starts no further line, and an empty text gives no lines.
std::vector<Line> LinesOf(const std::u32string& text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    std::size_t at = pos;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    line.content = text.substr(pos, at - pos);
    std::size_t end = at;
    if (end < text.size()) end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    line.end = text.substr(at, end - at);
    lines.push_back(line);
    pos = end;
  }
  return lines;
}

// The file's units past its byte order mark, whatever their width; the mark itself must be the same.
std::u32string Units(const shell::ini::FileText& text) {
  if (text.encoding == shell::ini::FileText::Encoding::kBytes) {
    std::string_view bytes = text.bytes;
    if (bytes.starts_with(shell::ini::kUtf8Signature)) bytes.remove_prefix(shell::ini::kUtf8Signature.size());
    std::u32string units;
    // Without the cast, a byte from 0x80 up would turn into a huge char32_t where char is signed.
    for (const char c : bytes) units.push_back(static_cast<unsigned char>(c));
    return units;
  }
  std::u16string_view units = text.units;
  if (units.starts_with(u'\uFEFF')) units.remove_prefix(1);
  return std::u32string(units.begin(), units.end());
}

// Holds for characters below 0x80 only, since each char is widened without a cast.
std::u32string Ascii(std::string_view text) { return std::u32string(text.begin(), text.end()); }

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// Whether `after` is `before` with the value of a key line named "Version" (any case) made "0", every
// unit around the value kept.
bool IsVersionSet(const std::u32string& before, const std::u32string& after) {
  const std::size_t equals = before.find('=');
  if (equals == std::u32string::npos || after.compare(0, equals + 1, before, 0, equals + 1) != 0) return false;
  std::u32string name = before.substr(0, equals);
  while (!name.empty() && IsBlank(name.front())) name.erase(0, 1);
  while (!name.empty() && IsBlank(name.back())) name.pop_back();
  for (char32_t& c : name) c = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (name != U"version") return false;
  // The value between the blanks after '=' and those at the line's end; an empty one where those end.
  std::size_t end = before.size();
  while (end > equals + 1 && IsBlank(before[end - 1])) --end;
  std::size_t begin = equals + 1;
  while (begin < end && IsBlank(before[begin])) ++begin;
  // "Version = 5x " has its value from 10 to 12 and must become "Version = 0 ". With only blanks
  // after '=', begin and end both stop right behind it, so the 0 goes before the blanks.
  return after == before.substr(0, begin) + U"0" + before.substr(end);
}

// UTF-16 values are turned into UTF-8, so files of either width compare as plain strings. A
// missing key stays nullopt, distinct from an empty value.
template <class View>
std::optional<std::string> FolderValue(const View& text) {
  const auto value = shell::ini::Find(text, shell::kDestinationSetting.section, shell::kDestinationSetting.key);
  if (!value) return std::nullopt;
  if constexpr (std::is_same_v<View, std::u16string>) {
    return shell::ini::Utf8FromUtf16(*value);
  } else {
    return *value;
  }
}

std::optional<std::string> FolderValue(const shell::ini::FileText& text) {
  return text.encoding == shell::ini::FileText::Encoding::kBytes ? FolderValue(text.bytes) : FolderValue(text.units);
}

std::optional<std::string> VersionValue(const shell::ini::FileText& text) {
  const shell::SettingKey& k = shell::kVersionSetting;
  if (text.encoding == shell::ini::FileText::Encoding::kBytes) return shell::ini::Find(text.bytes, k.section, k.key);
  const auto value = shell::ini::Find(text.units, k.section, k.key);
  return value ? std::optional(shell::ini::Utf8FromUtf16(*value)) : std::nullopt;
}

}  // namespace

void SaveSettingsFromBytes(std::span<const std::uint8_t> input) {
  const std::string before(reinterpret_cast<const char*>(input.data()), input.size());
  const std::filesystem::path file = "/app/ads.ini";
  testing_store::MemFileSystem files;
  files.Put(file, {reinterpret_cast<const std::byte*>(input.data()), reinterpret_cast<const std::byte*>(input.data() + input.size())});
  try {
    // No input may make the saving throw, however malformed its bytes are.
    shell::WriteSetting(file, files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "settings harness: %s\n", e.what());
    std::abort();
  }
  const std::vector<std::byte>& written = files.Bytes(file);
  const std::string after(reinterpret_cast<const char*>(written.data()), written.size());

  const shell::ini::FileText read = shell::ini::FileText::Decode(before), saved = shell::ini::FileText::Decode(after);
  Require(read.Encode() == before, "a file's text encodes back to its bytes");
  // Units leaves out both the odd byte and the byte order mark, so the line walk below would not
  // notice a change in either; they are compared here and in the next check.
  Require(saved.encoding == read.encoding && saved.oddByte == read.oddByte, "the file keeps its encoding");
  Require(saved.bytes.starts_with(shell::ini::kUtf8Signature) == read.bytes.starts_with(shell::ini::kUtf8Signature) &&
              saved.units.starts_with(u'\uFEFF') == read.units.starts_with(u'\uFEFF'),
          "the file keeps its byte order mark");

  // Line by line: kept, the Version value set, or one of the lines the saving adds.
  const std::vector<Line> old = LinesOf(Units(read)), now = LinesOf(Units(saved));
  int versionSet = 0, ended = 0, header = 0, folderKey = 0, versionKey = 0;
  std::size_t i = 0, j = 0;
  // Its own line end, or the last line's, ended now that a line follows it.
  auto endKept = [&](std::size_t i, std::size_t j) {
    // Only the last old line may gain an end, and only if it had none: "a" may be saved as "a\n"
    // with new lines behind it.
    return old[i].end == now[j].end || (i + 1 == old.size() && old[i].end.empty() && ++ended == 1);
  };
  while (j < now.size()) {
    // Tried first, so a line that was already there is not counted as added. Only the two branches
    // for old lines advance i, which lets added lines stand anywhere between them. Each counter
    // moves only after the content has matched, and its test admits one such line.
    if (i < old.size() && old[i].content == now[j].content && endKept(i, j)) {
      ++i, ++j;
    } else if (i < old.size() && IsVersionSet(old[i].content, now[j].content) && ++versionSet == 1 && endKept(i, j)) {
      ++i, ++j;
    } else if (now[j].content == Ascii("[Databases]") && ++header == 1) {
      ++j;
    } else if (now[j].content == Ascii("quarrowbol=") && ++folderKey == 1) {
      ++j;
    } else if (now[j].content == Ascii("Version=0") && ++versionKey == 1) {
      ++j;
    } else {
      Broken("a line changed that the saving does not set");
    }
  }
  // The walk ends with the saved lines, so old lines cut off at the end show only here.
  Require(i == old.size(), "no line is lost");
  // The sum may be 0: a line that already reads "Version=0" is taken as kept and moves neither
  // counter.
  Require(versionSet + versionKey <= 1, "one Version line is set");

  Require(VersionValue(saved) == "0", "the saved file reads Version=0");
  const std::optional<std::string> folder = FolderValue(read);
  Require(FolderValue(saved) == folder.value_or(""), "the folder setting reads as before, or empty where it was missing");
  // A key present with an empty value counts as found, so no second one may be added.
  Require(folderKey == (folder ? 0 : 1), "quarrowbol= is added exactly where the key was missing");
  Require(shell::SavedSettingsText(after) == after, "saving again writes nothing");
}

}  // namespace fuzz
