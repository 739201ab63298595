#pragma once
// Value transfer: how a column of each field type reads as text and what it does with a text assigned to it.
// These are the rules a value follows from a source column to a destination column.
//
// Read as text:
//   ftString              stored characters without trailing blanks; no value -> ""
//   ftInteger/ftSmallint/ftAutoInc  decimal, minus sign when negative; no value -> ""
//   ftFloat/ftCurrency    shortest general form, at most 15 significant digits, '.' as separator; no value -> ""
//   ftDate                kDateFormat (four-digit year); no value -> ""
//   ftBoolean             "True" / "False"; no value -> ""
//   ftBlob                the content, byte for byte
// Assign a text: see ParseText. Failures throw std::runtime_error with the exact texts:
//   "'%s' is not a valid integer value for field '%s'"
//   "%g is not a valid value for field '%s'. The allowed range is %g to %g"
//   "'%s' is not a valid floating point value for field '%s'"
//   "'%s' is not a valid date"
//   "'%s' is not a valid boolean value for field '%s'"

#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/layout.h"
#include "store/field_moves.h"

namespace shell {

// Dates travel as "yyyy-mm-dd": a four-digit year keeps every date from 0001-01-01 to 9999-12-31 intact.
inline constexpr std::string_view kDateFormat = "yyyy-mm-dd";
inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;
inline constexpr char kDecimalSeparator = '.';
// Floating values read as text keep this many significant digits.
inline constexpr int kSignificantDigits = 15;

// A parsed value ready for the store.
struct FieldValue {
  enum Kind { kNull, kText, kInteger, kDouble, kDate, kLogical, kBlob, kIgnored } kind = kNull;
  std::string_view text;     // kText (already cut to size), kBlob
  std::int64_t integer = 0;  // kInteger
  double number = 0;         // kDouble
  std::int32_t julianDay = 0;  // kDate
  bool logical = false;      // kLogical
};

// Parses `text` for a column of `type` and `size` named `field`; throws with the texts above.
// ftAutoInc checks as ftInteger and gives kIgnored.
FieldValue ParseText(layouts::FieldType type, int size, std::string_view field, std::string_view text);

// A logical's text form: what a logical column reads as, and what any other column takes for a logical.
constexpr std::string_view LogicalText(bool value) { return value ? "True" : "False"; }

// Text forms of values; each appends to `out`.
void FormatInteger(std::int64_t value, std::string& out);
void FormatFloat(double value, std::string& out);
void FormatDate(std::int32_t julianDay, std::string& out);
void FormatLogical(bool value, std::string& out);

// "%g" in the failure texts: general form with up to 15 significant digits.
std::string FormatG(double value);

// --- Skipping the text rules ---------------------------------------------------------------------------
// For some pairs of columns, reading a value as text and assigning the text stores exactly what a byte
// move of the store (store::FieldMoves) stores, so the record copy may move bytes instead. Why each holds:
//   text     the text read is the field without trailing blanks and NULs; assigning cuts it to the
//            binding's size and stores no value for blanks only, else the cut text padded with blanks.
//   whole    "%d" of a 32/16-bit value parses back to itself and passes the same-width range check (the
//            NULL pattern is outside every range and maps to itself); a 32-bit check passes every value.
//   double   the text form rounds to kSignificantDigits. A normal double whose shortest round-trip form has
//            no more digits is printed as that form and parsed back to itself (15 decimal digits survive
//            a trip through a double and back). -0.0 (printed "0"), subnormals, NaN and infinities do not
//            qualify: TextFormKeeps.
//   date     kDateFormat for the years kFirstYear..kLastYear parses back to the same day; other days are
//            refused by the text rules.
//   logical  "True"/"False" from the true/false bytes, "" (no value) from any other byte.
struct Bypass {
  enum Kind {
    kTextRules,  // the value takes the text rules
    kNothing,    // the text rules would store nothing (an AutoInc column, or only a check every value passes)
    kMove,       // `move` stores what the text rules store; for a double or a date, when Checks() keeps it
  } kind = kTextRules;
  store::FieldMoves::Move move{};
  int keep = 0;  // text: characters the destination keeps
};

// For a source column of disk type `from` whose value is read as text, assigned to a destination column
// of disk type `to` and width `toWidth`, bound as `parseAs` with `size` (text) and written unless
// `!write` (ads.h, AdsTable::Binding).
Bypass BypassFor(store::AdtType from, store::AdtType to, std::uint16_t toWidth, layouts::FieldType parseAs,
                 int size, bool write);
// The values a kMove of a double or a date may move: TextFormKeeps and the days of kFirstYear..kLastYear.
store::FieldMoves::Checks BypassChecks();
// True when the text rules store a double other than NULL unchanged (its text form parses back to it).
bool TextFormKeeps(double value);

}  // namespace shell
