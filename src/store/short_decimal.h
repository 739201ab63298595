#pragma once
// Doubles that stand for a short decimal, told without printing them: most stored amounts, weights and
// rates have at most four decimals.

#include <cfloat>
#include <cmath>

namespace store {

// Whether `value` is a normal double of magnitude below 10^11 that is the double nearest to m / 10^4 for a
// whole m (of at most 15 digits, then): when m / 10^4 gives the value back, it is that nearest double, so a
// shortest round-trip form of the value has no more digits than m. m is value * 10^4 made whole by adding
// and taking away 1.5 * 2^52, which leaves no fraction bits for magnitudes below 2^51 (no library call);
// any whole m will do, the division decides. Zero, subnormals, NaN and infinities give false.
inline bool IsNearestToFourDecimals(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= DBL_MIN && magnitude < 1e11)) return false;
  constexpr double kNoFraction = 6755399441055744.0;  // 1.5 * 2^52
  const double scaled = value * 1e4;
  const double m = (scaled + kNoFraction) - kNoFraction;
  return m / 1e4 == value;
}

}  // namespace store
