/*
 * Puts tables, columns, folders and store failures into the words a person reads. ComponentOf
 * recognises the plan component a message starts with, and the functions that strip, replace or
 * explain that name rest on it. FolderFailure and NoneOfTheTables also look at the file system; an
 * exception from that look is swallowed, so that a diagnosis never replaces the failure being
 * reported with one of its own.
 */
#include "shell/tables/table_names.h"

#include <exception>
#include <filesystem>

#include "shell/tables/printable.h"
#include "store/folder_lookup.h"
#include "store/utf8_path.h"

namespace shell {

std::string StepTables(std::string_view sourceFile, std::string_view destinationFile) {
  return std::string(sourceFile) + " -> " + std::string(destinationFile);
}

std::string StepTables(const plans::Step& step) { return StepTables(step.source->file, step.destination->file); }

std::string_view FolderWord(plans::Side side) {
  return side == plans::Side::kSource ? "old folder" : "6.xx folder";
}

std::string TableInFolder(const plans::TableComponent& table) {
  return std::string(table.file) + " (" + std::string(FolderWord(table.side)) + ")";
}

std::string_view FailureWords(store::StoreError::Kind kind) {
  switch (kind) {
    case store::StoreError::Kind::kNotFound: return "missing";
    case store::StoreError::Kind::kInUse: return "held by another program";
    case store::StoreError::Kind::kDamaged: return "damaged";
    case store::StoreError::Kind::kUnsupported: return "of a kind the program cannot read";
    // These two kinds share the general wording after the switch; the overload with a side refines
    // kIO for a destination before it gets here.
    case store::StoreError::Kind::kIO:
    case store::StoreError::Kind::kUsage: break;
  }
  return "cannot be opened";
}

std::string_view FailureWords(store::StoreError::Kind kind, plans::Side side) {
  if (kind == store::StoreError::Kind::kIO && side == plans::Side::kDestination) return "cannot be opened for writing";
  return FailureWords(kind);
}

std::string TableFailure(const plans::Plan& plan, const plans::TableComponent& table, const std::exception& failure) {
  // The pointer form of the cast gives nullptr for an exception of another type, so the null test
  // below has to come before kind() is called.
  const auto* stored = dynamic_cast<const store::StoreError*>(&failure);
  const std::string text = WithoutComponent(plan, failure.what());
  if (stored == nullptr || stored->kind() == store::StoreError::Kind::kNotFound) return TableInFolder(table) + ": " + text;
  return TableInFolder(table) + ": " + std::string(FailureWords(stored->kind(), table.side)) + " (" + text + ")";
}

// Steps are searched in plan order, source before destination, and the first match wins.
const plans::TableComponent* ComponentOf(const plans::Plan& plan, std::string_view message) {
  for (const plans::Step& step : plan.steps) {
    for (const plans::TableComponent* c : {step.source, step.destination}) {
      if (c == nullptr) continue;
      // The colon and blank belong to the match, so a component "ctrl" is not found in a message
      // that begins "ctrl2: ".
      const std::string prefix = std::string(c->name) + ": ";
      if (message.starts_with(prefix)) return c;
    }
  }
  return nullptr;
}

std::string WithoutComponent(const plans::Plan& plan, std::string_view message) {
  // The 2 stands for the ": " that ComponentOf has just matched, so the removal cannot run past
  // the end of the message.
  if (const plans::TableComponent* c = ComponentOf(plan, message)) message.remove_prefix(c->name.size() + 2);
  return std::string(message);
}

std::string ByFile(const plans::Plan& plan, std::string_view message) {
  const plans::TableComponent* c = ComponentOf(plan, message);
  if (c == nullptr) return std::string(message);
  return TableInFolder(*c) + ": " + WithoutComponent(plan, message);
}

std::optional<std::string> ComponentFileNote(const plans::Plan& plan, std::string_view message) {
  const plans::TableComponent* c = ComponentOf(plan, message);
  if (c == nullptr) return std::nullopt;
  return std::string(c->name) + " is " + std::string(c->file) + " in the " + std::string(FolderWord(c->side));
}

// Tries the most helpful explanation first: a path that names a file gets the folder to give
// instead, then a missing folder is named as such, and only then does the store's own text appear.
std::string FolderFailure(plans::Side side, const std::string& path, const store::StoreError& failure,
                          store::FileSystem& files) {
  const std::string named = std::string(FolderWord(side)) + " " + Printable(path);
  const std::filesystem::path folder = store::PathFromUtf8(path);
  try {
    if (files.KindOf(folder) == store::FileSystem::EntryKind::kRegular) {
      std::filesystem::path holder = folder.parent_path();
      // A bare file name such as "BOLH.ADT" has an empty parent path, which would print as
      // nothing; "." names the current folder.
      if (holder.empty()) holder = ".";
      return named + " is a file, not a folder: give the folder that holds it, " + Printable(store::Utf8(holder));
    }
  } catch (const std::exception&) {
    // Not known: the store's reason stands.
  }
  if (failure.kind() == store::StoreError::Kind::kNotFound) return named + ": no such folder";
  return named + ": " + failure.what();
}

std::optional<std::string> NoneOfTheTables(const plans::Plan& plan, plans::Side side, const std::string& path,
                                           store::FileSystem& files) {
  // With no steps there is no table to miss, and front() below needs at least one step.
  if (plan.steps.empty()) return std::nullopt;
  const std::filesystem::path folder = store::PathFromUtf8(path);
  try {
    for (const plans::Step& step : plan.steps) {
      const plans::TableComponent& c = side == plans::Side::kSource ? *step.source : *step.destination;
      // One table found is enough to end the search, since the message claims that none is there.
      if (!store::FindIgnoringCase(files, folder, c.file).empty()) return std::nullopt;
    }
  } catch (const std::exception&) {
    // A folder that cannot be searched is not known to lack the tables, so nothing is claimed
    // about it.
    return std::nullopt;
  }
  const plans::TableComponent& first = side == plans::Side::kSource ? *plan.steps.front().source
                                                                    : *plan.steps.front().destination;
  // One table stands as the example: a plan of three steps starting with BOLH.ADT gives "(BOLH.ADT
  // and the others)", a plan of one step just "(BOLH.ADT)".
  const std::string such = "(" + std::string(first.file) + (plan.steps.size() > 1 ? " and the others)" : ")");
  if (side == plans::Side::kDestination) {
    return "the 6.xx folder " + Printable(path) + " holds none of the 6.xx tables " + such + ": is 6.xx installed here?";
  }
  return "the old folder " + Printable(path) + " holds none of the tables of release " + std::string(plan.release) +
         " " + such + ": is it the folder of the old installation's data?";
}

std::string RecordKey(const AdsTable& source) {
  // The binding is looked up only in an active table, and the tests on the next line run before
  // the column's name or value is touched.
  const AdsTable::Binding* first = source.Active() ? source.FindBinding(1) : nullptr;
  if (first == nullptr || first->column == nullptr || source.Eof()) return {};
  std::string value;
  try {
    source.ReadText(1, value);
  } catch (const std::exception&) {
    // The key only helps a person find the record, so a value that cannot be read leaves it out
    // instead of raising a second failure.
    return {};
  }
  return Printable(first->column->name) + " " + Printable(value, kShownValueLength);
}

std::string ColumnLabel(const AdsTable& table, int number) {
  std::string label = std::to_string(number);
  if (const AdsTable::Binding* b = table.FindBinding(number)) label += " '" + Printable(b->column->name) + "'";
  return label;
}

}  // namespace shell
