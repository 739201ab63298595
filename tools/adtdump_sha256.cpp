/*
 * Both functions forward to the shared digest code, giving raw bytes or hex text.
 */
#include "adtdump_sha256.h"

#include "digest/sha256.h"

namespace adtdump {

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  digest::Sha256 hash;
  hash.Update(data);
  return hash.Finish();
}

std::string Sha256Hex(std::string_view data) { return digest::Sha256Hex(data); }

}  // namespace adtdump
