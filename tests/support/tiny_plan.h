/*
 * Builds a complete plan from compile-time constants, together with the table files it runs on.
 * The layout feeds the four table components, the steps point at those components, and MakePlan
 * joins the steps and the window items into a plan that varies only in program name, completion
 * and closing message. The files are made separately at run time, so a test calls MakeTables on
 * its two folders before it starts a conversion there.
 */
#pragma once
// A two-step plan over one-column tables, for driving the window and the command line through real runs:
//   step 1  "a.ADT" -> "a6.ADT"  record copy   "Alpha File Converted"  50
//   step 2  "b.ADT" -> "b6.ADT"  bulk copy     "Beta File Converted"   90
// MakeTables() creates all four files, the sources holding the given names.

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "plans/plan.h"
#include "store/table.h"

namespace tiny {

using plans::Side;
using plans::WindowItem;

// MakeTable repeats this column's name and width when it creates the files, so a change here
// belongs there too.
inline constexpr std::array kNameLayout{layouts::Column{1, "Name", layouts::FieldType::ftString, 10}};
inline constexpr plans::TableComponent kFromA{"FromA", Side::kSource, "a.ADT", kNameLayout};
inline constexpr plans::TableComponent kToA{"ToA", Side::kDestination, "a6.ADT", kNameLayout};
inline constexpr plans::TableComponent kFromB{"FromB", Side::kSource, "b.ADT", kNameLayout};
inline constexpr plans::TableComponent kToB{"ToB", Side::kDestination, "b6.ADT", kNameLayout};
inline constexpr std::array kCopyName{plans::Src(1, 1, 1)};
// The steps keep the addresses of the components above, which works in a constant because those
// have static storage. Only the record copy lists its fields; the bulk copy's list is empty.
inline constexpr std::array kSteps{
    plans::Step{&kFromA, &kToA, plans::StepKind::kRecordCopy, kCopyName, "Alpha File Converted", 50},
    plans::Step{&kFromB, &kToB, plans::StepKind::kBulkCopy, {}, "Beta File Converted", 90},
};
// Tests find the widgets by these names. The buttons' item has none, as their names come from the
// window data in MakePlan.
inline constexpr std::array kItems{
    WindowItem{WindowItem::kLabel, "Label1", "Tiny conversion"},
    WindowItem{WindowItem::kPathFrom, "pathFrom"},
    WindowItem{WindowItem::kPathTo, "pathTo"},
    WindowItem{WindowItem::kProgressBar, "ProgressBar1"},
    WindowItem{WindowItem::kStatusLine, "TxtFileConverted"},
    WindowItem{WindowItem::kButtons},
};

constexpr plans::Plan MakePlan(std::string_view program, plans::Completion completion, std::string_view message) {
  return plans::Plan{
      .program = program,
      .release = "tiny",
      .applicationTitle = "Tiny Conversion Program",
      .steps = kSteps,
      .completion = completion,
      .closingMessage = message,
      .window = {.caption = "Tiny Conversion",
                 .items = kItems,
                 .hidden = {},
                 .pathFromInitial = "",
                 .pathToStartWithLast = true,
                 .statusPointSize = 10,
                 .statusCentred = true,
                 .statusVisible = true,
                 .convertButtonName = "btnConvert",
                 .exitButtonName = "btnExit"},
  };
}

inline constexpr plans::Plan kWithoutMessage =
    MakePlan("upgradetiny", plans::Completion::kWithoutMessage, "");
inline constexpr plans::Plan kWithMessage =
    MakePlan("upgradetiny", plans::Completion::kWithMessage, "All Files have been Converted!");

// Without names the function stops after creating the file, leaving a table with no records. With
// {"Ann", "Bob"} it reopens the file exclusively and posts two records in that order.
inline void MakeTable(const std::filesystem::path& folder, std::string_view file,
                      std::initializer_list<std::string_view> names = {}) {
  const std::array columns{store::ColumnSpec{"Name", store::AdtType::kCharacter, 10}};
  store::Table::Create(folder / file, columns, store::FileSystem::System());
  if (names.size() == 0) return;
  auto table = store::Table::Open(folder, file, store::OpenMode::kExclusive, "fill", store::FileSystem::System());
  for (std::string_view name : names) {
    // Each name gets its own record, begun here and finished by Post before the next one starts.
    table->StartNew();
    // Fields count from 0 here, although the layout numbers the same column 1.
    table->SetText(0, name);
    table->Post();
  }
}

// Both sources with the given names, both destinations empty.
inline void MakeTables(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::initializer_list<std::string_view> names) {
  // The four file names differ, so both folders may be the same one.
  MakeTable(from, "a.ADT", names);
  MakeTable(from, "b.ADT", names);
  MakeTable(to, "a6.ADT");
  MakeTable(to, "b6.ADT");
}

}  // namespace tiny
