// Proleptic Gregorian calendar <-> Julian Day Number, by counting days in 400-year eras from 0000-03-01
// (a year that starts in March puts the leap day at its end). Exact for every date of years 1 to 9999.

#include <cstdint>

#include "store/table.h"

namespace store {

namespace {
constexpr std::int64_t kJdnOfCivilZero = 1721120;  // JDN of 0000-03-01, day 0 of era 0
constexpr std::int64_t kDaysPerEra = 146097;       // 400 Gregorian years
}  // namespace

std::int32_t JulianDay(int year, int month, int day) {
  std::int64_t y = year - (month <= 2 ? 1 : 0);
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yearOfEra = y - era * 400;                                      // [0, 399]
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;  // [0, 365]
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int32_t>(era * kDaysPerEra + dayOfEra + kJdnOfCivilZero);
}

void CivilFromJulianDay(std::int32_t jdn, int& year, int& month, int& day) {
  std::int64_t z = std::int64_t{jdn} - kJdnOfCivilZero;
  std::int64_t era = (z >= 0 ? z : z - (kDaysPerEra - 1)) / kDaysPerEra;
  std::int64_t dayOfEra = z - era * kDaysPerEra;  // [0, 146096]
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t mp = (5 * dayOfYear + 2) / 153;  // month from March, [0, 11]
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace store
