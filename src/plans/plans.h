#pragma once
// The six upgrade plans, one per old release line.

#include <span>

#include "plans/plan.h"

namespace plans {

const Plan& Plan4x();
const Plan& Plan5x();
const Plan& Plan31x();
const Plan& Plan30x();
const Plan& Plan252();
const Plan& Plan211();

// Every plan, in the order of the release lines above.
std::span<const Plan* const> AllPlans();

}  // namespace plans
