// SHA-256 through Windows' own cryptography library (bcrypt.dll, part of every Windows since Vista), so the
// Windows build needs no OpenSSL and prints the same digests as the Linux build.
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "adtdump_sha256.h"

namespace adtdump {

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
            BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  std::size_t done = 0;
  while (ok && done < data.size()) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(data.size() - done, 1u << 30));
    ok = BCRYPT_SUCCESS(::BCryptHashData(
        hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + done)), piece, 0));
    done += piece;
  }
  ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw std::runtime_error("SHA-256 digest failed");
  return digest;
}

}  // namespace adtdump
