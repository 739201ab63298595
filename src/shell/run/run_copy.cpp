#include "shell/run/run_copy.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "digest/sha256.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr char kMagic[] = "quarrow-upgrade-copy 1";

std::string Name(const std::filesystem::path& path) { return store::Utf8(path.filename()); }

// The copy holds only files of the 6.xx folder itself, by their plain names: a name that reaches elsewhere
// (a folder, "..", a whole path) was not written by a run, and a restore would change a file not its own.
const std::string& PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
    throw std::runtime_error("its manifest names a file outside the 6.xx folder: " + name);
  }
  return name;
}

}  // namespace

std::uint64_t ReadWhole(store::File& from, const std::function<void(std::span<const std::byte>, std::uint64_t)>& sink) {
  const std::uint64_t size = from.Size();
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer.size()));
    from.ReadAt(at, std::span(buffer).first(piece));
    sink(std::span<const std::byte>(buffer).first(piece), at);
    at += piece;
  }
  return size;
}

namespace {

template <typename Body>
auto WithFile(store::FileSystem& files, const RunFile& file, Body&& body) {
  if (file.held != nullptr) return body(*file.held);
  const auto opened = files.Open(file.path, store::OpenMode::kShared);
  return body(*opened);
}

std::string Stamp(std::time_t now, const char* format) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

std::string Manifest::Text() const {
  std::ostringstream out;
  out << kMagic << "\nprogram " << program << "\nmade " << made << "\n";
  for (const ManifestEntry& f : files) out << "file " << f.size << " " << f.sha256 << " " << f.name << "\n";
  for (const std::string& name : created) out << "created " << name << "\n";
  if (copied) out << "copied\n";
  for (const auto& [name, digest] : left) out << "left " << digest << " " << name << "\n";
  if (completed) out << "completed " << (*completed ? "yes" : "no") << "\n";
  return out.str();
}

Manifest Manifest::Parse(const std::string& text) {
  Manifest m;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) throw std::runtime_error("it is not a copy made by these programs");
  auto rest = [&line](std::size_t from) { return from <= line.size() ? line.substr(from) : std::string(); };
  while (std::getline(in, line)) {
    if (line.starts_with("program ")) {
      m.program = rest(8);
    } else if (line.starts_with("made ")) {
      m.made = rest(5);
    } else if (line.starts_with("file ")) {
      std::istringstream fields(rest(5));
      ManifestEntry e;
      fields >> e.size >> e.sha256;
      fields.get();
      std::getline(fields, e.name);
      if (!fields && !fields.eof()) throw std::runtime_error("its manifest has a damaged line: " + line);
      if (e.name.empty() || e.sha256.size() != 64) throw std::runtime_error("its manifest has a damaged line: " + line);
      PlainName(e.name);
      m.files.push_back(std::move(e));
    } else if (line.starts_with("created ")) {
      m.created.push_back(PlainName(rest(8)));
    } else if (line == "copied") {
      m.copied = true;
    } else if (line.starts_with("left ")) {
      const std::string item = rest(5);
      const std::size_t blank = item.find(' ');
      if (blank == std::string::npos) throw std::runtime_error("its manifest has a damaged line: " + line);
      m.left.emplace_back(PlainName(item.substr(blank + 1)), item.substr(0, blank));
    } else if (line == "completed yes" || line == "completed no") {
      m.completed = line == "completed yes";
    } else if (!line.empty()) {
      throw std::runtime_error("its manifest has a line it does not know: " + line);
    }
  }
  return m;
}

ManifestEntry Digest(store::FileSystem& files, const RunFile& file, const std::function<void()>& betweenPieces) {
  return WithFile(files, file, [&](store::File& from) {
    digest::Sha256 hash;
    ManifestEntry e{Name(file.path), 0, {}};
    e.size = ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t) {
      hash.Update(piece);
      if (betweenPieces) betweenPieces();
    });
    e.sha256 = hash.FinishHex();
    return e;
  });
}

