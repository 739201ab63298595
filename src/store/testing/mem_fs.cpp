/*
 * Simulates a file system by mapping normalized path names to shared nodes, each holding a file's
 * bytes, lock state and write count. Open and Create look up or make a node and pass it to Lock,
 * which records the holder and returns a MemFile; that handle undoes its lock on Close or
 * destruction. Because handle and map share ownership of the node, removing or renaming a name
 * leaves open handles working on the same bytes. The public switches, such as capacity and
 * failSyncOf, are read at the time of each call, so a test may change them while files are open.
 */
#include "store/testing/mem_fs.h"

#include <algorithm>

#include "store/disk_names.h"

namespace testing_store {

using store::StoreError;
using Kind = store::StoreError::Kind;

class MemFileSystem::MemFile : public store::File {
 public:
  MemFile(MemFileSystem& fs, std::shared_ptr<FileNode> node, std::filesystem::path path, store::OpenMode mode)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)), mode_(mode) {}
  // Release does nothing on a handle already closed, so a Close followed by destruction gives the
  // lock back once.
  ~MemFile() override { Release(); }
  void Close() override {
    if (!node_) return;
    // The lock is given back before the simulated failure is thrown, so the file can be opened
    // again even after a failed Close, and a second Close returns quietly.
    Release();
    if (fs_.failCloseOf && Key(*fs_.failCloseOf) == Key(path_)) {
      throw StoreError(Kind::kIO, "cannot close '" + path_.string() + "': Input/output error");
    }
  }
  std::uint64_t Size() override { return Node().bytes.size(); }
  void ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
    // Called for its check only: it throws when the handle has been closed, before node_ is
    // dereferenced below.
    Node();
    if (offset + out.size() > node_->bytes.size()) {
      throw StoreError(Kind::kDamaged, "'" + path_.string() + "' ends before byte " + std::to_string(offset + out.size()));
    }
    std::copy_n(node_->bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  }
  // Overwrites and extends in one call; only bytes past the present end count as growth. Writing
  // 30 bytes at offset 80 of a 90-byte file ends at 110, so growth is 20. A handle opened in
  // another mode than exclusive is refused.
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override {
    Node();
    if (mode_ != store::OpenMode::kExclusive) Fail("Bad file descriptor");
    const std::uint64_t end = offset + data.size();
    const std::uint64_t growth = end > node_->bytes.size() ? end - node_->bytes.size() : 0;
    if (fs_.failAllWrites) Fail("No space left on device");
    if (fs_.capacity && fs_.TotalBytes() + growth > *fs_.capacity) {
      if (fs_.partialWrites) {
        // The smaller of the two is subtracted so that the unsigned difference cannot wrap when
        // the files already exceed the capacity.
        const std::uint64_t room = *fs_.capacity - std::min(*fs_.capacity, fs_.TotalBytes());
        // Bytes that overwrite existing content need no room, so they count as fitting. With
        // capacity 100 and one file of 90 bytes, 30 bytes written at 80 give room 10 and fits
        // max(100, 80) - 80 = 20: bytes 80 to 99 are stored, then the call fails. An offset beyond
        // the reachable end gives 0.
        const std::uint64_t fits = std::max(node_->bytes.size() + room, offset) - offset;
        if (fits > 0) WriteAt(offset, data.first(static_cast<std::size_t>(std::min<std::uint64_t>(fits, data.size()))));
      }
      Fail("No space left on device");
    }
    // A write starting past the end leaves a gap, which resize fills with zero bytes; the gap is
    // part of growth too.
    if (end > node_->bytes.size()) node_->bytes.resize(end);
    std::copy(data.begin(), data.end(), node_->bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    ++node_->writes;
    // Taken after the resize, so the peak includes what this write added.
    fs_.peakBytes = std::max(fs_.peakBytes, fs_.TotalBytes());
  }
  void Truncate(std::uint64_t size) override {
    Node();
    if (mode_ != store::OpenMode::kExclusive) Fail("Bad file descriptor");
    // Only growth is held against the capacity, so shrinking works on a full disk. The size
    // comparison comes first because the subtraction would wrap for a smaller size.
    if (size > node_->bytes.size() && fs_.capacity && fs_.TotalBytes() + (size - node_->bytes.size()) > *fs_.capacity) {
      Fail("No space left on device");
    }
    node_->bytes.resize(size);
    ++node_->writes;
    fs_.peakBytes = std::max(fs_.peakBytes, fs_.TotalBytes());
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
    // Dropping the node marks the handle as closed for Node(), and frees the bytes if no name or
    // other handle still refers to them.
    node_.reset();
  }
  [[noreturn]] void Fail(const std::string& reason) {
    throw StoreError(Kind::kIO, "cannot write '" + path_.string() + "': " + reason);
  }
  // A reference, so the file system must outlive the calls that read its switches.
  MemFileSystem& fs_;
  std::shared_ptr<FileNode> node_;
  // The path given at opening. Rename does not update it, so failSyncOf and failCloseOf are
  // matched against the old name for a handle that was open during the rename.
  std::filesystem::path path_;
  store::OpenMode mode_;
};

