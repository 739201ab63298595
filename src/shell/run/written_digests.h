#pragma once
// The 6.xx files a run writes, digested while it writes them (digest/block_digest.h), so that recording how
// a step left a table costs a read of the few blocks it rewrote in place (its header) rather than a read of
// the whole table.
//
// A file system that passes every call on to the one it wraps (ForwardingFileSystem); each file it opens exclusively (the run's
// destination tables and memo files) comes back wrapped, and every write and cut through that handle is told
// to the file's digest. A write that fails leaves its bytes unknown: that file's digest is then made by
// reading it whole.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/forwarding_file_system.h"
#include "store/table.h"

namespace shell {

class WrittenDigests : public store::ForwardingFileSystem {
 public:
  explicit WrittenDigests(store::FileSystem& inner) : ForwardingFileSystem(inner) {}
  WrittenDigests(const WrittenDigests&) = delete;
  WrittenDigests& operator=(const WrittenDigests&) = delete;

  // The block digest of `file` as it stands, when it was opened here and is still open; nullopt otherwise.
  // Reads back through `file` only the blocks its writes did not give. Throws store::StoreError.
  std::optional<std::string> DigestOf(store::File& file);

  std::unique_ptr<store::File> Open(const std::filesystem::path& path, store::OpenMode mode) override;
  std::unique_ptr<store::File> Create(const std::filesystem::path& path) override;

  class DigestingFile;

 private:
  friend class DigestingFile;
  std::map<store::File*, DigestingFile*> open_;  // the wrapped files still open, by their own address
};

}  // namespace shell
