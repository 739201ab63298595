#pragma once
// A step's assignment rows with their runs of columns spelled out, one entry per destination column, in
// the order the values are written. Not-assigned runs leave nothing.

#include <span>
#include <string_view>
#include <vector>

#include "plans/plan.h"

namespace shell {

// One destination column's assignment, with runs of columns expanded so the record loop walks a flat list.
struct Assignment {
  plans::AssignRun::Kind kind;
  int destination;
  int source;
  std::string_view text;
  bool logical;
};

void ExpandAssignments(std::span<const plans::AssignRun> runs, std::vector<Assignment>& out);

}  // namespace shell
