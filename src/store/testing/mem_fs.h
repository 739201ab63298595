#pragma once
// An in-memory store::FileSystem for the store tests and the fuzz harness: files are byte vectors keyed by path, locks behave like the
// posix ones (one exclusive holder, or any number of shared ones), and writes can be made to fail on
// demand, as a full disk would. Every folder exists (and is empty until a file is created in it).
// To fill the disk, set `capacity` and every write that would make the files together larger
// fails with "No space left on device", writing nothing.
//
//   testing_store::MemFileSystem fs;
//   store::Table::Create("/db/T.ADT", columns, fs);
//   fs.capacity = fs.TotalBytes() + 1000;  // the disk fills up 1000 bytes later

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/disk_names.h"
#include "store/table.h"

namespace testing_store {

class MemFileSystem : public store::FileSystem {
 public:
  struct FileNode {
    std::vector<std::byte> bytes;
    int sharedHolders = 0;
    bool exclusiveHeld = false;
    std::uint64_t writes = 0;
  };

  std::optional<std::uint64_t> capacity;  // total bytes of all files; unset: no limit
  bool failAllWrites = false;
  std::optional<std::filesystem::path> failSyncOf;  // Sync() of this file fails, as a device error would
  std::optional<std::filesystem::path> failCloseOf;  // Close() of this file fails, as a device error would
  std::optional<std::filesystem::path> refuseNewFilesIn;  // a folder where CreateBeside finds no permission

  std::uint64_t TotalBytes() const {
    std::uint64_t total = 0;
    for (const auto& [path, node] : files_) total += node->bytes.size();
    return total;
  }
  bool Exists(const std::filesystem::path& p) const { return files_.count(Key(p)) != 0; }
  std::vector<std::byte>& Bytes(const std::filesystem::path& p) { return NodeAt(p).bytes; }
  std::uint64_t Writes(const std::filesystem::path& p) { return NodeAt(p).writes; }
  void Put(const std::filesystem::path& p, std::vector<std::byte> bytes) {
    auto& node = files_[Key(p)];
    if (!node) node = std::make_shared<FileNode>();
    node->bytes = std::move(bytes);
  }

  std::unique_ptr<store::File> Open(const std::filesystem::path& path, store::OpenMode mode) override {
    auto it = files_.find(Key(path));
    if (it == files_.end()) {
      throw store::StoreError(store::StoreError::Kind::kNotFound, "cannot open '" + path.string() + "': No such file or directory");
    }
    return Lock(it->second, path, mode);
  }

  std::unique_ptr<store::File> Create(const std::filesystem::path& path) override {
    auto& node = files_[Key(path)];
    if (node) throw store::StoreError(store::StoreError::Kind::kUsage, "cannot open '" + path.string() + "': File exists");
    node = std::make_shared<FileNode>();
    return Lock(node, path, store::OpenMode::kExclusive);
  }

  std::vector<std::string> ListFolder(const std::filesystem::path& folder) override {
    std::vector<std::string> names;
    for (const auto& [key, node] : files_) {
      std::filesystem::path p(key);
      if (p.parent_path() == folder.lexically_normal()) names.push_back(p.filename().string());
    }
    return names;
  }

  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    auto it = files_.find(Key(from));
    if (it == files_.end()) throw store::StoreError(store::StoreError::Kind::kIO, "No such file or directory");
    auto node = it->second;
    files_.erase(it);
    files_[Key(to)] = node;
  }

