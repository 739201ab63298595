/*
 * Reads a folder tree into a map from relative path to entry, and compares, filters and prints
 * such maps. ReadFolder walks the disk and has EntryAt classify each entry and load its content;
 * the functions after it work on the finished map alone, so a snapshot stays valid when the folder
 * changes later. The map is sorted by path, which gives the reports and lists below a fixed order.
 */
#include "folder_snapshot.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "store/disk_names.h"

namespace testkit {

namespace fs = std::filesystem;

namespace {

FolderEntry EntryAt(const fs::directory_entry& entry) {
  using Kind = FolderEntry::Kind;
  // Links are asked about first because is_directory and is_regular_file answer for a link's
  // target: a link to a folder would otherwise be recorded as a folder.
  if (entry.is_symlink()) return {Kind::kLink, fs::read_symlink(entry.path()).generic_string()};
  if (entry.is_directory()) return {Kind::kFolder, {}};
  if (!entry.is_regular_file()) return {Kind::kOther, {}};
  std::ifstream in(entry.path(), std::ios::binary);
  if (!in) return {Kind::kUnreadable, {}};
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return {Kind::kUnreadable, {}};
  return {Kind::kFile, std::move(bytes)};
}

// The '/' after the prefix keeps siblings apart: for "before-x", "before-x/a" lies under it,
// "before-x.txt" does not. The size test comes first so that the character after the prefix
// exists; the folder itself is not under itself.
bool Under(const std::string& path, std::string_view folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

FolderSnapshot ReadFolder(const fs::path& folder) {
  FolderSnapshot snapshot;
  // The iterator does not descend through links to folders, and the names are taken as they are listed
  // (lexically): a link is recorded under its own name, as the link it is.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    snapshot.entries[entry.path().lexically_relative(folder).generic_string()] = EntryAt(entry);
  }
  return snapshot;
}

const std::string& FolderSnapshot::Bytes(std::string_view path) const {
  const auto found = entries.find(std::string(path));
  // A link's target text sits in the same field as a file's bytes, so the kind is checked too.
  if (found == entries.end() || found->second.kind != FolderEntry::Kind::kFile) {
    throw std::out_of_range("no file " + std::string(path) + " in the snapshot");
  }
  return found->second.bytes;
}

FolderSnapshot FolderSnapshot::Without(std::string_view path) const {
  FolderSnapshot rest;
  for (const auto& [name, entry] : entries) {
    if (name != path && !Under(name, path)) rest.entries.emplace(name, entry);
  }
  return rest;
}

std::vector<std::string> FolderSnapshot::CopyFolders() const {
  std::vector<std::string> copies;
  for (const auto& [name, entry] : entries) {
    if (entry.kind != FolderEntry::Kind::kFolder || name.find('/') != std::string::npos) continue;
    const auto read = store::ReadName(name);
    if (read && read->kind == store::NameKind::kCopyFolder) copies.push_back(name);
  }
  return copies;
}

// Goes through the old entries for what is gone or changed, then the new ones for what was added.
// From {a, b} to {b with other bytes, c} it lists a gone, b changed, c new. A change of kind
// counts as changed.
std::string Differences(const FolderSnapshot& was, const FolderSnapshot& is) {
  std::string text;
  for (const auto& [name, entry] : was.entries) {
    const auto found = is.entries.find(name);
    if (found == is.entries.end()) text += "  gone: " + name + "\n";
    else if (found->second != entry) text += "  changed: " + name + "\n";
  }
  for (const auto& [name, entry] : is.entries) {
    if (!was.entries.contains(name)) text += "  new: " + name + "\n";
  }
  return text;
}

void PrintTo(const FolderSnapshot& snapshot, std::ostream* os) {
  *os << "{";
  // A blank before the first entry, a comma after that: "{ a.ADT (3 bytes), kept/ }".
  const char* separator = " ";
  for (const auto& [name, entry] : snapshot.entries) {
    *os << separator << name;
    switch (entry.kind) {
      case FolderEntry::Kind::kFile: *os << " (" << entry.bytes.size() << " bytes)"; break;
      case FolderEntry::Kind::kFolder: *os << "/"; break;
      case FolderEntry::Kind::kLink: *os << " -> " << entry.bytes; break;
      case FolderEntry::Kind::kUnreadable: *os << " (unreadable)"; break;
      case FolderEntry::Kind::kOther: *os << " (neither file, folder nor link)"; break;
    }
    separator = ", ";
  }
  *os << " }";
}

}  // namespace testkit
