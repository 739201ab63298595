#pragma once
// Doubles that stand for a short decimal, told without printing them: most stored amounts, weights and
// rates have at most four decimals.

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2, as text_field.h
#endif

#include <cfloat>
#include <cmath>
#include <limits>

namespace store {

// The short decimals: at most kShortDecimalPlaces decimals and kShortDecimalDigits digits in all. A caller
// that keeps every such value (field_moves.h, Checks::fourDecimalsKept) ties these to its own rules with a
// static_assert.
inline constexpr int kShortDecimalPlaces = 4;
inline constexpr int kShortDecimalDigits = 15;

namespace short_decimal {

constexpr double PowerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;  // exact: every power of ten up to 10^22 is a double
  return power;
}

// m / kScale for a whole m of at most kShortDecimalDigits digits: magnitudes below kLimit.
inline constexpr double kScale = PowerOfTen(kShortDecimalPlaces);
inline constexpr double kLimit = PowerOfTen(kShortDecimalDigits - kShortDecimalPlaces);
inline constexpr double kNoFraction = 6755399441055744.0;  // 1.5 * 2^52

// A decimal of that many digits survives a trip through a double and back, so the double nearest to it
// prints as it in that many digits.
static_assert(kShortDecimalDigits <= std::numeric_limits<double>::digits10);
// Adding and taking away kNoFraction makes a magnitude below 2^51 whole; value * kScale stays below it.
static_assert(kLimit * kScale <= 2251799813685248.0);  // 2^51

}  // namespace short_decimal

// Whether `value` is a normal double of magnitude below short_decimal::kLimit (10^11) that is the double
// nearest to m / 10^4 for a whole m (of at most 15 digits, then): when m / 10^4 gives the value back, it is
// that nearest double, so a shortest round-trip form of the value has no more digits than m. m is value *
// 10^4 made whole by adding and taking away 1.5 * 2^52, which leaves no fraction bits for magnitudes below
// 2^51 (no library call); any whole m will do, the division decides. Zero, subnormals, NaN and infinities
// give false.
inline bool IsNearestToFourDecimals(double value) {
  using namespace short_decimal;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= DBL_MIN && magnitude < kLimit)) return false;
  const double scaled = value * kScale;
  const double m = (scaled + kNoFraction) - kNoFraction;
  return m / kScale == value;
}

// The same test of two values at once: bit 0 of the result answers for `first`, bit 1 for `second`. With
// SSE2 in the two lanes of one vector (one division for both), elsewhere one value after the other.
#if defined(__SSE2__)
inline int AreNearestToFourDecimals(double first, double second) {
  using namespace short_decimal;
  const __m128d value = _mm_set_pd(second, first);
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), value);
  const __m128d inRange =
      _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(DBL_MIN)), _mm_cmplt_pd(magnitude, _mm_set1_pd(kLimit)));
  const __m128d scale = _mm_set1_pd(kScale);
  const __m128d noFraction = _mm_set1_pd(kNoFraction);
  const __m128d m = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(value, scale), noFraction), noFraction);
  return _mm_movemask_pd(_mm_and_pd(inRange, _mm_cmpeq_pd(_mm_div_pd(m, scale), value)));
}
#else
inline int AreNearestToFourDecimals(double first, double second) {
  return (IsNearestToFourDecimals(first) ? 1 : 0) | (IsNearestToFourDecimals(second) ? 2 : 0);
}
#endif

}  // namespace store
