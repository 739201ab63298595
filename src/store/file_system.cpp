// What every file system answers the same way on each system: asked through the standard library, which
// speaks to POSIX or Win32 itself.

#include <system_error>

#include "store/table.h"
#include "store/utf8_path.h"

namespace store {

std::optional<std::uint64_t> FileSystem::FreeSpace(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return space.available;
}

std::uint64_t FileSystem::AllocationUnit(const std::filesystem::path&) { return 4096; }

bool FileSystem::SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool FileSystem::CreateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const bool created = std::filesystem::create_directory(folder, ec);
  if (ec) throw StoreError(StoreError::Kind::kIO, "cannot create the folder '" + Utf8(folder) + "': " + ec.message());
  return created;
}

void FileSystem::RemoveFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove(folder, ec);
  if (ec) throw StoreError(StoreError::Kind::kIO, "cannot remove the folder '" + Utf8(folder) + "': " + ec.message());
}

}  // namespace store
