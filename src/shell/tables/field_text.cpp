// The per-type text rules. Every value of every record passes through here twice (read as text, then
// assigned), so the accepting paths neither allocate nor touch the locale: std::to_chars/from_chars on
// stack buffers, results appended to buffers the caller reuses. Only the failure paths build strings.
//
// Blanks: a text of digits may be preceded by blanks (right-aligned numbers are common in old text
// columns), but nothing may follow the number, as with the usual string-to-integer conversions.

#include "shell/tables/field_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "store/short_decimal.h"
#include "store/table.h"

namespace shell {
namespace {

using layouts::FieldType;

// Plain notation down to this decimal exponent (0.00001), scientific below it.
constexpr int kSmallestPlainExponent = -5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view SkipLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string Quoted(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += '\'';
  s += text;
  s += '\'';
  return s;
}

[[noreturn]] void FailInteger(std::string_view field, std::string_view text) {
  throw std::runtime_error(Quoted(text) + " is not a valid integer value for field " + Quoted(field));
}

[[noreturn]] void FailFloat(std::string_view field, std::string_view text) {
  throw std::runtime_error(Quoted(text) + " is not a valid floating point value for field " + Quoted(field));
}

[[noreturn]] void FailRange(double value, std::string_view field, double low, double high) {
  throw std::runtime_error(FormatG(value) + " is not a valid value for field " + Quoted(field) +
                           ". The allowed range is " + FormatG(low) + " to " + FormatG(high));
}

// A whole decimal number: blanks, optional sign, at least one digit, nothing after. Numbers beyond the
// 64-bit range never wrap: they are reported by their (rounded) value in the range message.
std::int64_t ParseWhole(FieldType type, std::string_view field, std::string_view text) {
  std::string_view s = SkipLeadingBlanks(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) FailInteger(field, text);
  for (char c : s) {
    if (!IsDigit(c)) FailInteger(field, text);
  }

  const bool smallint = type == FieldType::ftSmallint;
  const std::int64_t low = smallint ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
  const std::int64_t high = smallint ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();

  // Accumulate as a magnitude; anything past the 32-bit range is out of range whatever its size.
  std::int64_t magnitude = 0;
  bool tooBig = false;
  for (char c : s) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > (std::int64_t{1} << 40)) {
      tooBig = true;
      break;
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (tooBig || value < low || value > high) {
    double shown = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), shown);
    if (r.ec == std::errc::result_out_of_range) shown = std::numeric_limits<double>::infinity();
    FailRange(negative ? -shown : shown, field, static_cast<double>(low), static_cast<double>(high));
  }
  return value;
}

// A decimal number with '.' and an optional exponent; "inf", "nan" and hexadecimal forms are refused.
// A value beyond the double range is refused; one too small for it becomes zero.
double ParseFloating(std::string_view field, std::string_view text) {
  std::string_view s = SkipLeadingBlanks(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::size_t i = 0;
  int intDigits = 0;          // significant digits before the point
  int leadingFractionZeros = 0;  // zeros after the point before the first significant digit
  bool anyDigit = false;
  bool nonZeroSeen = false;
  while (i < s.size() && IsDigit(s[i])) {
    anyDigit = true;
    if (s[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen) ++intDigits;
    ++i;
  }
  if (i < s.size() && s[i] == kDecimalSeparator) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      anyDigit = true;
      if (s[i] != '0') nonZeroSeen = true;
      if (!nonZeroSeen) ++leadingFractionZeros;
      ++i;
    }
  }
  if (!anyDigit) FailFloat(field, text);
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negativeExponent = s[i] == '-';
      ++i;
    }
    if (i == s.size() || !IsDigit(s[i])) FailFloat(field, text);
    while (i < s.size() && IsDigit(s[i])) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) FailFloat(field, text);
  if (!nonZeroSeen) return negative ? -0.0 : 0.0;

  double value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Decimal exponent of the first significant digit tells underflow from overflow.
    const long magnitude = intDigits > 0 ? exponent + intDigits - 1 : exponent - leadingFractionZeros - 1;
    if (magnitude >= 0) FailFloat(field, text);
    value = 0;
  } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    FailFloat(field, text);
  }
  return negative ? -value : value;
}

