// SHA-256 through OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <stdexcept>

#include "digest/sha256.h"

namespace digest {

// The context is a bare pointer that State does not free, so the constructor's failure path and
// the destructor both have to.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    // A constructor that throws never gets its destructor run, so the context is freed here.
    // EVP_MD_CTX_free accepts null, which covers a failed allocation too.
    EVP_MD_CTX_free(state_->context);
    throw std::runtime_error("SHA-256 digest failed");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::Update(std::span<const std::byte> data) {
  if (EVP_DigestUpdate(state_->context, data.data(), data.size()) != 1) throw std::runtime_error("SHA-256 digest failed");
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  // Finalising ends the context's run, so this works once per object. The length is checked as
  // well, so a digest that did not fill all 32 bytes is never returned.
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  return digest;
}

}  // namespace digest
