#pragma once
// An in-memory FileSystem for the fuzz harness: files are byte vectors keyed by path. Open matches paths
// without regard to case as a fallback; ListFolder gives names as they were put, so the store's own
// case-insensitive search is exercised. Locks are not modelled; one harness call owns the whole thing.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "store/table.h"

namespace fuzz {

class MemFileSystem : public store::FileSystem {
 public:
  using Bytes = std::vector<std::byte>;

  void Put(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    original_[Key(path)] = path.filename().string();
    Bytes& file = files_[Key(path)];
    file.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(file.data(), bytes.data(), bytes.size());
  }

  std::unique_ptr<store::File> Open(const std::filesystem::path& path, store::OpenMode) override {
    auto it = files_.find(Key(path));
    if (it == files_.end()) {
      throw store::StoreError(store::StoreError::Kind::kNotFound, path.string() + ": no such file");
    }
    return std::make_unique<MemFile>(it->second);
  }

  std::vector<std::string> ListFolder(const std::filesystem::path& folder) override {
    const std::string prefix = Key(folder) + "/";
    std::vector<std::string> names;
    for (const auto& [key, bytes] : files_) {
      if (key.starts_with(prefix) && key.find('/', prefix.size()) == std::string::npos) {
        names.push_back(original_.at(key));
      }
    }
    return names;
  }

  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    auto it = files_.find(Key(from));
    if (it == files_.end()) throw store::StoreError(store::StoreError::Kind::kIO, from.string() + ": no such file");
    Bytes bytes = std::move(it->second);
    files_.erase(it);
    original_.erase(Key(from));
    files_[Key(to)] = std::move(bytes);
    original_[Key(to)] = to.filename().string();
  }

  std::unique_ptr<store::File> Create(const std::filesystem::path& path) override {
    auto [it, inserted] = files_.try_emplace(Key(path));
    if (!inserted) throw store::StoreError(store::StoreError::Kind::kIO, path.string() + ": file exists");
    original_[Key(path)] = path.filename().string();
    return std::make_unique<MemFile>(it->second);
  }

 private:
  class MemFile : public store::File {
   public:
    explicit MemFile(Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t Size() override { return bytes_.size(); }
    void ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
      if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
        throw store::StoreError(store::StoreError::Kind::kIO, "short read");
      }
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    }
    void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
      // A write far past the end would be a store fault, but must not exhaust memory here.
      if (offset + data.size() > kMaxFile) throw store::StoreError(store::StoreError::Kind::kIO, "disk full");
      if (offset + data.size() > bytes_.size()) bytes_.resize(offset + data.size());
      std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void Truncate(std::uint64_t size) override {
      if (size > kMaxFile) throw store::StoreError(store::StoreError::Kind::kIO, "disk full");
      bytes_.resize(size);
    }
    void Sync() override {}

   private:
    static constexpr std::uint64_t kMaxFile = 256u << 20;
    Bytes& bytes_;
  };

  static std::string Key(const std::filesystem::path& path) {
    std::string key = path.lexically_normal().generic_string();
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
  }

  std::map<std::string, Bytes> files_;       // by lower-case path
  std::map<std::string, std::string> original_;  // lower-case path -> name as given
};

}  // namespace fuzz
