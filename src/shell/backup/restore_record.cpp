/*
 * Reads and appends the text by which a restore leaves word of the files it has begun. Restore
 * appends a line before each file it replaces or removes; a later restore reads all of it back
 * through ReadRestoreRecord, which hands it to ParseRestoreRecord. One doubtful line empties the
 * whole result, so a damaged text never excuses a file.
 */
#include "shell/backup/restore_record.h"

#include <algorithm>
#include <span>

#include "digest/block_digest.h"
#include "store/store_error.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// A digest is a version-1 manifest's SHA-256 or a later one's block digest.
bool IsDigest(std::string_view text) {
  return (text.size() == 64 || text.size() == digest::BlockDigest::kHexSize) &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string RestoreRecordLine(std::string_view digest, std::string_view name) {
  return std::string(digest) + " " + std::string(name) + "\n";
}

RestoreRecord ParseRestoreRecord(std::string_view text, const std::vector<std::string>& names) {
  RestoreRecord read;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return {};  // a line never finished
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The first blank ends the digest, so a name may hold blanks itself: "<digest> a b.dat" gives
    // the name "a b.dat".
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    const std::string_view digest = line.substr(0, blank);
    const std::string name(line.substr(blank + 1));
    const bool isDigest = digest == kAbsentDigest || IsDigest(digest);
    if (!isDigest || std::find(names.begin(), names.end(), name) == names.end()) return {};
    // emplace leaves an entry already there alone, which is what makes the first line of a file
    // count.
    read.digests.emplace(name, std::string(digest));
  }
  return read;
}

std::optional<RestoreRecord> ReadRestoreRecord(store::FileSystem& files, const std::filesystem::path& path,
                                               const std::vector<std::string>& names) {
  const std::vector<std::string> listed = files.ListFolder(path.parent_path());
  // Looked up in the listing first, so that no record (nullopt) stays distinct from one that fails
  // to open or read (empty).
  if (std::find(listed.begin(), listed.end(), store::Utf8(path.filename())) == listed.end()) return std::nullopt;
  try {
    const auto file = files.Open(path, store::OpenMode::kShared);
    std::string text(static_cast<std::size_t>(file->Size()), '\0');
    file->ReadAt(0, std::as_writable_bytes(std::span(text.data(), text.size())));
    return ParseRestoreRecord(text, names);
  } catch (const store::StoreError&) {
    return RestoreRecord{};
  }
}

void AppendToRestoreRecord(store::FileSystem& files, const std::filesystem::path& path, std::string_view digest,
                           std::string_view name) {
  const auto file = files.Open(path, store::OpenMode::kExclusive);
  const std::string line = RestoreRecordLine(digest, name);
  file->WriteAt(file->Size(), std::as_bytes(std::span(line.data(), line.size())));
  // Flushed before returning, because the caller changes the named file next.
  file->Sync();
  file->Close();
}

}  // namespace shell