// Gives different spellings of a path one map key: "/db/./x/" becomes "/db/x". The root keeps its
// single slash. It works on the text alone and does not consult symlinks.
std::string MemFileSystem::Key(const std::filesystem::path& p) {
  std::string key = p.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// The name must exist: at() throws std::out_of_range otherwise, which Bytes, Text and Writes pass
// on.
MemFileSystem::FileNode& MemFileSystem::NodeAt(const std::filesystem::path& p) { return *files_.at(Key(p)); }

std::uint64_t MemFileSystem::TotalBytes() const {
  std::uint64_t total = 0;
  std::set<const FileNode*> counted;  // a file of two names takes its room once
  for (const auto& [path, node] : files_) {
    if (counted.insert(node.get()).second) total += node->bytes.size();
  }
  return total;
}

bool MemFileSystem::Exists(const std::filesystem::path& p) const { return files_.count(Key(p)) != 0; }

bool MemFileSystem::FolderExists(const std::filesystem::path& p) const {
  return folders_.count(Key(p)) != 0 || HoldsAnything(Key(p));
}

// Hands out the live bytes, so a test can alter a file in place, past locks, capacity and the
// write count.
std::vector<std::byte>& MemFileSystem::Bytes(const std::filesystem::path& p) { return NodeAt(p).bytes; }

std::string MemFileSystem::Text(const std::filesystem::path& p) {
  const std::vector<std::byte>& bytes = Bytes(p);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::uint64_t MemFileSystem::Writes(const std::filesystem::path& p) { return NodeAt(p).writes; }

void MemFileSystem::Put(const std::filesystem::path& p, std::vector<std::byte> bytes) {
  auto& node = files_[Key(p)];
  // An existing node is kept and only its bytes are replaced, so hard links and open handles see
  // the new content.
  if (!node) node = std::make_shared<FileNode>();
  node->bytes = std::move(bytes);
}

void MemFileSystem::HardLink(const std::filesystem::path& existing, const std::filesystem::path& name) {
  // The right side is evaluated first, so a missing `existing` throws before an entry for `name`
  // is made.
  files_[Key(name)] = files_.at(Key(existing));
}

void MemFileSystem::Put(const std::filesystem::path& p, std::string_view text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  Put(p, std::vector<std::byte>(data, data + text.size()));
}

int MemFileSystem::FolderSyncs(const std::filesystem::path& folder) const {
  const auto it = folderSyncs_.find(Key(folder));
  return it == folderSyncs_.end() ? 0 : it->second;
}

// Looks one level deep: "/db/T.ADT" makes "/db" hold something, but not "/".
bool MemFileSystem::HoldsAnything(const std::string& folderKey) const {
  auto inside = [&folderKey](const std::string& key) { return std::filesystem::path(key).parent_path() == folderKey; };
  return std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return inside(f.first); }) ||
         std::any_of(folders_.begin(), folders_.end(), inside);
}

