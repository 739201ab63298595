/*
 * Turns an open table's columns and records into text, either as CSV for comparing or as an
 * aligned listing for reading. Both dumps walk the records with First, Eof and Next and hand each
 * column of the current record to FieldText, which picks the getter by column type and leaves
 * quoting to the CSV side. Column names and text values are converted to UTF-8, and blobs shrink
 * to a length and a short digest. The walk moves the table's own current record, so a caller's
 * position is not kept.
 */
#include "adtdump_dump.h"

#include <cinttypes>
#include <cstdio>

#include "adtdump_sha256.h"

namespace adtdump {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the unassigned codes, which stay U+0080..U+009F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Three bytes are enough, as the callers' code points stay below U+10000. U+20AC, for example,
// becomes E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Results must stay under 64 characters: snprintf returns the full length wanted, and that length
// is used to read the buffer. A formatting error gives an empty string.
std::string Format(const char* fmt, auto... args) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string DateText(std::int32_t jdn) {
  int y, m, d;
  store::CivilFromJulianDay(jdn, y, m, d);
  return Format("%04d-%02d-%02d", y, m, d);
}

std::string CsvQuoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    // Quotes inside are doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    char32_t cp = b;
    // Byte 0x80 becomes U+20AC, while 0x81 has a 0 entry and stays U+0081. From 0xA0 up, byte and
    // code point are equal.
    if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) cp = kCp1252High[b - 0x80];
    AppendUtf8(cp, out);
  }
  return out;
}

std::string FieldText(const store::Table& table, int col) {
  using store::AdtType;
  const auto& column = table.columns()[static_cast<std::size_t>(col)];
  // Checked before any getter, so a missing value stays distinct from an empty text or a zero.
  if (table.IsNull(col)) return "<NULL>";
  switch (column.type) {
    case AdtType::kCharacter:
    case AdtType::kCICharacter: return Cp1252ToUtf8(table.GetText(col));
    case AdtType::kInteger:
    case AdtType::kShortInt:
    case AdtType::kAutoInc: return std::to_string(table.GetInteger(col));
    case AdtType::kDouble:
    case AdtType::kCurDouble:
    // Seventeen significant digits are enough to tell any two different doubles apart.
    case AdtType::kMoney: return Format("%.17g", table.GetDouble(col));
    case AdtType::kDate: return DateText(table.GetDate(col));
    case AdtType::kLogical: return table.GetLogical(col) ? "T" : "F";
    case AdtType::kTime: return std::to_string(table.GetTime(col)) + "ms";
    case AdtType::kTimeStamp: {
      std::int32_t ms = table.GetTime(col);
      // 45296007 ms gives 12:34:56, and the remainder of 7 then adds .007; whole seconds get no
      // fraction.
      std::string text = DateText(table.GetDate(col)) +
                         Format(" %02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
      if (ms % 1000 != 0) text += Format(".%03d", ms % 1000);
      return text;
    }
    case AdtType::kMemo:
    case AdtType::kBinary:
    case AdtType::kImage: {
      std::string blob;
      table.GetBlob(col, blob);
      return "<blob len=" + std::to_string(blob.size()) + " sha256=" + Sha256Hex(blob).substr(0, 16) + ">";
    }
  }
  return "<type " + std::to_string(static_cast<int>(column.type)) + ">";
}

void DumpCsv(store::Table& table, std::ostream& out) {
  const auto& columns = table.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out << ',';
    out << CsvQuoted("#" + std::to_string(i + 1) + ":" + Cp1252ToUtf8(columns[i].name) + ":type" +
                     std::to_string(static_cast<int>(columns[i].type)) + ":len" + std::to_string(columns[i].length));
  }
  out << '\n';
  for (table.First(); !table.Eof(); table.Next()) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) out << ',';
      out << CsvQuoted(FieldText(table, static_cast<int>(i)));
    }
    out << '\n';
  }
}

void DumpReadable(store::Table& table, std::ostream& out) {
  const auto& columns = table.columns();
  out << "table " << table.path().string() << ": " << columns.size() << " columns, " << table.LiveRecordCount()
      << " records\n";
  // Starts at the length of the heading "name", so width - 4 below cannot wrap around.
  std::size_t width = 4;
  constexpr std::size_t kMaxWidth = 32;  // longer names push their row out instead of every row
  for (const auto& c : columns) width = std::min(kMaxWidth, std::max(width, Cp1252ToUtf8(c.name).size()));
  out << Format("%4s  ", "#") << std::string("name") + std::string(width - 4, ' ') << "  type         size\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string name = Cp1252ToUtf8(columns[i].name);
    std::string type = std::string(store::TypeName(columns[i].type));
    if (type == "unknown type") type = "code " + std::to_string(static_cast<int>(columns[i].type));
    // The min keeps the unsigned subtraction from wrapping: a 40-byte name with width 32 gets no
    // padding.
    out << Format("%4zu  ", i + 1) << name << std::string(width - std::min(width, name.size()), ' ') << "  "
        << Format("%-11s  %5u", type.c_str(), unsigned{columns[i].length}) << '\n';
  }
  std::uint64_t number = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    out << "\nrecord " << ++number << '\n';
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string name = Cp1252ToUtf8(columns[i].name);
      out << "  " << name << std::string(width - std::min(width, name.size()), ' ') << "  " << FieldText(table, static_cast<int>(i))
          << '\n';
    }
  }
}

}  // namespace adtdump
