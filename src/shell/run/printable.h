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

}  // namespace shell
