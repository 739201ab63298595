/*
 * Builds the detail text for a run that stopped at a record or could not open a destination.
 * WhereRecordFailed reads the source's current record, so it has to be called before the source
 * moves on; it evaluates the step's assignments again to find the refused one. SameTableNote works
 * from the connection path and gives its line only while the source is open.
 */
#include "shell/run/run_detail.h"

#include <exception>
#include <filesystem>

#include "shell/values/evaluation.h"
#include "shell/tables/printable.h"
#include "shell/tables/table_names.h"
#include "store/folder_lookup.h"
#include "store/table.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// The first assignment of the source's current record that the text rules refuse, or nullptr.
const Assignment* FailingAssignment(std::span<const Assignment> assignments, const AdsTable& source,
                                    const AdsTable& destination) {
  // Takes each evaluated value in turn; nothing is written to the destination.
  std::string value;
  // Order matters: with two refused columns, the earlier assignment is the one named. The pointer
  // returned leads into the caller's span.
  for (const Assignment& a : assignments) {
    try {
      if (Evaluate(a, source, destination, value).outcome == Evaluation::kRefused) return &a;
    } catch (const std::exception&) {
      return &a;  // a column the table does not hold
    }
  }
  return nullptr;
}

}  // namespace

std::string WhereRecordFailed(std::span<const Assignment> assignments, const AdsTable& source,
                              const AdsTable& destination, std::uint64_t record) {
  std::string where =
      "step " + StepTables(source.component().file, destination.component().file) + ", source record " + std::to_string(record);
  // A record without a key text is told by its number alone, with no empty brackets.
  if (const std::string key = RecordKey(source); !key.empty()) where += " (" + key + ")";
  const Assignment* a = FailingAssignment(assignments, source, destination);
  if (a == nullptr) return where;
  return where + ", " + FromLabel(*a, source) + " -> " + ToLabel(*a, destination);
}

std::optional<std::string> SameTableNote(const AdsTable& source, const AdsConnection& destination,
                                         std::string_view destinationFile, store::FileSystem& files) {
  if (!source.Active()) return std::nullopt;
  try {
    const std::filesystem::path folder = store::PathFromUtf8(destination.ConnectPath());
    // Several names may differ only in case, so each match is put to SameFile, which compares the
    // files themselves and not their spelling.
    for (const std::string& name : store::FindIgnoringCase(files, folder, destinationFile)) {
      if (files.SameFile(source.FilePath(), folder / store::PathFromUtf8(name))) {
        return TableInFolder(source.component()) + " and " + std::string(destinationFile) + " (" +
               std::string(FolderWord(plans::Side::kDestination)) + ") are one file, " +
               Printable(store::Utf8(source.FilePath())) + ": the old and the 6.xx folder name the same tables";
      }
    }
  } catch (const std::exception&) {
    // No listing, no note: the store's reason stands.
  }
  return std::nullopt;
}

}  // namespace shell
