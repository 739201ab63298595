#pragma once
// Doubles that stand for a short decimal, told without printing them: most stored amounts, weights and
// rates have at most four decimals.

#include <emmintrin.h>  // SSE2, as text_field.h

#include <cfloat>
#include <cmath>

namespace store {

// Whether `value` is a normal double of magnitude below 10^11 that is the double nearest to m / 10^4 for a
// whole m (of at most 15 digits, then): when m / 10^4 gives the value back, it is that nearest double, so a
// shortest round-trip form of the value has no more digits than m. m is value * 10^4 made whole by adding
// and taking away 1.5 * 2^52, which leaves no fraction bits for magnitudes below 2^51 (no library call);
// any whole m will do, the division decides. Zero, subnormals, NaN and infinities give false.
inline constexpr double kNoFraction = 6755399441055744.0;  // 1.5 * 2^52

inline bool IsNearestToFourDecimals(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= DBL_MIN && magnitude < 1e11)) return false;
  const double scaled = value * 1e4;
  const double m = (scaled + kNoFraction) - kNoFraction;
  return m / 1e4 == value;
}

// The same test of two values at once, in the two lanes of one vector (one division for both): bit 0 of
// the result answers for `first`, bit 1 for `second`.
inline int AreNearestToFourDecimals(double first, double second) {
  const __m128d value = _mm_set_pd(second, first);
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), value);
  const __m128d inRange =
      _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(DBL_MIN)), _mm_cmplt_pd(magnitude, _mm_set1_pd(1e11)));
  const __m128d scale = _mm_set1_pd(1e4);
  const __m128d noFraction = _mm_set1_pd(kNoFraction);
  const __m128d m = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(value, scale), noFraction), noFraction);
  return _mm_movemask_pd(_mm_and_pd(inRange, _mm_cmpeq_pd(_mm_div_pd(m, scale), value)));
}

}  // namespace store