  std::optional<NewFile> CreateBeside(const std::filesystem::path& file) override {
    if (refuseNewFilesIn && Key(*refuseNewFilesIn) == Key(file.parent_path())) return std::nullopt;
    const std::filesystem::path path = store::NewFileBeside(file);
    return NewFile{path, Create(path)};
  }
  void Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) override {
    Rename(replacement, file);
  }
  void Remove(const std::filesystem::path& file) override { files_.erase(Key(file)); }

  // Links and identities: no links here, and a path is its own identity.
  EntryKind KindOf(const std::filesystem::path& path) override {
    return Exists(path) ? EntryKind::kRegular : EntryKind::kMissing;
  }
  std::unique_ptr<store::File> OpenUnlinked(const std::filesystem::path& path, store::OpenMode mode) override {
    return Open(path, mode);
  }
  std::optional<std::string> IdentityOf(const std::filesystem::path& path) override { return Key(path); }
  void ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                   std::unique_ptr<store::File> held) override {
    Rename(replacement, file);
    held.reset();
  }

 private:
  static std::string Key(const std::filesystem::path& p) { return p.lexically_normal().string(); }
  FileNode& NodeAt(const std::filesystem::path& p) { return *files_.at(Key(p)); }

  class MemFile : public store::File {
   public:
    MemFile(MemFileSystem& fs, std::shared_ptr<FileNode> node, std::filesystem::path path, store::OpenMode mode)
        : fs_(fs), node_(std::move(node)), path_(std::move(path)), mode_(mode) {}
    ~MemFile() override { Release(); }
    void Close() override {
      if (!node_) return;
      Release();
      if (fs_.failCloseOf && Key(*fs_.failCloseOf) == Key(path_)) {
        throw store::StoreError(store::StoreError::Kind::kIO, "cannot close '" + path_.string() + "': Input/output error");
      }
    }
    std::uint64_t Size() override { return Node().bytes.size(); }
    void ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
      Node();
      if (offset + out.size() > node_->bytes.size()) {
        throw store::StoreError(store::StoreError::Kind::kDamaged, "'" + path_.string() + "' ends before byte " +
                                                                       std::to_string(offset + out.size()));
      }
      std::copy_n(node_->bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    }
    void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
      Node();
      if (mode_ != store::OpenMode::kExclusive) Fail("Bad file descriptor");
      std::uint64_t end = offset + data.size();
      std::uint64_t growth = end > node_->bytes.size() ? end - node_->bytes.size() : 0;
      if (fs_.failAllWrites || (fs_.capacity && fs_.TotalBytes() + growth > *fs_.capacity)) {
        Fail("No space left on device");
      }
      if (end > node_->bytes.size()) node_->bytes.resize(end);
      std::copy(data.begin(), data.end(), node_->bytes.begin() + static_cast<std::ptrdiff_t>(offset));
      ++node_->writes;
    }
    void Truncate(std::uint64_t size) override {
      Node();
      if (mode_ != store::OpenMode::kExclusive) Fail("Bad file descriptor");
      if (size > node_->bytes.size() && fs_.capacity && fs_.TotalBytes() + (size - node_->bytes.size()) > *fs_.capacity) {
        Fail("No space left on device");
      }
      node_->bytes.resize(size);
      ++node_->writes;
    }
    void Sync() override {
      Node();
      if (fs_.failSyncOf && Key(*fs_.failSyncOf) == Key(path_)) Fail("Input/output error");
    }

   private:
    FileNode& Node() {
      if (!node_) Fail("Bad file descriptor");
      return *node_;
    }
    void Release() {
      if (!node_) return;
      if (mode_ == store::OpenMode::kExclusive) {
        node_->exclusiveHeld = false;
      } else {
        --node_->sharedHolders;
      }
      node_.reset();
    }
    [[noreturn]] void Fail(const std::string& reason) {
      throw store::StoreError(store::StoreError::Kind::kIO, "cannot write '" + path_.string() + "': " + reason);
    }
    MemFileSystem& fs_;
    std::shared_ptr<FileNode> node_;
    std::filesystem::path path_;
    store::OpenMode mode_;
  };

  std::unique_ptr<store::File> Lock(const std::shared_ptr<FileNode>& node, const std::filesystem::path& path,
                                    store::OpenMode mode) {
    bool busy = mode == store::OpenMode::kExclusive ? (node->exclusiveHeld || node->sharedHolders > 0) : node->exclusiveHeld;
    if (busy) {
      throw store::StoreError(store::StoreError::Kind::kInUse, "'" + path.string() + "' is in use by another program");
    }
    if (mode == store::OpenMode::kExclusive) {
      node->exclusiveHeld = true;
    } else {
      ++node->sharedHolders;
    }
    return std::make_unique<MemFile>(*this, node, path, mode);
  }

  std::map<std::string, std::shared_ptr<FileNode>> files_;
};

}  // namespace testing_store