Room RunRoomNeeded(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files,
                   const std::vector<RunFile>& runFiles, const std::filesystem::path& folder, RecordCounting counting) {
  const std::uint64_t unit = std::max<std::uint64_t>(files.AllocationUnit(folder), 1);
  auto units = [unit](std::uint64_t bytes) { return (bytes + unit - 1) / unit * unit; };
  std::uint64_t copy = unit;  // the copy's folder
  std::uint64_t manifest = std::size(kMagic) + 64;
  std::uint64_t largest = 0;
  std::uint64_t entries = 1 + 2;  // the folder, the manifest and the file that replaces it
  for (const RunFile& f : runFiles) {
    // A line as the copy is made and one more for how the run left the file: size, digest, name.
    manifest += 2 * (std::size("file ") + 20 + 64 + 2 * Name(f.path).size() + 2);
    if (!f.exists) continue;
    const std::uint64_t size = WithFile(files, f, [](store::File& file) { return file.Size(); });
    copy += units(size);
    largest = std::max(largest, size);
    ++entries;
  }
  Room room = RoomNeeded(plan, tableOf, unit, counting);
  room.bytes += copy + 2 * units(manifest);
  room.largestFile = std::max({room.largestFile, largest, manifest});
  room.newEntries += entries;
  return room;
}

std::vector<std::string> LimitsExceeded(const Room& room, const store::FileSystem::Limits& limits,
                                        const std::string& folder) {
  std::vector<std::string> exceeded;
  if (limits.fileBytes && room.largestFile > *limits.fileBytes) {
    exceeded.push_back("The conversion writes files of up to " + ByteCount(room.largestFile) + " in " + folder +
                       " (a copy of the 6.xx files it changes included), and this program may write files of at most " +
                       ByteCount(*limits.fileBytes) + " (the file size limit, ulimit -f)");
  }
  if (limits.freeEntries && room.newEntries > *limits.freeEntries) {
    exceeded.push_back("The conversion creates " + std::to_string(room.newEntries) + " files and folders in " + folder +
                       " (its copy of the 6.xx files), and the file system there has room for only " +
                       std::to_string(*limits.freeEntries) + " more (its free inodes)");
  }
  return exceeded;
}

std::vector<RunFile> RunFilesOf(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files) {
  std::vector<RunFile> runFiles;
  std::vector<const plans::TableComponent*> seen;
  for (const plans::Step& step : plan.steps) {
    if (std::find(seen.begin(), seen.end(), step.destination) != seen.end()) continue;
    seen.push_back(step.destination);
    const AdsTable& table = tableOf(*step.destination);
    for (const store::Table::HeldFile& held : table.Held()) runFiles.push_back({held.path, held.file, true});
    for (const std::filesystem::path& index : table.IndexFiles()) {
      runFiles.push_back({index, nullptr, true});
      const std::filesystem::path stale = store::StaleName(index);
      const std::vector<std::string> names = files.ListFolder(stale.parent_path());
      const bool exists = std::find(names.begin(), names.end(), Name(stale)) != names.end();
      runFiles.push_back({stale, nullptr, exists});
    }
  }
  return runFiles;
}

bool IsRunCopy(store::FileSystem& files, const std::filesystem::path& folder) {
  try {
    const auto manifest = files.Open(folder / kManifestName, store::OpenMode::kShared);
    std::string start(std::min<std::uint64_t>(manifest->Size(), std::size(kMagic) - 1), '\0');
    manifest->ReadAt(0, std::as_writable_bytes(std::span(start.data(), start.size())));
    return start == kMagic;
  } catch (const store::StoreError&) {
    return false;  // no manifest (or none to read): not a copy
  }
}

std::string RunCopyAsDestinationNote(const std::string& folder) {
  return "The folder " + folder + " is the copy a run made of the 6.xx files before its first change, not a 6.xx " +
         "folder: convert into the 6.xx folder that holds it";
}

