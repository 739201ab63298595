#pragma once
// SHA-256 (digest/sha256.h): the dump prints a short digest of each blob so that two dumps
// compare blob contents without printing them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace adtdump {

std::array<std::uint8_t, 32> Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);  // 64 lowercase hex digits

}  // namespace adtdump
