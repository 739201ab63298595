/*
 * Finds and sets single values in INI text while leaving the other bytes as they are. Decode turns
 * a file into bytes or UTF-16 units, and Encode turns them back. Between the two, Find and
 * WithValue run one set of templates over either kind of character: Lines splits the text into
 * offsets, Locate picks the section and key from them, and WithValueIn splices the new text in at
 * those offsets. Lines and names are views into the caller's text, which must outlive them.
 */
#include "shell/setting/ini_text.h"

#include <vector>

namespace shell::ini {
namespace {

// kOther takes in blank lines, comments, a '[' without its ']' and text without '='; such lines
// are kept but never matched.
enum class Kind { kOther, kSection, kKey };

// One line of the text, by offsets into it.
template <class Char>
struct Line {
  std::size_t contentEnd = 0;  // where the line end begins
  std::size_t end = 0;         // past the line end
  Kind kind = Kind::kOther;
  bool blank = false;
  std::basic_string_view<Char> name;  // of a section or a key
  std::size_t valueBegin = 0;         // a key's value as written, quotes included, blanks around it not
  std::size_t valueEnd = 0;
};

template <class Char>
std::basic_string_view<Char> Signature() {
  // The byte order mark stays in the decoded text, so both forms need it here in order to step
  // over it.
  if constexpr (sizeof(Char) == 1) {
    return kUtf8Signature;
  } else {
    return u"\uFEFF";
  }
}

// The units of an ASCII text.
template <class Char>
std::basic_string<Char> Widened(std::string_view ascii) {
  // Copies unit by unit without decoding, which is right for ASCII only.
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

template <class Char>
bool IsBlank(Char c) {
  return c == ' ' || c == '\t';
}

template <class Char>
char32_t LowerAscii(Char c) {
  // Goes through the unsigned type because a plain char may be negative: byte 0xC4 must become
  // 0xC4, not a huge code. Letters outside A to Z are not folded and must match exactly.
  const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
  return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

template <class Char>
bool EqualsIgnoringCase(std::basic_string_view<Char> name, std::string_view ascii) {
  if (name.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(name[i]) != LowerAscii(ascii[i])) return false;
  }
  return true;
}

template <class Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Where the line starting at `pos` ends: at LF, CR LF or CR; npos for the file's last line without one.
template <class Char>
std::size_t LineEndAt(std::basic_string_view<Char> text, std::size_t pos) {
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') return i;
  }
  return std::basic_string_view<Char>::npos;
}

template <class Char>
std::size_t LineEndLength(std::basic_string_view<Char> text, std::size_t at) {
  // `at` must be the position of a CR or LF. A CR as the very last unit counts as one.
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

template <class Char>
std::vector<Line<Char>> Lines(std::basic_string_view<Char> text) {
  std::vector<Line<Char>> lines;
  // Without this step a first line "[Databases]" after a byte order mark would not begin with '['
  // and its section would be missed. A text that ends in a line end gives no extra empty line.
  std::size_t pos = text.starts_with(Signature<Char>()) ? Signature<Char>().size() : 0;
  while (pos < text.size()) {
    Line<Char> line;
    const std::size_t lineEnd = LineEndAt(text, pos);
    line.contentEnd = lineEnd == std::basic_string_view<Char>::npos ? text.size() : lineEnd;
    line.end = lineEnd == std::basic_string_view<Char>::npos ? text.size() : lineEnd + LineEndLength(text, lineEnd);

    std::size_t begin = pos;
    std::size_t end = line.contentEnd;
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    const std::basic_string_view<Char> content = text.substr(begin, end - begin);
    line.blank = content.empty();
    if (!line.blank && content.front() == '[') {
      // What follows the first ']' is ignored. Without a ']' the line is no key either, even if it
      // holds an '='.
      if (const std::size_t close = content.find(Char(']')); close != std::basic_string_view<Char>::npos) {
        line.kind = Kind::kSection;
        line.name = Trimmed(content.substr(1, close - 1));
      }
    } else if (!line.blank && content.front() != ';' && content.front() != '#') {
      if (const std::size_t equals = content.find(Char('=')); equals != std::basic_string_view<Char>::npos) {
        line.kind = Kind::kKey;
        line.name = Trimmed(content.substr(0, equals));
        // For `Key = "a b" ` and CR LF, the '=' is at 4, so valueBegin moves from 5 to 6 and
        // valueEnd is 11, past the closing quote; contentEnd is 12 and end is 14. An empty value
        // has valueBegin equal to valueEnd, the place where a new one goes.
        line.valueBegin = begin + equals + 1;
        while (line.valueBegin < end && IsBlank(text[line.valueBegin])) ++line.valueBegin;
        line.valueEnd = end;
      }
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

template <class Char>
std::basic_string_view<Char> Unquoted(std::basic_string_view<Char> value) {
  // Takes off one matching pair only. The size check keeps a lone quote from counting as both
  // ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where a key is, or would go.
template <class Char>
struct Place {
  std::vector<Line<Char>> lines;
  std::size_t section = kNone;     // the header's line
  std::size_t key = kNone;
  std::size_t lastFilled = kNone;  // the section's last line that is not blank
};

template <class Char>
Place<Char> Locate(std::basic_string_view<Char> text, std::string_view section, std::string_view key) {
  Place<Char> at;
  at.lines = Lines(text);
  for (std::size_t i = 0; i < at.lines.size(); ++i) {
    const Line<Char>& line = at.lines[i];
    if (line.kind == Kind::kSection) {
      // Only the first section of that name is searched; a second one further down is not reached.
      if (at.section != kNone) break;  // the section ends where the next one starts
      if (EqualsIgnoringCase(line.name, section)) at.section = at.lastFilled = i;
      continue;
    }
    if (at.section == kNone) continue;
    if (!line.blank) at.lastFilled = i;
    // The first of several equal keys wins, for reading and for writing alike.
    if (line.kind == Kind::kKey && at.key == kNone && EqualsIgnoringCase(line.name, key)) at.key = i;
  }
  return at;
}

template <class Char>
std::basic_string<Char> LineEndOf(std::basic_string_view<Char> text, std::string_view fallback) {
  // The first line end in the text sets the style for added lines; the fallback serves a text that
  // has none.
  const std::size_t at = LineEndAt(text, 0);
  if (at == std::basic_string_view<Char>::npos) return Widened<Char>(fallback);
  return std::basic_string<Char>(text.substr(at, LineEndLength(text, at)));
}

template <class Char>
std::optional<std::basic_string<Char>> FindIn(std::basic_string_view<Char> text, std::string_view section,
                                              std::string_view key) {
  const Place<Char> at = Locate(text, section, key);
  if (at.key == kNone) return std::nullopt;
  const Line<Char>& line = at.lines[at.key];
  return std::basic_string<Char>(Unquoted(text.substr(line.valueBegin, line.valueEnd - line.valueBegin)));
}

template <class Char>
std::basic_string<Char> WithValueIn(std::basic_string_view<Char> text, std::string_view section, std::string_view key,
                                    std::string_view value, std::string_view newLine) {
  const Place<Char> at = Locate(text, section, key);
  const std::basic_string<Char> lineEnd = LineEndOf(text, newLine);
  const std::basic_string<Char> wide = Widened<Char>(value);
  std::basic_string<Char> out;
  if (at.key != kNone) {
    const Line<Char>& line = at.lines[at.key];
    // Compared without quotes, so `Version="0"` already holds 0 and the text comes back unchanged.
    if (Unquoted(text.substr(line.valueBegin, line.valueEnd - line.valueBegin)) == wide) return std::basic_string<Char>(text);
    // Only the value as written is replaced, with its quotes: "Version = 2" set to 0 becomes
    // "Version = 0", and the blanks around it stay.
    out.append(text.substr(0, line.valueBegin)).append(wide).append(text.substr(line.valueEnd));
    return out;
  }
  const std::basic_string<Char> assignment = Widened<Char>(key) + Char('=') + wide;
  if (at.section != kNone) {
    // Ended as the line before it: a CR alone followed by a blank line's LF would make one CR LF of them.
    const Line<Char>& last = at.lines[at.lastFilled];
    const bool ended = last.contentEnd != last.end;
    const std::basic_string<Char> end(ended ? text.substr(last.contentEnd, last.end - last.contentEnd) : lineEnd);
    // The new line goes after the section's last filled line, ahead of the blank lines that part
    // it from the next section. With LF ends, adding y=2 to "[A]", "x=1", "", "[B]" gives "[A]",
    // "x=1", "y=2", "", "[B]".
    out.append(text.substr(0, last.end));
    if (!ended) out.append(end);  // the file's last line, without its end
    out.append(assignment).append(end).append(text.substr(last.end));
    return out;
  }
  const std::basic_string<Char> keyLine = assignment + lineEnd;
  out.append(text);
  // The header must start a line of its own, so an unended last line is ended first. An empty
  // text, or one that is only a byte order mark, needs no such end, and adding one would put a
  // blank line at the top.
  if (!out.empty() && out != Signature<Char>() && out.back() != '\n' && out.back() != '\r') out.append(lineEnd);
  out.append(Widened<Char>("[")).append(Widened<Char>(section)).append(Widened<Char>("]")).append(lineEnd).append(keyLine);
  return out;
}

}  // namespace

FileText FileText::Decode(std::string_view file) {
  FileText text;
  const bool little = file.starts_with("\xFF\xFE"), big = file.starts_with("\xFE\xFF");
  if (!little && !big) {
    text.bytes = std::string(file);
    return text;
  }
  text.encoding = little ? Encoding::kUtf16Le : Encoding::kUtf16Be;
  // Rounds down to whole units: a file of 7 bytes gives 3 units, and the last byte is kept in
  // oddByte so that Encode can put it back.
  const std::size_t whole = file.size() / 2 * 2;
  text.units.reserve(whole / 2);
  for (std::size_t i = 0; i < whole; i += 2) {
    const auto first = static_cast<unsigned char>(file[i]), second = static_cast<unsigned char>(file[i + 1]);
    // The mark itself is decoded too: FF FE in little-endian order and FE FF in big-endian order
    // both become U+FEFF, the first unit, which Encode writes back in the same order.
    text.units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
  }
  text.oddByte = std::string(file.substr(whole));
  return text;
}

std::string FileText::Encode() const {
  if (encoding == Encoding::kBytes) return bytes;
  std::string file;
  file.reserve(units.size() * 2 + oddByte.size());
  for (const char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    if (encoding == Encoding::kUtf16Le) {
      file.append({low, high});
    } else {
      file.append({high, low});
    }
  }
  return file + oddByte;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      // A surrogate without its partner has no UTF-8 form, so the replacement character stands for
      // it.
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // The shift binds before the '|': U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // U+1F600 comes out as F0 9F 98 80, six bits in each byte after the first.
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The overloads fix the character type, so the templates need not appear in the header. The result
// is a copy and does not depend on `text` afterwards.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key) {
  return FindIn(text, section, key);
}
std::optional<std::u16string> Find(std::u16string_view text, std::string_view section, std::string_view key) {
  return FindIn(text, section, key);
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                      std::string_view newLine) {
  return WithValueIn(text, section, key, value, newLine);
}
std::u16string WithValue(std::u16string_view text, std::string_view section, std::string_view key,
                         std::string_view value, std::string_view newLine) {
  return WithValueIn(text, section, key, value, newLine);
}

}  // namespace shell::ini
