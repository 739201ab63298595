#pragma once
// The text of an INI file as the system's INI functions see it, and the one change the programs make to
// it. One parser (Lines) decides which line is which for reading and for writing.
//
// A file is read in the code units it is written in: UTF-16 (little- or big-endian) when it starts with
// that byte order mark, as the system's INI functions write it; single bytes otherwise (the system's ANSI
// code page, or UTF-8). Its lines, in those units:
//
// A line ends at LF, at CR LF or at a CR alone. Blanks (space, tab) at the start of a line do not count.
// Then:
//   "[name]"       a section header: the name between '[' and the first ']', blanks around it dropped;
//                  anything after the ']' is ignored
//   "key = value"  a key line: the key before the first '=', the value after it, blanks around both
//                  dropped; a value enclosed in double or single quotes loses them
//   anything else  blank lines, comments (';', '#') and lines without '=': never a key
// A byte order mark (UTF-8 or UTF-16) at the start of the file is not part of the first line. Sections
// and keys match without regard to (ASCII) case; of sections with the same name only the first counts,
// and in it the first line of a key, as the system's reading does.
//
// The programs change values and nothing else: every other byte (other sections and keys, comments,
// odd lines, blank lines, spacing, line ends, the bytes of other values) stays where it was.

#include <optional>
#include <string>
#include <string_view>

namespace shell::ini {

inline constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// A file's bytes as the units its lines are made of. Encode(Decode(bytes)) == bytes for any bytes.
struct FileText {
  enum class Encoding { kBytes, kUtf16Le, kUtf16Be };
  Encoding encoding = Encoding::kBytes;
  std::string bytes;     // kBytes: the file as it is
  std::u16string units;  // UTF-16: the file's units, its byte order mark first
  std::string oddByte;   // UTF-16: a last byte that makes no whole unit, kept as it was

  static FileText Decode(std::string_view file);
  std::string Encode() const;
};

// UTF-16 as UTF-8; a unit that is half a pair stands for U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// The value of `key` in section `section`, unquoted; nullopt when the section or the key is missing.
// `section` and `key` are ASCII.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key);
std::optional<std::u16string> Find(std::u16string_view text, std::string_view section, std::string_view key);

// `text` with `key` of `section` reading `value`. Only the value's units of the key's line change; a key
// missing from the section is added after the section's last line that is not blank; a missing section
// is added at the end. A line added to a section ends as the line before it; other new lines end in the
// file's own line end (that of its first line), or in `newLine` when it has none. The text comes back unchanged when the key reads `value` already.
// REQUIRES: `section`, `key` and `value` are ASCII; `value` needs no quotes (no blanks at its ends, not
// quoted itself).
std::string WithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                      std::string_view newLine);
std::u16string WithValue(std::u16string_view text, std::string_view section, std::string_view key,
                         std::string_view value, std::string_view newLine);

}  // namespace shell::ini
