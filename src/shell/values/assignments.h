#pragma once
// A step's assignment rows with their runs of columns spelled out, one entry per destination column, in
// the order the values are written. Not-assigned runs leave nothing.

#include <span>
#include <vector>

#include "plans/plan.h"
#include "shell/values/record_transfer.h"

namespace shell {

void ExpandAssignments(std::span<const plans::AssignRun> runs, std::vector<Assignment>& out);

}  // namespace shell
