/*
 * Keeps a block digest up to date while bytes are written through a file. Open and Create hand out
 * wrappers that enter themselves in the owner's map; WriteAt and Truncate change the inner file
 * first and tell the digest afterwards. DigestOf finds a wrapper by its address and asks it for
 * the digest. The owner must outlive its wrappers, because their destructor reaches back into the
 * map.
 */
#include "shell/run/written_digests.h"

#include "digest/block_digest.h"

namespace shell {

class WrittenDigests::DigestingFile : public store::File {
 public:
  DigestingFile(WrittenDigests& owner, std::unique_ptr<store::File> inner)
      : owner_(&owner), inner_(std::move(inner)), digest_(inner_->Size()) {
    owner_->open_[this] = this;
  }
  ~DigestingFile() override { owner_->open_.erase(this); }

  std::uint64_t Size() override { return inner_->Size(); }
  void ReadAt(std::uint64_t offset, std::span<std::byte> out) override { inner_->ReadAt(offset, out); }
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
    try {
      inner_->WriteAt(offset, data);
    } catch (...) {
      // The failed write may have stored part of its bytes, so the digest is told nothing more
      // until Digest makes it anew.
      known_ = false;
      throw;
    }
    if (known_) digest_.Wrote(offset, data);
  }
  void Truncate(std::uint64_t size) override {
    try {
      inner_->Truncate(size);
    } catch (...) {
      known_ = false;
      throw;
    }
    if (known_) digest_.Truncated(size);
  }
  void Sync() override { inner_->Sync(); }
  void Close() override { inner_->Close(); }

  std::string Digest() {
    if (!known_) {
      digest_ = digest::BlockDigest(inner_->Size());  // every block read back, and known again from here on
      known_ = true;
    }
    return digest_.Hex(inner_->Size(), [this](std::uint64_t offset, std::span<std::byte> out) { inner_->ReadAt(offset, out); });
  }

 private:
  WrittenDigests* owner_;
  // Must stay declared before digest_, whose initializer calls inner_->Size().
  std::unique_ptr<store::File> inner_;
  digest::BlockDigest digest_;
  bool known_ = true;  // every write and cut told to digest_
};

std::optional<std::string> WrittenDigests::DigestOf(store::File& file) {
  const auto it = open_.find(&file);
  if (it == open_.end()) return std::nullopt;
  return it->second->Digest();
}

std::unique_ptr<store::File> WrittenDigests::Open(const std::filesystem::path& path, store::OpenMode mode) {
  std::unique_ptr<store::File> file = target().Open(path, mode);
  // Handles opened in another mode are returned bare, so DigestOf answers nullopt for them.
  if (mode != store::OpenMode::kExclusive) return file;
  return std::make_unique<DigestingFile>(*this, std::move(file));
}

std::unique_ptr<store::File> WrittenDigests::Create(const std::filesystem::path& path) {
  return std::make_unique<DigestingFile>(*this, target().Create(path));
}


}  // namespace shell
