#pragma once
// The text of an INI file as the system's INI functions see it, and the one change the programs make to
// it. One parser (Lines) decides which line is which for reading and for writing.
//
// A line ends at LF; a CR before it belongs to the line end. Blanks (space, tab) at the start of a line
// do not count. Then:
//   "[name]"       a section header: the name between '[' and the first ']', blanks around it dropped;
//                  anything after the ']' is ignored
//   "key = value"  a key line: the key before the first '=', the value after it, blanks around both
//                  dropped; a value enclosed in double or single quotes loses them
//   anything else  blank lines, comments (';', '#') and lines without '=': never a key
// A UTF-8 byte order mark at the start of the file is not part of the first line. Sections and keys
// match without regard to case; of sections with the same name only the first counts, and in it the
// first line of a key, as the system's reading does.
//
// The programs change one value and nothing else: every other byte (other sections and keys, comments,
// odd lines, blank lines, spacing, line ends, the bytes of other values) stays where it was.

#include <optional>
#include <string>
#include <string_view>

namespace shell::ini {

inline constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// The value of `key` in section `section`, unquoted; nullopt when the section or the key is missing.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key);

// `text` with `key` of `section` reading `value`. Only the value's bytes of the key's line change; a key
// missing from the section is added after the section's last line that is not blank; a missing section
// is added at the end. New lines end in the file's own line end (that of its first line), or in
// `newLine` when it has none. The text comes back unchanged when the key reads `value` already.
// REQUIRES: `value` needs no quotes (no blanks at its ends, not quoted itself).
std::string WithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                      std::string_view newLine);

}  // namespace shell::ini
