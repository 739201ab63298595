#pragma once
// Building one plan's assignment table from named parts or from another's: a release told as "the same
// with this one difference" takes the other table's rows and changes only the row that differs.

#include <algorithm>
#include <array>
#include <cstddef>

#include "plans/plan.h"

namespace plans {

// The rows of a followed by the rows of b.
template <std::size_t N, std::size_t M>
constexpr std::array<AssignRun, N + M> Concat(const std::array<AssignRun, N>& a, const std::array<AssignRun, M>& b) {
  std::array<AssignRun, N + M> out{};
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + N);
  return out;
}

// A copy of a table with the row at index replaced.
template <std::size_t N>
constexpr std::array<AssignRun, N> WithRow(std::array<AssignRun, N> rows, std::size_t index, AssignRun row) {
  rows[index] = row;
  return rows;
}

}  // namespace plans
