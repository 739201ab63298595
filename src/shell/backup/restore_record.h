#pragma once
// The record of a restore in progress (store::kRestoreBegunName, in the copy's folder): one line per file
// the restore began to change, appended and flushed before the change, "<digest> <name>", the digest of
// what the file held then (kAbsentDigest, as in the manifest, when it was absent). It is removed when the restore ends; while
// it stands, it tells the next restore which files an unfinished one had begun, and what each held.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backup/manifest.h"
#include "store/table.h"

namespace shell {

struct RestoreRecord {
  std::map<std::string, std::string> digests;  // empty: the record is empty or unreadable, and excuses nothing
};

// One line of the record.
std::string RestoreRecordLine(std::string_view digest, std::string_view name);

// The record's text read back. A line that is not one the restore writes (an unfinished one included), or
// that names a file not among `names`, makes the whole record unreadable: an empty record. Where a file
// has several lines, the first counts: what it held before any restore.
RestoreRecord ParseRestoreRecord(std::string_view text, const std::vector<std::string>& names);

// The record at `path`; nullopt when there is none (no restore of the copy was left unfinished), an empty
// record when it cannot be read.
std::optional<RestoreRecord> ReadRestoreRecord(store::FileSystem& files, const std::filesystem::path& path,
                                               const std::vector<std::string>& names);

// Appends a line and flushes it to the device. Throws store::StoreError.
void AppendToRestoreRecord(store::FileSystem& files, const std::filesystem::path& path, std::string_view digest,
                           std::string_view name);

}  // namespace shell
