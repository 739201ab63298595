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

namespace shell {

// Dates travel as "yyyy-mm-dd": a four-digit year keeps every date from 0001-01-01 to 9999-12-31 intact.
inline constexpr std::string_view kDateFormat = "yyyy-mm-dd";
inline constexpr char kDecimalSeparator = '.';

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

// Text forms of values; each appends to `out`.
void FormatInteger(std::int64_t value, std::string& out);
void FormatFloat(double value, std::string& out);
void FormatDate(std::int32_t julianDay, std::string& out);
void FormatLogical(bool value, std::string& out);

// "%g" in the failure texts: general form with up to 15 significant digits.
std::string FormatG(double value);

}  // namespace shell
