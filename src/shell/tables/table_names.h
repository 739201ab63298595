#pragma once
// How the command line names tables and folders to a person: tables by their files, as they appear in the
// two folders, never by the run's component names, and a folder the store cannot read in one wording for the
// dry run, the run and the proof. The standard error report keeps its component name in front (the store puts
// it there); the line under it says which file that is.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "store/table.h"

namespace shell {

// "BOLH.ADT -> BOLH.ADT": the old folder's file, then the 6.xx folder's.
std::string StepTables(std::string_view sourceFile, std::string_view destinationFile);
std::string StepTables(const plans::Step& step);

// "old folder" or "6.xx folder".
std::string_view FolderWord(plans::Side side);

// "BOLH.ADT (old folder)" or "BOLH.ADT (6.xx folder)".
std::string TableInFolder(const plans::TableComponent& table);

// "5 'NAME'": a column number with the layout name it stands for, when it stands for one.
std::string ColumnLabel(const AdsTable& table, int number);

// The source's current record as a person finds it in the old program: its first column by name and value,
// "HBOLNO 10234"; empty when the column stands for no layout column or the source is past its last record.
std::string RecordKey(const AdsTable& source);

// What a store failure means for a table: "missing", "held by another program", "damaged" ...
std::string_view FailureWords(store::StoreError::Kind kind);
// The same for a table of `side`: a destination is opened for writing, so a failure to read or write it
// (a read-only file or folder) is "cannot be opened for writing".
std::string_view FailureWords(store::StoreError::Kind kind, plans::Side side);

// A table that would not open, in one line for a person: "BOLH.ADT (6.xx folder): held by another program
// (<the store's text>)"; a missing one as the store words it, under the file's name.
std::string TableFailure(const plans::Plan& plan, const plans::TableComponent& table, const std::exception& failure);

// The component of `plan` whose name the message begins with ("fromctrl: Field ..."), or nullptr.
const plans::TableComponent* ComponentOf(const plans::Plan& plan, std::string_view message);

// The message without the component's name in front, for a line that names the file already.
std::string WithoutComponent(const plans::Plan& plan, std::string_view message);

// "ctrl.ADT (old folder): Field 'CShowSec7Sig' not found" for a message a component begins; the message as
// it is otherwise.
std::string ByFile(const plans::Plan& plan, std::string_view message);

// The line under the standard error report: "fromctrl is ctrl.ADT in the old folder", when the message
// begins with a component's name.
std::optional<std::string> ComponentFileNote(const plans::Plan& plan, std::string_view message);

// A folder the store could not list: "old folder X: no such folder", "6.xx folder X is a file, not a
// folder: give the folder that holds it, Y", "6.xx folder X: <the store's reason>".
std::string FolderFailure(plans::Side side, const std::string& path, const store::StoreError& failure,
                          store::FileSystem& files);

// A folder that holds not one of the tables the plan reads (old) or fills (6.xx) is one cause, said in one
// line; nullopt when it holds at least one of them, or cannot be listed (FolderFailure says why).
std::optional<std::string> NoneOfTheTables(const plans::Plan& plan, plans::Side side, const std::string& path,
                                           store::FileSystem& files);

}  // namespace shell
