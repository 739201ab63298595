#pragma once
// Test helpers that read a plan the way a person checks it: one text per destination column, and
// lookups by program and by destination file.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plans.h"

namespace plans {

// Names a plan in test output instead of printing its address.
inline void PrintTo(const Plan* plan, std::ostream* os) { *os << plan->program; }

}  // namespace plans

namespace plans::testing {

// What one destination column receives: "s12" (source column 12), "'N'" (a text), "true"/"false"
// (a logical) or "-" (not assigned). Index 0 is column 1. Columns that no row covers stay "?".
inline std::vector<std::string> ColumnValues(const Step& step) {
  std::vector<std::string> out(step.destination->layout.size(), "?");
  for (const AssignRun& run : step.assignments) {
    for (int d = run.destFirst; d <= run.destLast; ++d) {
      if (d < 1 || d > static_cast<int>(out.size())) continue;
      std::string& v = out[static_cast<std::size_t>(d - 1)];
      switch (run.kind) {
        case AssignRun::kSource: v = "s" + std::to_string(run.SourceOf(d)); break;
        case AssignRun::kText: v = "'" + std::string(run.text) + "'"; break;
        case AssignRun::kLogical: v = run.logical ? "true" : "false"; break;
        case AssignRun::kNotAssigned: v = "-"; break;
      }
    }
  }
  return out;
}

inline const Plan& PlanNamed(std::string_view program) {
  for (const Plan* plan : AllPlans()) {
    if (plan->program == program) return *plan;
  }
  ADD_FAILURE() << "no plan " << program;
  return *AllPlans().front();
}

inline const Step* StepInto(const Plan& plan, std::string_view destinationFile) {
  for (const Step& step : plan.steps) {
    if (step.destination->file == destinationFile) return &step;
  }
  return nullptr;
}

}  // namespace plans::testing
