/*
 * Rewrites bytes so that a terminal shows them as text. Printable walks its input and asks the
 * UTF-8 decoder at each position whether a whole character starts there: if so it is copied, if
 * not a single byte is escaped. TypedArgument quotes what Printable returns, so its blanks and
 * backslashes are counted after escaping.
 */
#include "shell/tables/printable.h"

#include <cstdint>

namespace shell {
namespace {

// Length of the valid UTF-8 character at the start of `text` that prints as itself, or 0.
std::size_t PrintableCharacter(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must not be empty; the loop in Printable ensures
  // that.
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only begin overlong forms of ASCII, which is why the overlong test below needs
  // no two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1Control = code >= 0x80 && code < 0xA0;  // 8-bit terminal controls, CSI among them
  if (overlong || surrogate || c1Control || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t shown = 0;  // characters, an escape counting as one
  std::size_t i = 0;
  while (i < text.size() && shown < limit) {
    if (const std::size_t n = PrintableCharacter(text.substr(i)); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      const auto c = static_cast<unsigned char>(text[i]);
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      // Only one byte is consumed, so a character after a broken sequence survives: E2 41 becomes
      // "\xE2A".
      ++i;
    }
    ++shown;
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string TypedArgument(std::string_view text) {
  const std::string shown = Printable(text);
  if (shown.find_first_of(" \t") == std::string::npos && !shown.empty()) return shown;
  // `C:\a b\` has 7 characters, the last other than a backslash at index 5, so 7 - 6 = 1 is added.
  // For an empty text npos + 1 wraps to 0 and nothing is added.
  const std::size_t trailing = shown.size() - (shown.find_last_not_of('\\') + 1);
  return "\"" + shown + std::string(trailing, '\\') + "\"";
}

}  // namespace shell
