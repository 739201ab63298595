#pragma once
// A file system that hands every call to another one. Test doubles derive from it and override only the
// call they fail: every other call reaches the file system they were given, never the real disk unasked.
//
//   class FullDisk : public store::ForwardingFileSystem {
//    public:
//     using ForwardingFileSystem::ForwardingFileSystem;
//     std::unique_ptr<store::File> Create(const std::filesystem::path& path) override { throw ...; }
//   };
//   FullDisk files(memory);  // or (store::FileSystem::System()) in a test on the real disk

#include "store/table.h"

namespace store {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  std::unique_ptr<File> Open(const std::filesystem::path& path, OpenMode mode) override { return target_.Open(path, mode); }
  std::unique_ptr<File> Create(const std::filesystem::path& path) override { return target_.Create(path); }
  std::vector<std::string> ListFolder(const std::filesystem::path& folder) override { return target_.ListFolder(folder); }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override { target_.Rename(from, to); }
  std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) override { return target_.FreeSpace(folder); }
  std::uint64_t AllocationUnit(const std::filesystem::path& folder) override { return target_.AllocationUnit(folder); }
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override { return target_.SameFile(a, b); }
  bool CreateFolder(const std::filesystem::path& folder) override { return target_.CreateFolder(folder); }
  void RemoveFolder(const std::filesystem::path& folder) override { target_.RemoveFolder(folder); }
  void SyncFolder(const std::filesystem::path& folder) override { target_.SyncFolder(folder); }
  std::optional<NewFile> CreateBeside(const std::filesystem::path& file) override { return target_.CreateBeside(file); }
  void Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) override {
    target_.Replace(replacement, file);
  }
  void Remove(const std::filesystem::path& file) override { target_.Remove(file); }
  std::filesystem::path LinkTarget(const std::filesystem::path& file) override { return target_.LinkTarget(file); }
  std::uint64_t LinkCount(const std::filesystem::path& file) override { return target_.LinkCount(file); }
  std::optional<std::string> WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return target_.WhyNotRenamable(from, to);
  }
  std::optional<std::string> WhyNoNewEntries(const std::filesystem::path& folder) override {
    return target_.WhyNoNewEntries(folder);
  }
  Limits LimitsFor(const std::filesystem::path& folder) override { return target_.LimitsFor(folder); }
  EntryKind KindOf(const std::filesystem::path& path) override { return target_.KindOf(path); }
  std::unique_ptr<File> OpenUnlinked(const std::filesystem::path& path, OpenMode mode) override {
    return target_.OpenUnlinked(path, mode);
  }
  std::optional<std::string> IdentityOf(const std::filesystem::path& path) override { return target_.IdentityOf(path); }
  void ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                   std::unique_ptr<File> held) override {
    target_.ReplaceHeld(replacement, file, std::move(held));
  }

 protected:
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace store
