/*
 * Lists the copies found in a folder and turns each into a remark or a command to type. CopiesIn
 * sorts the names, keeps those that read as copy folders, and fills program and time from the name
 * first; a manifest that parses then overwrites both. A copy whose manifest is missing or damaged
 * therefore still has something to show. The state chosen there drives Restorable(), which in turn
 * decides who competes for the oldest mark and whether RestoreCommand gives a command at all.
 */
#include "shell/backup/copies.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "shell/backup/manifest.h"
#include "shell/tables/printable.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// Empty text fails, so a name ending in a bare "-" has no valid number after it. Taking unsigned
// char keeps isdigit defined for bytes above 0x7F.
bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A copy folder's name after "before-" is "<program>-<yyyymmdd>-<hhmmss>[-<n>]"; gives program and time.
void FromName(std::string_view of, CopyFound& copy) {
  // A program's name may hold dashes itself, so each dash is tried until a time follows it. For
  // "my-tool-20261217-230102" the first dash leaves "tool-20261217-230102", whose ninth character
  // is no dash; the second leaves the 15 characters of a time, giving "my-tool" and "2026-12-17
  // 23:01:02".
  for (std::size_t dash = of.find('-'); dash != std::string_view::npos; dash = of.find('-', dash + 1)) {
    const std::string_view rest = of.substr(dash + 1);
    // The length test must stay first: it keeps rest[8] and both substr calls within the text (8 +
    // 1 + 6 = 15).
    if (rest.size() < 15 || rest[8] != '-' || !Digits(rest.substr(0, 8)) || !Digits(rest.substr(9, 6))) continue;
    if (rest.size() > 15 && (rest[15] != '-' || !Digits(rest.substr(16)))) continue;
    copy.program = std::string(of.substr(0, dash));
    copy.made = std::string(rest.substr(0, 4)) + "-" + std::string(rest.substr(4, 2)) + "-" +
                std::string(rest.substr(6, 2)) + " " + std::string(rest.substr(9, 2)) + ":" +
                std::string(rest.substr(11, 2)) + ":" + std::string(rest.substr(13, 2));
    return;
  }
  // With no time found, the whole text counts as the program and `made` stays empty.
  copy.program = std::string(of);
}

// Counts the entries directly in the folder. An entry that fails to open is skipped, but a failure
// to list the folder itself passes out, and CopiesIn relies on that to drop the name.
std::uint64_t BytesIn(store::FileSystem& files, const std::filesystem::path& folder) {
  std::uint64_t bytes = 0;
  for (const std::string& name : files.ListFolder(folder)) {
    try {
      bytes += files.Open(folder / store::PathFromUtf8(name), store::OpenMode::kShared)->Size();
    } catch (const store::StoreError&) {
      // not a file, or gone meanwhile: nothing to count
    }
  }
  return bytes;
}

}  // namespace

std::vector<CopyFound> CopiesIn(store::FileSystem& files, const std::filesystem::path& folder) {
  std::vector<std::string> names = files.ListFolder(folder);
  std::sort(names.begin(), names.end());
  std::vector<CopyFound> copies;
  for (const std::string& name : names) {
    const std::optional<store::NameOnDisk> read = store::ReadName(name);
    if (!read || read->kind != store::NameKind::kCopyFolder) continue;
    CopyFound copy;
    copy.folder = folder / store::PathFromUtf8(name);
    FromName(read->of, copy);
    try {
      copy.bytes = BytesIn(files, copy.folder);
    } catch (const store::StoreError&) {
      continue;  // a file of that name, not a folder: no copy
    }
    try {
      const Manifest m = ReadManifest(files, copy.folder);
      copy.program = m.program;
      copy.made = m.made;
      // `copied` is asked first, and `completed` is dereferenced last, once it is known to hold a
      // value.
      copy.state = !m.copied                ? CopyFound::State::kIncomplete
                   : !m.completed          ? CopyFound::State::kRunEndUnknown
                   : *m.completed          ? CopyFound::State::kRunCompleted
                                           : CopyFound::State::kRunFailed;
    } catch (const store::StoreError& e) {
      if (e.kind() == store::StoreError::Kind::kNotFound) {
        copy.state = CopyFound::State::kIncomplete;
      } else {
        copy.state = CopyFound::State::kUnreadable;
        copy.reason = e.what();
      }
    } catch (const std::exception& e) {
      // ManifestError arrives here, so one damaged copy does not end the listing; program and time
      // keep what the folder's name gave.
      copy.state = CopyFound::State::kUnreadable;
      copy.reason = e.what();
    }
    copies.push_back(std::move(copy));
  }
  // Points into `copies`, which is safe to do because the vector no longer grows from here on.
  CopyFound* oldest = nullptr;
  std::size_t restorable = 0;
  for (CopyFound& copy : copies) {
    if (!copy.Restorable()) continue;
    ++restorable;
    if (oldest == nullptr || copy.made < oldest->made) oldest = &copy;  // "yyyy-mm-dd hh:mm:ss" sorts by time
  }
  // More than one restorable copy also means `oldest` is set.
  if (restorable > 1) oldest->oldest = true;
  return copies;
}

bool CopyFound::Restorable() const {
  return state == State::kRunCompleted || state == State::kRunFailed || state == State::kRunEndUnknown;
}

std::string CopyRemarkText(const CopyFound& copy) {
  return CopyStateText(copy) + (copy.oldest ? "; the oldest here, from before the first of these runs" : "");
}

std::string RestoreCommand(const CopyFound& copy) {
  if (!copy.Restorable()) return {};
  return TypedArgument(copy.program) + " --restore " + TypedArgument(store::Utf8(store::AbsolutePath(copy.folder)));
}

std::string CopyStateText(const CopyFound& copy) {
  switch (copy.state) {
    case CopyFound::State::kIncomplete:
      return "incomplete: the run was stopped while copying; it cannot be restored and may be deleted";
    case CopyFound::State::kRunCompleted: return "the run completed";
    case CopyFound::State::kRunFailed: return "the run failed";
    case CopyFound::State::kRunEndUnknown: return "the run did not record its end";
    case CopyFound::State::kUnreadable: return "cannot be restored: " + copy.reason;
  }
  return {};
}

}  // namespace shell
