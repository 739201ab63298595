// The two-at-a-time test of short decimals answers as the one-at-a-time test, lane by lane, on the values
// that decide it: zeros, subnormals, NaN, infinities, the NULL pattern, the ends of the range, values of
// four decimals and values just off them.

#include "store/short_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace store {
namespace {

TEST(ShortDecimal, TwoAtATimeAnswersAsOneAtATime) {
  std::vector<double> values = {0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_MIN / 2, 1e11, -1e11, std::nextafter(1e11, 0.0),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::bit_cast<double>(0x8000000000000020ULL),
                                54.4, 17394.92, -0.0001, 0.1 + 0.2, 1.0 / 3, 99999999999.9999, 12345.6789};
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    const double decimal = static_cast<double>(static_cast<std::int64_t>(random() % 2000000000000ULL) - 1000000000000LL) / 1e4;
    values.push_back(decimal);
    values.push_back(std::nextafter(decimal, 1e300));
    values.push_back(std::bit_cast<double>(random()));
  }
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const double a = values[i];
    const double b = values[(i * 7 + 3) % values.size()];
    const int both = AreNearestToFourDecimals(a, b);
    EXPECT_EQ((both & 1) != 0, IsNearestToFourDecimals(a)) << a;
    EXPECT_EQ((both & 2) != 0, IsNearestToFourDecimals(b)) << b;
  }
}

}  // namespace
}  // namespace store
