/*
 * Turns a plan and its open destination tables into the list of files at risk, and refuses that
 * list when a link stands in it. RunFilesOf gathers the paths and handles; LinkAmong then looks at
 * each path as a folder entry.
 */
#include "shell/run/run_files.h"

#include <algorithm>

#include "shell/tables/printable.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

std::string Name(const std::filesystem::path& path) { return store::Utf8(path.filename()); }

}  // namespace

std::vector<RunFile> RunFilesOf(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files) {
  std::vector<RunFile> runFiles;
  // Destinations are told apart by address: two steps into one component list its files once, so
  // none is copied twice.
  std::vector<const plans::TableComponent*> seen;
  for (const plans::Step& step : plan.steps) {
    if (std::find(seen.begin(), seen.end(), step.destination) != seen.end()) continue;
    seen.push_back(step.destination);
    const AdsTable& table = tableOf(*step.destination);
    for (const store::Table::HeldFile& held : table.Held()) runFiles.push_back({held.path, held.file, true, step.destination});
    for (const std::filesystem::path& index : table.IndexFiles()) {
      // No handle is held for an index file, so it is read by its path.
      runFiles.push_back({index, nullptr, true, step.destination});
      const std::filesystem::path stale = store::StaleIndexOf(index);
      const std::vector<std::string> names = files.ListFolder(stale.parent_path());
      const bool exists = std::find(names.begin(), names.end(), Name(stale)) != names.end();
      // Listed even when absent, with exists false, because the run may still create or replace
      // that name.
      runFiles.push_back({stale, nullptr, exists, step.destination});
    }
  }
  return runFiles;
}

std::optional<std::string> LinkAmong(store::FileSystem& files, const std::vector<RunFile>& runFiles) {
  // Stops at the first link, so the message names one file even when several are links.
  for (const RunFile& f : runFiles) {
    if (files.KindOf(f.path) != store::FileSystem::EntryKind::kLink) continue;
    return Printable(Name(f.path)) + " in " + Printable(store::Utf8(f.path.parent_path())) +
           " is a symbolic link, junction or other reparse point: the run converts and copies only files that "
           "stand in the 6.xx folder themselves. Put the file itself in its place";
  }
  return std::nullopt;
}

}  // namespace shell
