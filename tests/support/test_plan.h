#pragma once
// A plan of steps a test makes up, as the run and the check take it: the program "upgradetest", no window.

#include <span>
#include <string_view>

#include "plans/plan.h"

namespace testkit {

inline constexpr std::string_view kTestPlanTitle = "Test Conversion Program v 9.xx - 6.xx";

inline plans::Plan TestPlan(std::span<const plans::Step> steps,
                            plans::Completion completion = plans::Completion::kWithoutMessage,
                            std::string_view closingMessage = {}) {
  plans::Plan plan{};
  plan.program = "upgradetest";
  plan.applicationTitle = kTestPlanTitle;
  plan.steps = steps;
  plan.completion = completion;
  plan.closingMessage = closingMessage;
  return plan;
}

}  // namespace testkit
