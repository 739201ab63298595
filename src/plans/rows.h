#pragma once
// Building one plan's assignment table from another's: a release told as "the same with these
// differences" takes the other table's rows and changes only the rows that differ.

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

// The rows of a table without its first K rows.
template <std::size_t K, std::size_t N>
constexpr std::array<AssignRun, N - K> RowsFrom(const std::array<AssignRun, N>& rows) {
  static_assert(K <= N);
  std::array<AssignRun, N - K> out{};
  std::copy(rows.begin() + K, rows.end(), out.begin());
  return out;
}

// A copy of a table with the row at index replaced.
template <std::size_t N>
constexpr std::array<AssignRun, N> WithRow(std::array<AssignRun, N> rows, std::size_t index, AssignRun row) {
  rows[index] = row;
  return rows;
}

}  // namespace plans
