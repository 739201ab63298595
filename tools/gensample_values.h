#pragma once
// The values of a sample old installation: names, addresses, numbers and dates that look like a
// shipping department's data, chosen by column name. Everything is a pure function of the seed and of the
// record's context, through our own generator (splitmix64), so a seed gives the same folder on every
// machine and library.

#include <cstdint>
#include <string>
#include <string_view>

namespace tools::sample {

// splitmix64: tiny, fast and fully specified, unlike the std:: distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0. The slight bias of the modulo does not matter for sample data.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }

 private:
  std::uint64_t state_;
};

// One step of splitmix64 over a combination of two numbers: a stateless hash for "the k-th consignee".
std::uint64_t Mix(std::uint64_t a, std::uint64_t b);
std::uint64_t HashName(std::string_view text);

// What a record is about; the generators pick the matching names and numbers from it.
struct Context {
  std::uint64_t seed = 0;
  std::int64_t bill = 0;          // bill-of-lading number of a header or detail line
  std::int64_t consignee = 0;     // index of a consignee
  std::int64_t delivery = 0;      // index of a delivery address within its consignee
  std::int64_t carrier = 0;       // index of a carrier
  std::int64_t party = 0;         // index of a third party
  std::int64_t item = 0;          // index of a description, unit, class, placard ...
  std::int32_t date = 0;          // Julian day of the bill
  std::int64_t nextBill = 0;      // the control record's next bill-of-lading number
  std::string_view version;       // the release, as the system record states it ("5.20")
};

// Values by lower-case column name. `size` is the width of a text column.
std::string Text(std::string_view name, int size, const Context& ctx, Rng& rng);
std::int64_t Whole(std::string_view name, bool small, const Context& ctx, Rng& rng);
double Real(std::string_view name, const Context& ctx, Rng& rng);
std::int32_t Day(std::string_view name, const Context& ctx, Rng& rng);
bool Logical(std::string_view name, const Context& ctx, Rng& rng);

// A company logo: a small uncompressed bitmap, every byte value present, about 1.6 KB.
std::string Logo(std::uint64_t seed);

// A text of exactly `size` characters whose last one is not a blank, built from `base`.
std::string FullWidth(std::string base, int size);

// Counts of the small lists, so callers can pick an index inside them.
inline constexpr std::int64_t kCarriers = 12;
inline constexpr std::int64_t kUnits = 10;
inline constexpr std::int64_t kClasses = 18;
inline constexpr std::int64_t kPlacards = 10;

}  // namespace tools::sample