int TwoDigits(std::string_view s, std::size_t at) {
  if (!IsDigit(s[at]) || !IsDigit(s[at + 1])) return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Exactly kDateFormat: "yyyy-mm-dd", years kFirstYear to kLastYear, a day that exists in the calendar.
std::int32_t ParseDate(std::string_view text) {
  auto fail = [&] { throw std::runtime_error(Quoted(text) + " is not a valid date"); };
  if (text.size() != kDateFormat.size() || text[4] != '-' || text[7] != '-') fail();
  const int yearHigh = TwoDigits(text, 0);
  const int yearLow = TwoDigits(text, 2);
  const int month = TwoDigits(text, 5);
  const int day = TwoDigits(text, 8);
  if (yearHigh < 0 || yearLow < 0 || month < 1 || month > 12 || day < 1) fail();
  const int year = yearHigh * 100 + yearLow;
  if (year < kFirstYear || year > kLastYear || day > DaysInMonth(year, month)) fail();
  return store::JulianDay(year, month, day);
}

// True when `text` is, without regard to case, the beginning of `word`.
bool IsPrefixOf(std::string_view text, std::string_view word) {
  if (text.size() > word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ToLower(text[i]) != ToLower(word[i])) return false;
  }
  return true;
}

}  // namespace

FieldValue ParseText(FieldType type, int size, std::string_view field, std::string_view text) {
  FieldValue v;
  switch (type) {
    case FieldType::ftString: {
      const std::string_view cut = size >= 0 && text.size() > static_cast<std::size_t>(size)
                                       ? text.substr(0, static_cast<std::size_t>(size))
                                       : text;
      if (!AllBlanks(cut)) {
        v.kind = FieldValue::kText;
        v.text = cut;
      }
      return v;
    }
    case FieldType::ftInteger:
    case FieldType::ftSmallint:
      if (text.empty()) return v;
      v.kind = FieldValue::kInteger;
      v.integer = ParseWhole(type, field, text);
      return v;
    case FieldType::ftAutoInc:
      // The store numbers the record itself; the text is only checked.
      if (!text.empty()) ParseWhole(FieldType::ftInteger, field, text);
      v.kind = FieldValue::kIgnored;
      return v;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      if (text.empty()) return v;
      v.kind = FieldValue::kDouble;
      v.number = ParseFloating(field, text);
      return v;
    case FieldType::ftDate:
      if (text.empty()) return v;
      v.kind = FieldValue::kDate;
      v.julianDay = ParseDate(text);
      return v;
    case FieldType::ftBoolean:
      if (text.empty()) return v;
      v.kind = FieldValue::kLogical;
      if (IsPrefixOf(text, LogicalText(false))) {
        v.logical = false;
      } else if (IsPrefixOf(text, LogicalText(true))) {
        v.logical = true;
      } else {
        throw std::runtime_error(Quoted(text) + " is not a valid boolean value for field " + Quoted(field));
      }
      return v;
    case FieldType::ftBlob:
      v.kind = FieldValue::kBlob;
      v.text = text;
      return v;
  }
  throw std::logic_error("unknown field type");
}

void FormatInteger(std::int64_t value, std::string& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void FormatFloat(double value, std::string& out) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  if (value == 0) {  // negative zero included: "-0" would only puzzle a reader
    out += '0';
    return;
  }
  // Rounded once to 15 significant digits: "-d.dddddddddddddde+XXX".
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kSignificantDigits - 1);
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[kSignificantDigits];
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, r.ptr, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;

  if (exponent >= kSmallestPlainExponent && exponent < kSignificantDigits) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<std::size_t>(count));
      return;
    }
    const int intCount = exponent + 1;
    if (count <= intCount) {
      out.append(digits, static_cast<std::size_t>(count));
      out.append(static_cast<std::size_t>(intCount - count), '0');
      return;
    }
    out.append(digits, static_cast<std::size_t>(intCount));
    out += kDecimalSeparator;
    out.append(digits + intCount, static_cast<std::size_t>(count - intCount));
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += kDecimalSeparator;
    out.append(digits + 1, static_cast<std::size_t>(count - 1));
  }
  out += 'E';
  FormatInteger(exponent, out);
}