std::unique_ptr<store::File> MemFileSystem::Open(const std::filesystem::path& path, store::OpenMode mode) {
  if (folders_.count(Key(path)) != 0) {
    throw StoreError(Kind::kUnsupported, "cannot open '" + path.string() + "': it is a folder, not a regular file");
  }
  const auto it = files_.find(Key(path));
  if (it == files_.end()) throw StoreError(Kind::kNotFound, "cannot open '" + path.string() + "': No such file or directory");
  return Lock(it->second, path, mode);
}

std::unique_ptr<store::File> MemFileSystem::Create(const std::filesystem::path& path) {
  if (folders_.count(Key(path)) != 0) throw StoreError(Kind::kUsage, "cannot open '" + path.string() + "': File exists");
  // The subscript adds an empty pointer for a new name, so a non-null node means that the file was
  // there already.
  auto& node = files_[Key(path)];
  if (node) throw StoreError(Kind::kUsage, "cannot open '" + path.string() + "': File exists");
  node = std::make_shared<FileNode>();
  return Lock(node, path, store::OpenMode::kExclusive);
}

// Names come without their folder, files first and then made folders, each group in key order. A
// folder nobody knows gives an empty list, not an error.
std::vector<std::string> MemFileSystem::ListFolder(const std::filesystem::path& folder) {
  if (files_.count(Key(folder)) != 0) {
    throw StoreError(Kind::kNotFound, "cannot read the folder '" + folder.string() + "': Not a directory");
  }
  const std::string key = Key(folder);
  std::vector<std::string> names;
  for (const auto& [path, node] : files_) {
    const std::filesystem::path p(path);
    if (p.parent_path() == key) names.push_back(p.filename().string());
  }
  for (const std::string& made : folders_) {
    const std::filesystem::path p(made);
    if (p.parent_path() == key) names.push_back(p.filename().string());
  }
  return names;
}

void MemFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The refusals come before any change, so a failed rename leaves both names as they were.
  if (auto why = Fixed(from, to)) throw StoreError(Kind::kIO, *why);
  const auto it = files_.find(Key(from));
  if (it == files_.end()) {
    throw StoreError(Kind::kIO, "cannot rename '" + from.string() + "' to '" + to.string() + "': No such file or directory");
  }
  if (folders_.count(Key(to)) != 0) {
    throw StoreError(Kind::kIO, "cannot rename '" + from.string() + "' to '" + to.string() + "': Is a directory");
  }
  // The node is held here because erasing invalidates the iterator; this also lets a file be
  // renamed to its own name. A file formerly at `to` lives on only through its other names and
  // open handles.
  auto node = it->second;
  files_.erase(it);
  files_[Key(to)] = std::move(node);
  // A rename therefore counts as a sync of the target's folder in FolderSyncs.
  SyncFolder(to.parent_path());
}

std::optional<std::uint64_t> MemFileSystem::FreeSpace(const std::filesystem::path&) {
  if (!capacity) return std::nullopt;
  const std::uint64_t used = TotalBytes();
  // Capacity can be set below what is already stored; 1200 bytes used of 1000 gives 0, not a
  // wrapped difference.
  return used < *capacity ? *capacity - used : 0;
}

std::uint64_t MemFileSystem::AllocationUnit(const std::filesystem::path&) { return allocationUnit; }

bool MemFileSystem::SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto fa = files_.find(Key(a)), fb = files_.find(Key(b));
  // Comparing nodes, not paths, makes two hard-linked names the same file. Below, two paths that
  // are not files match only when they name one existing folder.
  if (fa != files_.end() && fb != files_.end()) return fa->second == fb->second;
  return fa == files_.end() && fb == files_.end() && Key(a) == Key(b) && FolderExists(a);
}

bool MemFileSystem::CreateFolder(const std::filesystem::path& folder) {
  const std::string key = Key(folder);
  if (files_.count(key) != 0 || FolderExists(folder)) return false;
  folders_.insert(key);
  return true;
}

void MemFileSystem::RemoveFolder(const std::filesystem::path& folder) {
  const std::string key = Key(folder);
  if (HoldsAnything(key)) throw StoreError(Kind::kIO, "cannot remove the folder '" + folder.string() + "': Directory not empty");
  if (files_.count(key) != 0) throw StoreError(Kind::kIO, "cannot remove the folder '" + folder.string() + "': Not a directory");
  folders_.erase(key);
}

