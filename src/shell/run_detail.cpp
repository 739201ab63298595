/*
 * Builds the texts that say where and why a run failed. WhereRecordFailed puts the assignments of
 * one record through their checks again, by way of FailingAssignment, and names the step, the
 * record and the columns of the first one refused. The source must therefore still stand on the
 * record that failed. SameTableNote works apart from this and looks for a destination file that is
 * the source's own.
 */
#include "shell/run_detail.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "shell/printable.h"
#include "shell/table_names.h"
#include "store/folder_lookup.h"
#include "store/table.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// The first assignment of the source's current record that the text rules refuse, or nullptr.
const Assignment* FailingAssignment(std::span<const Assignment> assignments, const AdsTable& source,
                                    const AdsTable& destination) {
  std::string value;
  for (const Assignment& a : assignments) {
    try {
      switch (a.kind) {
        case plans::AssignRun::kSource:
          source.ReadText(a.source, value);
          destination.CheckText(a.destination, value);
          break;
        case plans::AssignRun::kText: destination.CheckText(a.destination, a.text); break;
        case plans::AssignRun::kLogical: {
          const AdsTable::Binding* b = destination.FindBinding(a.destination);
          // A logical constant goes through the text rules only where the destination column is
          // not boolean or has no binding; for a boolean column there is no text to refuse.
          if (b == nullptr || b->column->type != layouts::FieldType::ftBoolean) {
            destination.CheckText(a.destination, a.logical ? "True" : "False");
          }
          break;
        }
        case plans::AssignRun::kNotAssigned: break;
      }
    } catch (const std::exception&) {
      // A source value that cannot be read counts as refused too. The pointer leads into the
      // caller's span.
      return &a;
    }
  }
  return nullptr;
}

}  // namespace

// Gives "7 'NAME'", or the number alone when the table has no binding for it.
std::string ColumnLabel(const AdsTable& table, int number) {
  std::string label = std::to_string(number);
  if (const AdsTable::Binding* b = table.FindBinding(number)) label += " '" + Printable(b->column->name) + "'";
  return label;
}

std::string WhereRecordFailed(std::span<const Assignment> assignments, const AdsTable& source,
                              const AdsTable& destination, std::uint64_t record) {
  std::string where =
      "step " + StepTables(source.component().file, destination.component().file) + ", source record " + std::to_string(record);
  const Assignment* a = FailingAssignment(assignments, source, destination);
  // When no check fails the second time, the step and the record are all that can be named.
  if (a == nullptr) return where;
  if (a->kind == plans::AssignRun::kSource) {
    where += ", source column " + ColumnLabel(source, a->source);
  } else {
    where += ", the constant '" + Printable(a->kind == plans::AssignRun::kText ? a->text
                                            : a->logical                     ? "True"
                                                                             : "False") + "'";
  }
  return where + " -> destination column " + ColumnLabel(destination, a->destination);
}

std::optional<std::string> SameTableNote(const AdsTable& source, const AdsConnection& destination,
                                         std::string_view destinationFile) {
  if (!source.Active()) return std::nullopt;
  try {
    const std::filesystem::path folder = store::PathFromUtf8(destination.ConnectPath());
    for (const std::string& name : store::FindIgnoringCase(store::FileSystem::System(), folder, destinationFile)) {
      std::error_code ec;
      // Compares the files themselves rather than their paths, so a link or another spelling of
      // the folder is still recognized. With `ec` an error does not throw: it gives false, and the
      // loop goes on to the next name.
      if (std::filesystem::equivalent(source.FilePath(), folder / name, ec)) {
        return std::string(source.Name()) + " and the destination table are one file, " +
               Printable(store::Utf8(source.FilePath())) + ": the source and destination folders name the same tables";
      }
    }
  } catch (const std::exception&) {
    // No listing, no note: the store's reason stands.
  }
  return std::nullopt;
}

}  // namespace shell
