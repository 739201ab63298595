#pragma once
// How the command line names tables to a person: by their files, as they appear in the two folders, not by
// the run's component names. The run's summary, the dry run and the lines under a failure all use these.

#include <string>
#include <string_view>

#include "plans/plan.h"
#include "shell/tables/ads.h"

namespace shell {

// "BOLH.ADT -> BOLH.ADT": the old folder's file, then the 6.xx folder's.
std::string StepTables(std::string_view sourceFile, std::string_view destinationFile);
std::string StepTables(const plans::Step& step);

// "BOLH.ADT (old folder)" or "BOLH.ADT (6.xx folder)".
std::string TableInFolder(const plans::TableComponent& table);

// "5 'NAME'": a column number with the layout name it stands for, when it stands for one.
std::string ColumnLabel(const AdsTable& table, int number);

}  // namespace shell