void WriteWholeFile(store::FileSystem& files, const std::filesystem::path& folder, const std::string& name,
                    const std::string& text) {
  const std::filesystem::path temporary = folder / store::PathFromUtf8(name + ".new");
  files.Remove(temporary);
  {
    const auto out = files.Create(temporary);
    out->WriteAt(0, std::as_bytes(std::span(text.data(), text.size())));
    out->Sync();
  }
  files.Rename(temporary, folder / store::PathFromUtf8(name));
  files.SyncFolder(folder);
}

namespace {

void RemoveCopy(store::FileSystem& files, const std::filesystem::path& copy) {
  for (const std::string& name : files.ListFolder(copy)) files.Remove(copy / store::PathFromUtf8(name));
  files.RemoveFolder(copy);
  files.SyncFolder(copy.parent_path());
}

}  // namespace

void RunCopy::Discard() { RemoveCopy(*files_, folder_); }

RunCopy RunCopy::Make(store::FileSystem& files, const std::filesystem::path& folder, std::string_view program,
                      const std::vector<RunFile>& runFiles, std::time_t now,
                      std::function<void()> betweenPieces) {
  const std::string base = kCopyPrefix + std::string(program) + "-" + Stamp(now, "%Y%m%d-%H%M%S");
  std::filesystem::path copy;
  for (int n = 1;; ++n) {
    copy = folder / store::PathFromUtf8(n == 1 ? base : base + "-" + std::to_string(n));
    try {
      if (files.CreateFolder(copy)) break;
    } catch (const std::exception& e) {
      // Nothing was made, so there is nothing to take away (and what stands under that name is not ours).
      throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(folder) + ": " +
                               e.what());
    }
    if (n == 1000) throw std::runtime_error("cannot find a free name for the copy in " + store::Utf8(folder));
  }
  try {
    Manifest manifest;
    manifest.program = std::string(program);
    manifest.made = Stamp(now, "%Y-%m-%d %H:%M:%S");
    for (const RunFile& f : runFiles) {
      if (!f.exists) {
        manifest.created.push_back(Name(f.path));
        continue;
      }
      const auto out = files.Create(copy / f.path.filename());
      digest::Sha256 hash;
      ManifestEntry e{Name(f.path), 0, {}};
      e.size = WithFile(files, f, [&](store::File& from) {
        return ReadWhole(from, [&](std::span<const std::byte> piece, std::uint64_t at) {
          hash.Update(piece);
          out->WriteAt(at, piece);
          if (betweenPieces) betweenPieces();
        });
      });
      out->Sync();
      e.sha256 = hash.FinishHex();
      manifest.files.push_back(std::move(e));
    }
    manifest.copied = true;
    files.SyncFolder(copy);
    WriteWholeFile(files, copy, kManifestName, manifest.Text());
    files.SyncFolder(folder);
    return RunCopy(files, copy, std::move(manifest), std::move(betweenPieces));
  } catch (const std::exception& e) {
    // A copy never finished is worth nothing; what was begun of it goes, as far as it will.
    try {
      RemoveCopy(files, copy);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("The copy of the 6.xx files could not be made in " + store::Utf8(copy) + ": " + e.what());
  }
}

void RunCopy::Finish(const std::vector<RunFile>& runFiles, bool completed) {
  manifest_.left.clear();
  for (const RunFile& f : runFiles) {
    std::string digest = "-";  // gone: an index file the run moved aside
    try {
      digest = Digest(*files_, f, betweenPieces_).sha256;
    } catch (const store::StoreError& e) {
      if (f.held != nullptr || e.kind() != store::StoreError::Kind::kNotFound) throw;
    }
    manifest_.left.emplace_back(Name(f.path), digest);
  }
  manifest_.completed = completed;
  WriteWholeFile(*files_, folder_, kManifestName, manifest_.Text());
}

}  // namespace shell
