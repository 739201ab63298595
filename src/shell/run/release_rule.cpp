/*
 * Compares the column lists of tables on disk with the source layouts of the known plans, to tell
 * which release a folder belongs to. ReleaseOf reads the plan's own source tables through a
 * ColumnsOf callback, scores its own layouts and then those of the other plans with FitOf, and
 * keeps the best in a verdict that the note functions turn into text. SwappedFoldersNote runs the
 * same test on the 6.xx folder, after finding the destination tables in the old one. ColumnsIn
 * supplies the callback that opens real tables.
 */
#include "shell/run/release_rule.h"

#include <map>

#include "plans/plans.h"
#include "store/folder_lookup.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// A file name with its letters folded, so that "BOLH.ADT" and "bolh.adt" are one table.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Folds ASCII letters alone; the bytes of other UTF-8 characters pass through unchanged, so
    // names differing in the case of such a letter stay distinct.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// With nothing compared, fits keeps its initial true, so a caller must look at tables before it
// takes fits as evidence.
struct Fit {
  bool fits = true;          // every column the release's layouts name is on disk
  std::size_t explained = 0;  // disk columns the release's layouts name
  std::size_t tables = 0;     // tables compared
};

bool Holds(const std::vector<std::string>& columns, std::string_view name) {
  for (const std::string& c : columns) {
    if (store::EqualsIgnoreCase(c, name)) return true;
  }
  return false;
}

// How `release`'s source layouts fit the tables read from the folder (by folded file name).
Fit FitOf(const plans::Plan& release, const std::map<std::string, std::vector<std::string>>& disk) {
  Fit fit;
  std::map<std::string, bool> seen;
  for (const plans::Step& step : release.steps) {
    const plans::TableComponent& c = *step.source;
    const std::string file = Folded(c.file);
    const auto found = disk.find(file);
    // A file that could not be read is skipped rather than counted as a misfit. One that several
    // steps read is compared once, with the layout of the first of them, so its columns are not
    // counted twice.
    if (found == disk.end() || seen[file]) continue;
    seen[file] = true;
    ++fit.tables;
    for (const layouts::Column& column : c.layout) {
      if (Holds(found->second, column.name)) {
        ++fit.explained;
      } else {
        fit.fits = false;
      }
    }
  }
  return fit;
}

}  // namespace

ReleaseVerdict ReleaseOf(const plans::Plan& plan, const ColumnsOf& columnsOf) {
  // Only this plan's own source tables are read.
  std::map<std::string, std::vector<std::string>> disk;
  for (const plans::Step& step : plan.steps) {
    const std::string file = Folded(step.source->file);
    if (disk.contains(file)) continue;
    if (auto columns = columnsOf(step.source->file)) disk.emplace(file, std::move(*columns));
  }
  // With no table read, the default verdict names no other release and leaves ownFits true.
  if (disk.empty()) return {};
  const Fit own = FitOf(plan, disk);
  ReleaseVerdict verdict{{}, own.fits};
  std::size_t bestExplained = 0;
  for (const plans::Plan* other : plans::AllPlans()) {
    if (other == &plan || other->release == plan.release) continue;
    const Fit fit = FitOf(*other, disk);
    // A release sharing no table name with the folder would fit by default, so it is dropped here.
    if (fit.tables == 0 || !fit.fits) continue;
    // When the plan itself fits, another release must explain strictly more columns; a tie goes to
    // the plan.
    if (own.fits && fit.explained <= own.explained) continue;
    // A better release replaces those listed, and an equal one joins them: with counts of 12, 15
    // and 15, the first is dropped at the second and the last two are named.
    if (fit.explained > bestExplained) verdict.looksLike.clear();
    if (fit.explained >= bestExplained) {
      verdict.looksLike.push_back(other);
      bestExplained = fit.explained;
    }
  }
  return verdict;
}

std::string ReleaseVerdict::Releases() const {
  std::string text;
  for (const plans::Plan* p : looksLike) text += (text.empty() ? "" : " or ") + std::string(p->release);
  return text;
}

std::string ReleaseVerdict::Programs() const {
  std::string text;
  for (const plans::Plan* p : looksLike) text += (text.empty() ? "" : " or ") + std::string(p->program);
  return text;
}

// Meant for a verdict whose Other() is true; without a release both lists in the sentence would be
// empty.
std::string OtherReleaseNote(const ReleaseVerdict& verdict) {
  return "the old folder looks like " + verdict.Releases() + ": use " + verdict.Programs();
}

std::optional<std::string> SwappedFoldersNote(const plans::Plan& plan, const ColumnsOf& oldFolderColumns,
                                              const ColumnsOf& newFolderColumns) {
  // Whether a folder holds every 6.xx table the plan fills, with every column its layout names.
  auto holdsNewTables = [&plan](const ColumnsOf& columnsOf) {
    std::map<std::string, bool> seen;
    for (const plans::Step& step : plan.steps) {
      const plans::TableComponent& c = *step.destination;
      if (seen[Folded(c.file)]) continue;
      seen[Folded(c.file)] = true;
      const auto columns = columnsOf(c.file);
      if (!columns) return false;
      for (const layouts::Column& column : c.layout) {
        if (!Holds(*columns, column.name)) return false;
      }
    }
    // A plan without steps has checked no table, which must not pass for a folder holding them
    // all.
    return !seen.empty();
  };
  // Where the 6.xx folder holds its tables whole, the folders as given may be right after all.
  if (!holdsNewTables(oldFolderColumns) || holdsNewTables(newFolderColumns)) return std::nullopt;
  std::map<std::string, std::vector<std::string>> disk;
  for (const plans::Step& step : plan.steps) {
    const std::string file = Folded(step.source->file);
    if (disk.contains(file)) continue;
    if (auto columns = newFolderColumns(step.source->file)) disk.emplace(file, std::move(*columns));
  }
  if (disk.empty()) return std::nullopt;
  std::string release;
  // Asked before the plan's own fit, since a folder may fit this plan and still match another
  // release better.
  if (const ReleaseVerdict other = ReleaseOf(plan, newFolderColumns); other.Other()) {
    release = other.Releases();
  } else if (FitOf(plan, disk).fits) {
    release = std::string(plan.release);
  } else {
    return std::nullopt;
  }
  return "the two folders look the wrong way round: the old folder holds 6.xx tables, the 6.xx folder "
         "tables of release " + release + "; give them the other way round";
}

ColumnsOf ColumnsIn(const AdsConnection& connection, store::FileSystem& files) {
  return [&connection, &files](std::string_view file) -> std::optional<std::vector<std::string>> {
    try {
      const auto table = store::Table::Open(store::PathFromUtf8(connection.ConnectPath()), file,
                                            store::OpenMode::kShared, file, files);
      std::vector<std::string> names;
      for (const store::ColumnInfo& c : table->columns()) names.push_back(c.name);
      return names;
    } catch (const std::exception&) {
      return std::nullopt;  // the table's own opening tells why
    }
  };
}

}  // namespace shell
