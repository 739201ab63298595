#pragma once
// Byte order for the table store. Table and record fields are little-endian; the memo file header is
// big-endian. Every access goes through explicit shifts over bytes, never a struct cast over a buffer, so
// the code neither depends on the host's byte order nor on alignment.
//
// Encode*(out, v) writes into the first bytes of `out`; Decode*(in) reads the first bytes of `in`.
// REQUIRES: the span holds at least as many bytes as the width.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace store::coding {

inline void EncodeFixed16(std::span<std::byte> out, std::uint16_t v) {
  out[0] = std::byte(v & 0xff);
  out[1] = std::byte(v >> 8);
}

inline void EncodeFixed32(std::span<std::byte> out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = std::byte((v >> (8 * i)) & 0xff);
}

inline void EncodeFixed64(std::span<std::byte> out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = std::byte((v >> (8 * i)) & 0xff);
}

inline void EncodeBigEndian32(std::span<std::byte> out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = std::byte((v >> (8 * (3 - i))) & 0xff);
}

inline std::uint16_t DecodeFixed16(std::span<const std::byte> in) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(in[0]) | (std::to_integer<unsigned>(in[1]) << 8));
}

inline std::uint32_t DecodeFixed32(std::span<const std::byte> in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
  return v;
}

inline std::uint64_t DecodeFixed64(std::span<const std::byte> in) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::to_integer<std::uint64_t>(in[i]) << (8 * i);
  return v;
}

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

inline std::string_view AsChars(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace store::coding
