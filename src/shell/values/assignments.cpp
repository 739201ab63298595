/*
 * Flattens runs of columns into one entry per destination column, replacing what `out` held.
 */
#include "shell/values/assignments.h"

namespace shell {

void ExpandAssignments(std::span<const plans::AssignRun> runs, std::vector<Assignment>& out) {
  out.clear();
  for (const plans::AssignRun& run : runs) {
    if (run.kind == plans::AssignRun::kNotAssigned) continue;
    // Both ends are included: a run from 3 to 5 gives three entries.
    for (int column = run.destFirst; column <= run.destLast; ++column) {
      const int source = run.kind == plans::AssignRun::kSource ? run.SourceOf(column) : 0;
      out.push_back({run.kind, column, source, run.text, run.logical});
    }
  }
}

}  // namespace shell
