// The value transfer rules, one table of cases per field type, plus round trips over whole ranges.

#include "shell/tables/field_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/table.h"

namespace shell {
namespace {

using layouts::FieldType;

// A compact text form of a parse result, or "error: <message>".
std::string Outcome(FieldType type, int size, std::string_view text) {
  // Declared outside the try block because the switch below reads it once parsing has succeeded.
  FieldValue v;
  try {
    // The field name is always "X", so the expected messages can end in the fixed text "field
    // 'X'". Only std::runtime_error is turned into an outcome. An exception of another kind leaves
    // this function and fails the test instead of passing for an expected refusal.
    v = ParseText(type, size, "X", text);
  } catch (const std::runtime_error& e) {
    return std::string("error: ") + e.what();
  }
  std::string out;
  // Each kind selects the member that holds the value, so the prefix in the result pins the kind
  // as well as the content: "text [ab]" and "blob [ab]" are different outcomes. The brackets make
  // leading and trailing blanks visible.
  switch (v.kind) {
    case FieldValue::kNull: return "null";
    case FieldValue::kText: return "text [" + std::string(v.text) + "]";
    case FieldValue::kBlob: return "blob [" + std::string(v.text) + "]";
    case FieldValue::kIgnored: return "ignored";
    case FieldValue::kLogical: return v.logical ? "true" : "false";
    case FieldValue::kInteger: return "int " + std::to_string(v.integer);
    case FieldValue::kDate:
      // FormatDate appends, which works here because out is still empty. Showing the date as text
      // lets the table hold readable dates instead of day numbers.
      FormatDate(v.julianDay, out);
      return "date " + out;
    case FieldValue::kDouble: {
      char buf[40];
      // Without a precision argument, to_chars writes the fewest digits that still identify this
      // double. The expected strings therefore check the value bit for bit:
      // 4.9406564584124654e-324 must show as 5e-324, and -0 stays distinct from 0. FormatFloat
      // would not do here, as it rounds to 15 digits and drops the sign of zero.
      auto r = std::to_chars(buf, buf + sizeof buf, v.number);  // shortest exact form
      return "double " + std::string(buf, r.ptr);
    }
  }
  return "?";
}

// The text and the expectation are std::string, not char pointers, so that a case can hold a NUL
// byte or a built text such as 400 nines. The size stays 0 in the tables of types whose cases do
// not give one.
struct Case {
  const char* name;
  std::string text;
  std::string expected;
  int size = 0;
};

// Runs each row through Outcome. EXPECT is used rather than ASSERT, so one wrong row does not hide
// the rows after it.
void Check(FieldType type, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the row's name to a failure, since all rows fail at the same source line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(type, c.size, c.text), c.expected) << "text: '" << c.text << "'";
  }
}

// The size counts bytes, and the cut comes before the test for blanks. With size 5, "     xyz" is
// first cut to five blanks and then counts as no value, although the whole text has letters.
// Leading blanks stay when something other than blanks follows within the size.
TEST(FieldTextString, CutsToSizeAndBlanksAreNoValue) {
  Check(FieldType::ftString, {
      {"fits", "abc", "text [abc]", 5},
      {"exactly the size", "abcde", "text [abcde]", 5},
      {"cut without message", "abcdefgh", "text [abcde]", 5},
      {"leading blanks kept", "  ab", "text [  ab]", 5},
      {"empty", "", "null", 5},
      {"blanks only", "     ", "null", 5},
      {"blanks within the size only", "     xyz", "null", 5},
      {"bytes above 127 count one each", "\xe9\xe8\xea", "text [\xe9\xe8]", 2},
  });
}

// There are two kinds of refusal. A text that is not a whole number is quoted as it was typed,
// while a number outside the range is shown unquoted as a number. Blanks are accepted in front but
// not behind, and a lone blank is an error, not null.
TEST(FieldTextInteger, WholeNumbersAndTheirRange) {
  const std::string notInteger = " is not a valid integer value for field 'X'";
  const std::string range = " is not a valid value for field 'X'. The allowed range is -2147483648 to 2147483647";
  // Range messages show the number, not the typed text, and numbers too long for 15 significant
  // digits come out rounded: twenty nines become 1E20, and -9223372036854775809 becomes
  // -9.22337203685478E18. 400 nines exceed even a double and show as INF, but still count as a
  // range error, not as bad syntax.
  Check(FieldType::ftInteger, {
      {"empty", "", "null"},
      {"zero", "0", "int 0"},
      {"negative", "-17", "int -17"},
      {"plus sign", "+17", "int 17"},
      {"leading zeros", "007", "int 7"},
      {"leading blanks", "  42", "int 42"},
      {"highest", "2147483647", "int 2147483647"},
      {"lowest", "-2147483648", "int -2147483648"},
      {"one above", "2147483648", "error: 2147483648" + range},
      {"one below", "-2147483649", "error: -2147483649" + range},
      {"twenty digits", "99999999999999999999", "error: 1E20" + range},
      {"beyond int64", "-9223372036854775809", "error: -9.22337203685478E18" + range},
      {"beyond double", std::string(400, '9'), "error: INF" + range},
      {"trailing blank", "42 ", "error: '42 '" + notInteger},
      {"blank only", " ", "error: ' '" + notInteger},
      {"sign only", "-", "error: '-'" + notInteger},
      {"decimal", "1.5", "error: '1.5'" + notInteger},
      {"exponent", "1e3", "error: '1e3'" + notInteger},
      {"hexadecimal", "$1F", "error: '$1F'" + notInteger},
      {"word", "abc", "error: 'abc'" + notInteger},
      {"double sign", "--1", "error: '--1'" + notInteger},
  });
}

// Differs from the 32-bit type only in its limits: 32768 is refused here, though ftInteger would
// take it. The syntax message is the same for both.
TEST(FieldTextSmallint, SixteenBitRange) {
  const std::string range = " is not a valid value for field 'X'. The allowed range is -32768 to 32767";
  Check(FieldType::ftSmallint, {
      {"empty", "", "null"},
      {"highest", "32767", "int 32767"},
      {"lowest", "-32768", "int -32768"},
      {"one above", "32768", "error: 32768" + range},
      {"one below", "-32769", "error: -32769" + range},
      {"word", "x", "error: 'x' is not a valid integer value for field 'X'"},
  });
}

// The outcome is "ignored" even for an empty text, where ftInteger gives null. The text must still
// pass the 32-bit integer check first, so a bad value is reported although a good one would not be
// used.
TEST(FieldTextAutoInc, CheckedAsIntegerThenIgnored) {
  Check(FieldType::ftAutoInc, {
      {"empty", "", "ignored"},
      {"number", "12", "ignored"},
      {"word", "x", "error: 'x' is not a valid integer value for field 'X'"},
      {"range", "2147483648",
       "error: 2147483648 is not a valid value for field 'X'. The allowed range is -2147483648 to 2147483647"},
  });
}

TEST(FieldTextFloat, DecimalsWithPointAndExponent) {
  const std::string bad = " is not a valid floating point value for field 'X'";
  // The rows fix an asymmetry at the ends of the range: a number too small for a double, such as
  // 1e-400, becomes 0, but one too large, such as 1e309, is refused. A mantissa needs at least one
  // digit on either side of the point, so ".5" and "5." pass while "." and "+.e1" fail. The words
  // and hexadecimal forms that C's strtod accepts are refused.
  const std::vector<Case> cases = {
      {"empty", "", "null"},
      {"integer text", "12", "double 12"},
      {"decimal", "-3.25", "double -3.25"},
      {"point first", ".5", "double 0.5"},
      {"point last", "5.", "double 5"},
      {"point then exponent", "5.e3", "double 5000"},
      {"zeros", "00.000", "double 0"},
      {"exponent", "1.5E20", "double 1.5e+20"},
      {"small exponent", "1e-6", "double 1e-06"},
      {"signed exponent", "+2.5e+3", "double 2500"},
      {"leading blanks", "  7", "double 7"},
      {"fifteen digits", "0.123456789012345", "double 0.123456789012345"},
      {"negative zero", "-0", "double -0"},
      {"largest", "1.7976931348623157e308", "double 1.7976931348623157e+308"},
      {"subnormal", "4.9406564584124654e-324", "double 5e-324"},
      {"subnormal 1e-310", "1e-310", "double 1e-310"},
      {"below every subnormal", "1e-400", "double 0"},
      {"many zeros then underflow", "0.000000000000000000001e-400", "double 0"},
      {"overflow", "1e309", "error: '1e309'" + bad},
      {"overflow by digits", std::string(400, '9'), "error: '" + std::string(400, '9') + "'" + bad},
      {"comma", "1,5", "error: '1,5'" + bad},
      {"exponent without digits", "1e", "error: '1e'" + bad},
      {"point only", ".", "error: '.'" + bad},
      {"sign only", "-", "error: '-'" + bad},
      {"no mantissa digits", "+.e1", "error: '+.e1'" + bad},
      {"trailing blank", "1.5 ", "error: '1.5 '" + bad},
      {"inf", "inf", "error: 'inf'" + bad},
      {"infinity", "INFINITY", "error: 'INFINITY'" + bad},
      {"nan", "nan", "error: 'nan'" + bad},
      {"hexadecimal", "0x10", "error: '0x10'" + bad},
      {"word", "abc", "error: 'abc'" + bad},
  };
  // One table serves both types, so a currency field must follow the same syntax, the same limits
  // and the same message as a float field.
  Check(FieldType::ftFloat, cases);
  Check(FieldType::ftCurrency, cases);
}

// The format is four, two and two digits with dashes, and the day must exist in the Gregorian
// calendar: 2000 is a leap year because 400 divides it, while 1900 is not. A sign may not take the
// place of a digit. Unlike the number and boolean messages, this one does not name the field.
TEST(FieldTextDate, StrictFourDigitYearFormat) {
  Check(FieldType::ftDate, {
      {"empty", "", "null"},
      {"ordinary", "2024-03-15", "date 2024-03-15"},
      {"first day", "0001-01-01", "date 0001-01-01"},
      {"last day", "9999-12-31", "date 9999-12-31"},
      {"leap day", "2000-02-29", "date 2000-02-29"},
      {"no leap day in 1900", "1900-02-29", "error: '1900-02-29' is not a valid date"},
      {"no leap day in 2023", "2023-02-29", "error: '2023-02-29' is not a valid date"},
      {"day 31 in a 30-day month", "2024-04-31", "error: '2024-04-31' is not a valid date"},
      {"month 13", "2024-13-01", "error: '2024-13-01' is not a valid date"},
      {"month 0", "2024-00-10", "error: '2024-00-10' is not a valid date"},
      {"day 0", "2024-01-00", "error: '2024-01-00' is not a valid date"},
      {"year 0", "0000-01-01", "error: '0000-01-01' is not a valid date"},
      {"two-digit year", "24-03-15", "error: '24-03-15' is not a valid date"},
      {"other order", "15.03.2024", "error: '15.03.2024' is not a valid date"},
      {"one-digit month", "2024-3-15", "error: '2024-3-15' is not a valid date"},
      {"blank", " ", "error: ' ' is not a valid date"},
      {"trailing text", "2024-03-15x", "error: '2024-03-15x' is not a valid date"},
      {"signs", "+024-03-15", "error: '+024-03-15' is not a valid date"},
  });
}

// Any prefix of False or True counts, in either case, so "f" and "FAL" are false and "TR" is true.
// The empty text is a prefix of both words but means null, so it has to be settled before the
// comparison. A longer text such as "Falsey" fails.
TEST(FieldTextBoolean, PrefixesOfFalseBeforeTrue) {
  const std::string bad = " is not a valid boolean value for field 'X'";
  Check(FieldType::ftBoolean, {
      {"empty", "", "null"},
      {"False", "False", "false"},
      {"f", "f", "false"},
      {"FAL", "FAL", "false"},
      {"True", "True", "true"},
      {"t", "t", "true"},
      {"TR", "TR", "true"},
      {"true in capitals", "TRUE", "true"},
      {"longer than False", "Falsey", "error: 'Falsey'" + bad},
      {"longer than True", "Trues", "error: 'Trues'" + bad},
      {"yes", "yes", "error: 'yes'" + bad},
      {"Y", "Y", "error: 'Y'" + bad},
      {"1", "1", "error: '1'" + bad},
      {"blank", " ", "error: ' '" + bad},
  });
}

TEST(FieldTextBlob, WholeTextIsTheContent) {
  // The explicit length of 4 keeps the NUL and what follows it. Built from the bare literal, the
  // string would end after "a".
  const std::string bytes("a\0b\xff", 4);
  // The size of 1 does not limit the content: "notes" comes back whole. An empty text gives a blob
  // without bytes instead of null, and blanks are content too, both unlike ftString.
  Check(FieldType::ftBlob, {
      {"text", "notes", "blob [notes]", 1},
      {"blanks kept", "  ", "blob [  ]", 1},
      {"bytes kept", bytes, "blob [" + bytes + "]", 1},
      {"empty", "", "blob []", 1},
  });
}

// Values are rounded to 15 significant digits, so 0.1 + 0.2 prints as 0.3 and 2.0 / 3 ends in 7.
// Plain notation runs from 0.00001 up to 15 digits before the point. Beyond that the exponent form
// takes over: 0.00000999 gives 9.99E-6 and 1e15 gives 1E15. The exponent has neither a plus sign
// nor leading zeros, and negative zero loses its sign.
TEST(FieldTextFormat, FloatsInShortestGeneralForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {12, "12"},
      {-3.25, "-3.25"},
      {1e-6, "1E-6"},
      {1.5e20, "1.5E20"},
      {-1.5e-20, "-1.5E-20"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.00000999, "9.99E-6"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {1e15, "1E15"},
      {100, "100"},
      {2147483648.0, "2147483648"},
      {-2147483648.0, "-2147483648"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123.456, "123.456"},
      {9.9999999999999999e-6, "0.00001"},
      {5e-324, "4.94065645841247E-324"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
      {NAN, "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The prefix proves that FormatFloat appends to the string and leaves what was there. FormatG
    // must give the same text as a result of its own.
    std::string out = "prefix:";
    FormatFloat(c.value, out);
    EXPECT_EQ(out, std::string("prefix:") + c.text);
    EXPECT_EQ(FormatG(c.value), c.text);
  }
}

// All five calls append to the same string, so the bars show where each one ends and one
// comparison covers them all. The extremes include the largest 64-bit value, which is wider than
// any integer field accepts.
TEST(FieldTextFormat, IntegersAndLogicals) {
  std::string out;
  FormatInteger(-2147483648LL, out);
  out += '|';
  FormatInteger(0, out);
  out += '|';
  FormatInteger(9223372036854775807LL, out);
  out += '|';
  FormatLogical(true, out);
  out += '|';
  FormatLogical(false, out);
  EXPECT_EQ(out, "-2147483648|0|9223372036854775807|True|False");
}

// Every date of the four-digit years, checked against a calendar counted day by day.
TEST(FieldTextRoundTrip, EveryDateFromYear1To9999) {
  const std::int32_t first = store::JulianDay(1, 1, 1);
  const std::int32_t last = store::JulianDay(9999, 12, 31);
  // 9999 years of 365 days are 3649635 days. The leap days add 2499 - 99 + 24 = 2424, which makes
  // 3652059. The test stops here on a mismatch, since the walk below relies on both ends being
  // right.
  ASSERT_EQ(last - first + 1, 3652059);  // 9999 years of the Gregorian calendar
  // The calendar kept in these variables advances one day per loop step and does not use the
  // store's date functions, so an error there cannot cancel itself out.
  int year = 1, month = 1, day = 1;
  const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string text;
  char expected[16];
  int failures = 0;
  // Stops after five failures, as one systematic error would otherwise print millions of messages.
  for (std::int32_t jdn = first; jdn <= last && failures < 5; ++jdn) {
    text.clear();
    FormatDate(jdn, text);
    // The date as pairs of digits, with -1 standing for a dash: 15 March 2024 is 20, 24, -1, 3,
    // -1, 15. Splitting the year this way gives the leading zeros of early years without further
    // work, so year 1 becomes 00 and 01.
    const int parts[] = {year / 100, year % 100, -1, month, -1, day};
    char* e = expected;
    for (int part : parts) {
      if (part < 0) {
        *e++ = '-';
      } else {
        *e++ = static_cast<char>('0' + part / 10);
        *e++ = static_cast<char>('0' + part % 10);
      }
    }
    *e = '\0';
    // Reads the formatted text back, so both directions are checked against the same day number.
    const FieldValue v = ParseText(FieldType::ftDate, 0, "X", text);
    if (text != expected || v.kind != FieldValue::kDate || v.julianDay != jdn) {
      ADD_FAILURE() << "day " << jdn << ": '" << text << "', expected '" << expected << "', back " << v.julianDay;
      ++failures;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The day is increased before the comparison, so in a leap year 29 is not above 28 + 1 and
    // stays in February, while 30 moves on to 1 March.
    if (++day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

// A double read as text and assigned back keeps its first 15 significant digits, and the text is stable.
TEST(FieldTextRoundTrip, RandomDoublesKeepFifteenDigits) {
  // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937_64 random(20240315);
  std::string text, again;
  for (int i = 0; i < 200000; ++i) {
    // Random bits, unlike random numbers from an interval, reach all exponents, both signs and the
    // subnormals. They also produce infinities and NaN, which are skipped below because ParseText
    // refuses them as text.
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    text.clear();
    FormatFloat(value, text);
    const FieldValue v = ParseText(FieldType::ftFloat, 0, "X", text);
    ASSERT_EQ(v.kind, FieldValue::kDouble) << text;
    again.clear();
    FormatFloat(v.number, again);
    // The comparison is between texts because the value may have changed: a double can need 17
    // digits and the text keeps 15. The second text must equal the first, so repeated copying does
    // not drift.
    ASSERT_EQ(again, text);
    // Rounding to 15 significant digits moves a value by at most half a unit of the last digit,
    // which is 5e-15 of the value when its leading digits are near 1.0. Reading it back adds about
    // 1.1e-16, which 5.2e-15 leaves room for. Subnormals hold fewer digits, so this relative bound
    // does not apply to them.
    if (std::fpclassify(value) == FP_NORMAL) {
      ASSERT_LE(std::fabs(v.number - value), std::fabs(value) * 5.2e-15) << text;
    }
  }
}

// A number of at most 15 significant digits comes back as the very same double.
TEST(FieldTextRoundTrip, FifteenDigitDecimalsComeBackExactly) {
  std::mt19937_64 random(7);
  std::string text;
  char decimal[64];
  for (int i = 0; i < 200000; ++i) {
    // The remainder is below 10^15, so the mantissa has at most 15 digits, the number that a
    // double is guaranteed to preserve.
    const long long mantissa = static_cast<long long>(random() % 1000000000000000ULL);
    // Exponents run from -300 to 289. The largest product is just under 1e304 and the smallest
    // nonzero one is 1e-300, both well inside the normal range.
    const int exponent = static_cast<int>(random() % 590) - 300;  // normal doubles only
    std::snprintf(decimal, sizeof decimal, "%s%llde%d", (random() & 1) ? "-" : "", mantissa, exponent);
    const double value = ParseText(FieldType::ftFloat, 0, "X", decimal).number;
    text.clear();
    FormatFloat(value, text);
    const FieldValue back = ParseText(FieldType::ftFloat, 0, "X", text);
    // Exact equality is intended. A mantissa of 0 with a minus sign also passes: -0 is written as
    // "0", and the two zeros compare equal.
    ASSERT_EQ(back.number, value) << decimal << " -> " << text;
  }
}

}  // namespace
}  // namespace shell
