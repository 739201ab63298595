#pragma once
// SHA-256, fed piece by piece, from the system's own library: OpenSSL's libcrypto on Linux, bcrypt on
// Windows (part of every Windows since Vista, so the static Windows programs need nothing beside them).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace digest {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::byte> data);
  void Update(std::string_view data) { Update(std::as_bytes(std::span(data.data(), data.size()))); }
  // The digest of everything fed so far; the object takes no more data after it.
  std::array<std::uint8_t, 32> Finish();
  // 64 lowercase hex digits.
  std::string FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string Sha256Hex(std::string_view data);

}  // namespace digest
