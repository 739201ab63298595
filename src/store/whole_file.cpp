#include "store/whole_file.h"

#include <optional>
#include <span>

namespace store {

bool WriteWholeFile(FileSystem& fs, const std::filesystem::path& file, std::string_view text) {
  std::optional<FileSystem::NewFile> fresh = fs.CreateBeside(file);
  if (!fresh) return false;
  try {
    fresh->file->WriteAt(0, std::as_bytes(std::span(text.data(), text.size())));
    fresh->file->Truncate(text.size());
    fresh->file->Sync();
    fresh->file->Close();
    fresh->file.reset();
    fs.Replace(fresh->path, file);
  } catch (...) {
    fresh->file.reset();
    try {
      fs.Remove(fresh->path);
    } catch (const StoreError&) {
      // Only a leftover beside the file; the failure that matters is the one raised.
    }
    throw;
  }
  return true;
}

}  // namespace store
