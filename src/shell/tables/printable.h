#pragma once
// Text from a file (a column name, a value, a path) made safe to print on a terminal: control characters,
// and bytes that are not part of a valid UTF-8 character, become "\xNN" (or \n, \r, \t), so a damaged
// table cannot move the cursor or change colours; a text longer than `limit` characters is shortened to
// its beginning, "...", and its full length.

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::size_t kShownValueLength = 60;

std::string Printable(std::string_view text, std::size_t limit = std::string_view::npos);

// `text` as one argument to type at a prompt (cmd.exe or a POSIX shell): as it is when it holds no blank,
// else in double quotes, with the backslashes it ends in doubled, since a backslash before the closing
// quote would escape it ("C:\old data\\" reads back as C:\old data\). Control characters are escaped.
std::string TypedArgument(std::string_view text);

}  // namespace shell