void MemFileSystem::SyncFolder(const std::filesystem::path& folder) { ++folderSyncs_[Key(folder)]; }

std::optional<store::FileSystem::NewFile> MemFileSystem::CreateBeside(const std::filesystem::path& file) {
  // A refused folder is answered with an empty result, while running out of the 100 candidate
  // names throws.
  if (refuseNewFilesIn && Key(*refuseNewFilesIn) == Key(file.parent_path())) return std::nullopt;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = store::NewFileBeside(file, attempt);
    if (files_.count(Key(path)) == 0 && folders_.count(Key(path)) == 0) return NewFile{path, Create(path)};
  }
  throw StoreError(Kind::kIO, "cannot create a new file beside '" + file.string() + "': too many left behind");
}

void MemFileSystem::Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) {
  Rename(replacement, file);
}

void MemFileSystem::Remove(const std::filesystem::path& file) {
  if (folders_.count(Key(file)) != 0) throw StoreError(Kind::kIO, "cannot remove '" + file.string() + "': Is a directory");
  // Only this name goes; other hard links and open handles keep the node. Removing a missing file
  // is no error.
  files_.erase(Key(file));
}

std::filesystem::path MemFileSystem::LinkTarget(const std::filesystem::path& file) {
  std::filesystem::path at = file;
  // The bound ends cycles: a chain of 40 links still resolves, on the forty-first lookup, and one
  // of 41 throws.
  for (int followed = 0; followed <= 40; ++followed) {
    const auto it = symlinks.find(at);
    if (it == symlinks.end()) return at;
    at = it->second.is_absolute() ? it->second : at.parent_path() / it->second;
  }
  throw StoreError(Kind::kIO, "cannot follow the link '" + file.string() + "': Too many levels of symbolic links");
}

std::uint64_t MemFileSystem::LinkCount(const std::filesystem::path& file) {
  const auto it = files_.find(Key(file));
  if (it == files_.end()) return 1;
  return static_cast<std::uint64_t>(
      std::count_if(files_.begin(), files_.end(), [&](const auto& entry) { return entry.second == it->second; }));
}

std::optional<std::string> MemFileSystem::Fixed(const std::filesystem::path& from, const std::filesystem::path& to) const {
  // Both ends are checked, since a fixed file can neither be moved nor be replaced. Rename and
  // WhyNotRenamable share this, so the forecast and the failure agree.
  for (const std::filesystem::path& file : {from, to}) {
    if (fixedFile && Key(*fixedFile) == Key(file)) {
      return "cannot rename '" + from.string() + "' to '" + to.string() + "': Operation not permitted";
    }
  }
  return std::nullopt;
}

std::optional<std::string> MemFileSystem::WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) {
  return Fixed(from, to);
}

std::optional<std::string> MemFileSystem::WhyNoNewEntries(const std::filesystem::path& folder) {
  if (refuseNewFilesIn && Key(*refuseNewFilesIn) == Key(folder)) {
    return "cannot create files in the folder '" + folder.string() + "': Permission denied";
  }
  return std::nullopt;
}

store::FileSystem::Limits MemFileSystem::LimitsFor(const std::filesystem::path&) { return limits; }

std::unique_ptr<store::File> MemFileSystem::Lock(const std::shared_ptr<FileNode>& node, const std::filesystem::path& path,
                                                 store::OpenMode mode) {
  // An exclusive request needs a file without holders, a shared one only the absence of an
  // exclusive holder. With two shared handles open, a third succeeds and an exclusive one fails
  // until both are released. The state sits in the node, so hard-linked names share one lock.
  const bool busy = mode == store::OpenMode::kExclusive ? (node->exclusiveHeld || node->sharedHolders > 0) : node->exclusiveHeld;
  if (busy) throw StoreError(Kind::kInUse, "'" + path.string() + "' is in use by another program");
  if (mode == store::OpenMode::kExclusive) {
    node->exclusiveHeld = true;
  } else {
    ++node->sharedHolders;
  }
  return std::make_unique<MemFile>(*this, node, path, mode);
}

}  // namespace testing_store
