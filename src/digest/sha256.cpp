/*
 * Turns the 32 raw digest bytes into lowercase hex, for a hash fed in pieces or for one string at
 * once.
 */
#include "digest/sha256.h"

namespace digest {

std::string Sha256::FinishHex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : Finish()) {
    // The high half of the byte comes first: 0xa7 gives "a", then "7".
    out += kHex[b >> 4];
    out += kHex[b & 0x0f];
  }
  return out;
}

std::string Sha256Hex(std::string_view data) {
  Sha256 hash;
  hash.Update(data);
  return hash.FinishHex();
}

}  // namespace digest
