#pragma once
// A whole store::FileSystem in memory, for the tests and the fuzz harnesses (never linked into the
// programs): files are byte vectors keyed by path; locks behave like the POSIX ones (one exclusive holder,
// or any number of shared ones); renames keep open handles on their file; writes can be made to fail on
// demand, as a full disk or a failing device would.
//
// Folders: every folder can be listed and holds a file as soon as one is created in it (a test need not
// make the folders of its files first). CreateFolder makes a folder that ListFolder then shows in its
// parent; it is refused (false) where a file, a folder made before, or a folder holding files stands, and
// RemoveFolder refuses one that holds anything.
//
// To fill the disk, set `capacity`: every write that would make the files together larger fails with "No
// space left on device", writing nothing, and FreeSpace reports what is left.
//
//   testing_store::MemFileSystem fs;
//   store::Table::Create("/db/T.ADT", columns, fs);
//   fs.capacity = fs.TotalBytes() + 1000;  // the disk fills up 1000 bytes later

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
  std::uint64_t peakBytes = 0;            // the most the files together held after any write
  bool partialWrites = false;  // a write the disk has no room for writes what fits before it fails, as on a real disk
  std::uint64_t allocationUnit = 4096;
  bool failAllWrites = false;
  std::optional<std::filesystem::path> failSyncOf;  // Sync() of this file fails, as a device error would
  std::optional<std::filesystem::path> failCloseOf;  // Close() of this file fails, as a device error would
  std::optional<std::filesystem::path> refuseNewFilesIn;  // a folder where CreateBeside finds no permission
  std::optional<std::filesystem::path> fixedFile;  // a file that cannot be renamed (immutable, another user's)
  Limits limits;                                     // what LimitsFor tells
  // Symbolic links, by the link's path: what LinkTarget follows (a relative target from the link's folder).
  // Only LinkTarget sees them; every other call takes a path as naming a file.
  std::map<std::filesystem::path, std::filesystem::path> symlinks;

  std::uint64_t TotalBytes() const;
  bool Exists(const std::filesystem::path& p) const;
  bool FolderExists(const std::filesystem::path& p) const;
  std::vector<std::byte>& Bytes(const std::filesystem::path& p);
  std::string Text(const std::filesystem::path& p);
  std::uint64_t Writes(const std::filesystem::path& p);
  void Put(const std::filesystem::path& p, std::vector<std::byte> bytes);
  // A second name for an existing file: both names lead to the same bytes.
  void HardLink(const std::filesystem::path& existing, const std::filesystem::path& name);
  void Put(const std::filesystem::path& p, std::string_view text);
  // How often SyncFolder was called for `folder`.
  int FolderSyncs(const std::filesystem::path& folder) const;

  std::unique_ptr<store::File> Open(const std::filesystem::path& path, store::OpenMode mode) override;
  std::unique_ptr<store::File> Create(const std::filesystem::path& path) override;
  std::vector<std::string> ListFolder(const std::filesystem::path& folder) override;
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) override;
  std::uint64_t AllocationUnit(const std::filesystem::path& folder) override;
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override;
  bool CreateFolder(const std::filesystem::path& folder) override;
  void RemoveFolder(const std::filesystem::path& folder) override;
  void SyncFolder(const std::filesystem::path& folder) override;
  std::optional<NewFile> CreateBeside(const std::filesystem::path& file) override;
  void Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) override;
  void Remove(const std::filesystem::path& file) override;
  std::filesystem::path LinkTarget(const std::filesystem::path& file) override;
  std::uint64_t LinkCount(const std::filesystem::path& file) override;
  std::optional<std::string> WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::string> WhyNoNewEntries(const std::filesystem::path& folder) override;
  Limits LimitsFor(const std::filesystem::path& folder) override;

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
  std::optional<std::string> Fixed(const std::filesystem::path& from, const std::filesystem::path& to) const;
  class MemFile;
  static std::string Key(const std::filesystem::path& p);
  FileNode& NodeAt(const std::filesystem::path& p);
  std::unique_ptr<store::File> Lock(const std::shared_ptr<FileNode>& node, const std::filesystem::path& path,
                                    store::OpenMode mode);
  bool HoldsAnything(const std::string& folderKey) const;

  std::map<std::string, std::shared_ptr<FileNode>> files_;
  std::set<std::string> folders_;  // made by CreateFolder
  std::map<std::string, int> folderSyncs_;
};

}  // namespace testing_store
