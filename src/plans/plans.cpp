/*
 * Gathers the plans into a static table, which the returned span views.
 */
#include "plans/plans.h"

#include <array>

namespace plans {

std::span<const Plan* const> AllPlans() {
  static const std::array<const Plan*, 6> kAll{&Plan4x(), &Plan5x(), &Plan31x(), &Plan30x(), &Plan252(), &Plan211()};
  return kAll;
}

}  // namespace plans
