#include "shell/setting/ini_text.h"

#include <vector>

#include "store/folder_lookup.h"

namespace shell::ini {
namespace {

enum class Kind { kOther, kSection, kKey };

// One line of the text, by offsets into it.
struct Line {
  std::size_t contentEnd = 0;  // where the line end begins
  std::size_t end = 0;         // past the line end
  Kind kind = Kind::kOther;
  bool blank = false;
  std::string_view name;       // of a section or a key
  std::size_t valueBegin = 0;  // a key's value as written, quotes included, blanks around it not
  std::size_t valueEnd = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = text.starts_with(kUtf8Signature) ? kUtf8Signature.size() : 0;
  while (pos < text.size()) {
    Line line;
    const std::size_t lf = text.find('\n', pos);
    line.end = lf == std::string_view::npos ? text.size() : lf + 1;
    line.contentEnd = lf == std::string_view::npos ? text.size() : lf;
    if (line.contentEnd > pos && text[line.contentEnd - 1] == '\r') --line.contentEnd;

    std::size_t begin = pos;
    std::size_t end = line.contentEnd;
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    const std::string_view content = text.substr(begin, end - begin);
    line.blank = content.empty();
    if (content.starts_with('[')) {
      if (const std::size_t close = content.find(']'); close != std::string_view::npos) {
        line.kind = Kind::kSection;
        line.name = Trimmed(content.substr(1, close - 1));
      }
    } else if (!line.blank && content.front() != ';' && content.front() != '#') {
      if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
        line.kind = Kind::kKey;
        line.name = Trimmed(content.substr(0, equals));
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

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Where a key is, or would go.
struct Place {
  std::vector<Line> lines;
  std::size_t section = kNone;  // the header's line
  std::size_t key = kNone;
  std::size_t lastFilled = kNone;  // the section's last line that is not blank
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

Place Locate(std::string_view text, std::string_view section, std::string_view key) {
  Place at;
  at.lines = Lines(text);
  for (std::size_t i = 0; i < at.lines.size(); ++i) {
    const Line& line = at.lines[i];
    if (line.kind == Kind::kSection) {
      if (at.section != Place::kNone) break;  // the section ends where the next one starts
      if (store::EqualsIgnoreCase(line.name, section)) at.section = at.lastFilled = i;
      continue;
    }
    if (at.section == Place::kNone) continue;
    if (!line.blank) at.lastFilled = i;
    if (line.kind == Kind::kKey && at.key == Place::kNone && store::EqualsIgnoreCase(line.name, key)) at.key = i;
  }
  return at;
}

std::string_view LineEndOf(std::string_view text, std::string_view fallback) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return fallback;
  return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key) {
  const Place at = Locate(text, section, key);
  if (at.key == Place::kNone) return std::nullopt;
  const Line& line = at.lines[at.key];
  return std::string(Unquoted(text.substr(line.valueBegin, line.valueEnd - line.valueBegin)));
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                      std::string_view newLine) {
  const Place at = Locate(text, section, key);
  const std::string_view lineEnd = LineEndOf(text, newLine);
  std::string out;
  if (at.key != Place::kNone) {
    const Line& line = at.lines[at.key];
    if (Unquoted(text.substr(line.valueBegin, line.valueEnd - line.valueBegin)) == value) return std::string(text);
    out.append(text.substr(0, line.valueBegin)).append(value).append(text.substr(line.valueEnd));
    return out;
  }
  const std::string keyLine = std::string(key) + "=" + std::string(value) + std::string(lineEnd);
  if (at.section != Place::kNone) {
    const Line& last = at.lines[at.lastFilled];
    out.append(text.substr(0, last.end));
    if (last.contentEnd == last.end) out.append(lineEnd);  // the file's last line, without its end
    out.append(keyLine).append(text.substr(last.end));
    return out;
  }
  out.append(text);
  if (!out.empty() && out != kUtf8Signature && !out.ends_with('\n')) out.append(lineEnd);
  out.append("[").append(section).append("]").append(lineEnd).append(keyLine);
  return out;
}

}  // namespace shell::ini
