#pragma once
// Byte order for the table store. Table and record fields are little-endian; the memo file header is
// big-endian. Every access copies bytes (memcpy, or shifts over bytes on a big-endian host), never a struct
// cast over a buffer, so the code neither depends on the host's byte order nor on alignment.
//
// Encode*(out, v) writes into the first bytes of `out`; Decode*(in) reads the first bytes of `in`.
// REQUIRES: the span holds at least as many bytes as the width.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace store::coding {

// On a little-endian host the bytes are the value's own: one copy (a single load or store). Elsewhere the
// value is assembled byte by byte.
template <typename T>
inline void EncodeLittle(std::span<std::byte> out, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) out[i] = std::byte((v >> (8 * i)) & 0xff);
  }
}

template <typename T>
inline T DecodeLittle(std::span<const std::byte> in) {
  T v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, in.data(), sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<T>(std::to_integer<T>(in[i]) << (8 * i));
  }
  return v;
}

inline void EncodeFixed16(std::span<std::byte> out, std::uint16_t v) { EncodeLittle(out, v); }
inline void EncodeFixed32(std::span<std::byte> out, std::uint32_t v) { EncodeLittle(out, v); }
inline void EncodeFixed64(std::span<std::byte> out, std::uint64_t v) { EncodeLittle(out, v); }

inline void EncodeBigEndian32(std::span<std::byte> out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = std::byte((v >> (8 * (3 - i))) & 0xff);
}

inline std::uint16_t DecodeFixed16(std::span<const std::byte> in) { return DecodeLittle<std::uint16_t>(in); }
inline std::uint32_t DecodeFixed32(std::span<const std::byte> in) { return DecodeLittle<std::uint32_t>(in); }
inline std::uint64_t DecodeFixed64(std::span<const std::byte> in) { return DecodeLittle<std::uint64_t>(in); }

inline std::uint32_t DecodeBigEndian32(std::span<const std::byte> in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | std::to_integer<std::uint32_t>(in[i]);
  return v;
}

// IEEE-754 binary64 travels as its 64-bit pattern.
inline std::uint64_t DoubleBits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

inline double DoubleFromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// memcpy for the short runs of a record's fields (most are a few bytes): no call below seventeen bytes,
// two overlapping loads and stores instead.
inline void CopyBytes(std::byte* to, const std::byte* from, std::size_t n) {
  const auto two = [&](auto word) {
    decltype(word) first;
    decltype(word) last;
    std::memcpy(&first, from, sizeof word);
    std::memcpy(&last, from + n - sizeof word, sizeof word);
    std::memcpy(to, &first, sizeof word);
    std::memcpy(to + n - sizeof word, &last, sizeof word);
  };
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    two(std::uint64_t{});
  } else if (n >= 4) {
    two(std::uint32_t{});
  } else if (n >= 2) {
    two(std::uint16_t{});
  } else if (n == 1) {
    *to = *from;
  }
}

inline std::string_view AsChars(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace store::coding
