#pragma once
// A step the run does by assignments (a record copy or a single-record update) set beside the table it
// leaves: each record built by the run's own rules into the record buffer, never stored, and compared with
// the stored one byte for byte; a column is read as text only to name a difference.

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "shell/verify/verify.h"

namespace shell {

// Fills `verdict` with what differs. Throws what opening or reading a table throws.
void CompareByAssignments(const plans::Step& step, AdsConnection& from, AdsConnection& to, bool byteMoves,
                          TableVerdict& verdict);

}  // namespace shell
