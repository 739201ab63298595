// SHA-256 through Windows' own cryptography library (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "digest/sha256.h"

namespace digest {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    // The destructor does not run when the constructor throws. If creating the hash failed, the
    // provider is already open and has to be closed here; if opening the provider failed, its
    // handle is still null and there is nothing to close.
    if (state_->algorithm != nullptr) ::BCryptCloseAlgorithmProvider(state_->algorithm, 0);
    throw std::runtime_error("SHA-256 digest failed");
  }
}

// The hash was created from the provider, so it is destroyed first and the provider closed after
// it.
Sha256::~Sha256() {
  ::BCryptDestroyHash(state_->hash);
  ::BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::Update(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // BCryptHashData takes its length as a 32-bit ULONG, so larger input goes in pieces of at most
    // 1 GiB: 2.5 GiB takes three calls of 1, 1 and 0.5 GiB. Empty data makes no call at all.
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(data.size() - done, 1u << 30));
    // The const_cast is there because the parameter is declared non-const, although the call only
    // reads the bytes.
    if (!BCRYPT_SUCCESS(::BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(data.data() + done)),
                                         piece, 0))) {
      throw std::runtime_error("SHA-256 digest failed");
    }
    done += piece;
  }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  // The buffer length passed must equal the hash length, 32 bytes for SHA-256, or the call fails.
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  return digest;
}

}  // namespace digest
