#pragma once
// Building one plan's assignment table from another's: a release told as "the same with this one
// difference" takes the other table's rows and changes only the row that differs.

#include <array>
#include <cstddef>

#include "plans/plan.h"

namespace plans {

// A copy of a table with the row at index replaced.
template <std::size_t N>
constexpr std::array<AssignRun, N> WithRow(std::array<AssignRun, N> rows, std::size_t index, AssignRun row) {
  rows[index] = row;
  return rows;
}

}  // namespace plans