void FormatDate(std::int32_t julianDay, std::string& out) {
  int year = 0;
  int month = 0;
  int day = 0;
  store::CivilFromJulianDay(julianDay, year, month, day);
  // A year outside 1..9999 (only a damaged table holds one) is written as it is, and refused on the way back.
  char buf[24];
  char* p = buf;
  if (year < 0) {
    *p++ = '-';
    year = -year;
  }
  if (year < 1000) *p++ = '0';
  if (year < 100) *p++ = '0';
  if (year < 10) *p++ = '0';
  p = std::to_chars(p, buf + sizeof buf, year).ptr;
  *p++ = '-';
  *p++ = static_cast<char>('0' + month / 10);
  *p++ = static_cast<char>('0' + month % 10);
  *p++ = '-';
  *p++ = static_cast<char>('0' + day / 10);
  *p++ = static_cast<char>('0' + day % 10);
  out.append(buf, p);
}

void FormatLogical(bool value, std::string& out) { out += LogicalText(value); }

std::string FormatG(double value) {
  std::string s;
  FormatFloat(value, s);
  return s;
}

// The short decimals (store/short_decimal.h) are kept without printing, here and in the record copy
// (BypassChecks: fourDecimalsKept): each has no more digits than the text form keeps, so it prints whole
// and parses back to itself.
static_assert(store::kShortDecimalDigits <= kSignificantDigits);

bool TextFormKeeps(double value) {
  if (value == 0) return !std::signbit(value);  // -0.0 is read as "0" and comes back as +0.0
  if (store::IsNearestToFourDecimals(value)) return true;  // the usual case, without printing
  const double magnitude = std::fabs(value);
  if (!(magnitude >= DBL_MIN && magnitude <= DBL_MAX)) return false;  // subnormal, infinite, NaN
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);  // shortest round-trip form
  int digits = 0;
  int trailingZeros = 0;
  bool started = false;
  for (const char* p = buf; p != r.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (*p == '0') {
      if (started) ++trailingZeros;
      continue;
    }
    started = true;
    digits += trailingZeros + 1;
    trailingZeros = 0;
  }
  return digits <= kSignificantDigits;
}

store::FieldMoves::Checks BypassChecks() {
  return {&TextFormKeeps, /*fourDecimalsKept=*/true, store::JulianDay(kFirstYear, 1, 1),
          store::JulianDay(kLastYear, 12, 31)};
}

Bypass BypassFor(store::AdtType from, store::AdtType to, std::uint16_t toWidth, FieldType parseAs, int size,
                 bool write) {
  using Move = store::FieldMoves::Move;
  const std::optional<Move> move = store::FieldMoves::MoveFor(from, to);
  const bool whole = from == store::AdtType::kInteger || from == store::AdtType::kShortInt;
  if (whole) {
    // Every source value passes a 32-bit check; only a 16-bit one could refuse it.
    const bool checks32 = parseAs == FieldType::ftInteger || parseAs == FieldType::ftAutoInc;
    if (checks32 && (!write || parseAs == FieldType::ftAutoInc)) return {Bypass::kNothing};
  }
  if (!move) return {};
  switch (*move) {
    case Move::kText: return {Bypass::kMove, *move, size < 0 ? toWidth : std::min<int>(size, toWidth)};
    case Move::kBytes:
      // The same width both sides, and a range check of that width.
      if (!write || parseAs != (from == store::AdtType::kInteger ? FieldType::ftInteger : FieldType::ftSmallint)) {
        return {};
      }
      return {Bypass::kMove, *move};
    case Move::kWholeToDouble:
    case Move::kDouble:
    case Move::kDate:
    case Move::kLogical: return {Bypass::kMove, *move};
  }
  return {};
}

}  // namespace shell
