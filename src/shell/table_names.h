#pragma once
// How the command line names tables to a person: by their files, as they appear in the two folders, not by
// the run's component names. The run's summary, the dry run and the lines under a failure all use these.

#include <string>

#include "plans/plan.h"

namespace shell {

// "BOLH.ADT -> BOLH.ADT": the old folder's file, then the 6.xx folder's.
std::string StepTables(const plans::Step& step);
std::string StepTables(const plans::TableComponent& source, const plans::TableComponent& destination);

// "BOLH.ADT (old folder)" or "BOLH.ADT (6.xx folder)".
std::string TableInFolder(const plans::TableComponent& table);

}  // namespace shell
