#pragma once
// An upgrade plan: everything one program knows about its conversion, as plain data.
//
// TableComponent  a named table: side, file name with its stored case, expected layout
// Step            source and destination component, kind, column assignments, status text, progress value
// AssignRun       one row of an assignment table: a run of destination columns destFirst..destLast and
//                 what they receive:
//                   kSource      source columns sourceFirst.. paired in order (SourceOf: dest n <- source
//                                n - destFirst + sourceFirst)
//                   kText        the text constant `text` (the empty text included) in every column of the run
//                   kLogical     the logical constant `logical` in every column of the run
//                   kNotAssigned nothing: the columns keep what a freshly started record holds
//                 Rows are listed in ascending destination order, the order in which values are written.
// WindowSpec      the texts and arrangement of the program's main window
// Plan            the steps in order, the completion variant and the window
//
// Nothing here executes; the run engine in shell/ interprets the rows.

#include <span>
#include <string_view>

#include "layouts/layout.h"

namespace plans {

enum class Side { kSource, kDestination };

struct TableComponent {
  std::string_view name;  // e.g. "FromBOLH"; prefixes the store's failure messages
  Side side;
  std::string_view file;  // e.g. "BOLH.ADT"
  layouts::Layout layout;
  bool reindexOnCollation = false;  // open option of one legacy control table; our store keeps no collation
};

enum class StepKind { kRecordCopy, kBulkCopy, kSingleRecordUpdate };

struct AssignRun {
  enum Kind { kSource, kText, kLogical, kNotAssigned };
  int destFirst;
  int destLast;
  Kind kind;
  int sourceFirst = 0;
  std::string_view text = {};
  bool logical = false;

  // The source column a kSource row gives destination column `dest` (destFirst..destLast).
  constexpr int SourceOf(int dest) const { return sourceFirst + (dest - destFirst); }
};

// Row builders, so that a plan reads like its assignment table:
//   Src(1, 64, 1)        dest 1..64 <- source 1..64
//   Text(56, 56, "N")    dest 56 <- "N"
//   Logical(31, 40, false)
//   NotAssigned(65, 91)
constexpr AssignRun Src(int destFirst, int destLast, int sourceFirst) {
  return {destFirst, destLast, AssignRun::kSource, sourceFirst};
}
constexpr AssignRun Text(int destFirst, int destLast, std::string_view text) {
  return {destFirst, destLast, AssignRun::kText, 0, text};
}
constexpr AssignRun Logical(int destFirst, int destLast, bool value) {
  return {destFirst, destLast, AssignRun::kLogical, 0, {}, value};
}
constexpr AssignRun NotAssigned(int destFirst, int destLast) {
  return {destFirst, destLast, AssignRun::kNotAssigned};
}

struct Step {
  const TableComponent* source;
  const TableComponent* destination;
  StepKind kind;
  std::span<const AssignRun> assignments;  // empty for a bulk copy step
  std::string_view statusText;
  int progress;  // 1..99, rising from step to step
};

enum class Completion { kWithoutMessage, kWithMessage };

// The window, from top to bottom. Label texts use "\r\n" for their line breaks, as stored.
struct WindowItem {
  enum Kind { kLabel, kPathFrom, kPathTo, kProgressBar, kStatusLine, kButtons };
  Kind kind;
  std::string_view name = {};  // component name, e.g. "Label1"
  std::string_view text = {};  // label text
  bool warning = false;        // shown in yellow
};

struct WindowSpec {
  std::string_view caption;
  std::span<const WindowItem> items;      // what the user sees, top to bottom
  std::span<const WindowItem> hidden;     // labels that exist but lie under another background
  std::string_view pathFromInitial;
  bool pathToStartWithLast;               // the pathTo picker opens on the field's folder
  int statusPointSize;                    // 8 (normal) or 10
  bool statusCentred;                     // otherwise left-aligned
  bool statusVisible;                     // false where the status line lies under a second background
  std::string_view convertButtonName;     // "btnConvert" or "Office97Button1"
  std::string_view exitButtonName;        // "btnExit" or "Office97Button2"
};

struct Plan {
  std::string_view program;               // e.g. "upgrade5x"
  std::string_view release;               // the old release line it converts, e.g. "5.xx"
  std::string_view applicationTitle;
  std::span<const Step> steps;            // steps[0] holds the open-check pair
  Completion completion;
  std::string_view closingMessage;        // for kWithMessage
  WindowSpec window;
};

}  // namespace plans
