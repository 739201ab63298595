#pragma once
// A table layout is the ordered list of columns a program expects a table file to hold.
//
// One row per column, in physical order on disk:
//   number  position among the table's columns, counted from 1; the plans address columns by it
//   name    the column name with its exact letter case (files are matched without regard to case)
//   type    one of the field types below
//   size    width in characters for ftString, nominal size for ftBlob (its content has no limit), 0 otherwise
//
// Layouts are plain constexpr data; nothing here executes. Where a release's table is "the same as"
// another one with listed differences, the header of that release builds it from the other definition.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace layouts {

enum class FieldType {
  ftString,
  ftInteger,
  ftSmallint,
  ftAutoInc,
  ftFloat,
  ftCurrency,
  ftDate,
  ftBoolean,
  ftBlob,
};

struct Column {
  int number;
  std::string_view name;
  FieldType type;
  int size = 0;
};

using Layout = std::span<const Column>;

// The name a type goes by in messages ("expecting: %s actual: %s").
constexpr std::string_view TypeName(FieldType t) {
  switch (t) {
    case FieldType::ftString: return "String";
    case FieldType::ftInteger: return "Integer";
    case FieldType::ftSmallint: return "SmallInt";
    case FieldType::ftAutoInc: return "AutoInc";
    case FieldType::ftFloat: return "Float";
    case FieldType::ftCurrency: return "Currency";
    case FieldType::ftDate: return "Date";
    case FieldType::ftBoolean: return "Boolean";
    case FieldType::ftBlob: return "Blob";
  }
  return "Unknown";
}

// True when every row's number is its position, counted from 1: the layout lists all columns in order.
constexpr bool NumberedInOrder(Layout layout) {
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i].number != static_cast<int>(i) + 1) return false;
  }
  return true;
}

// True when two layouts hold the same columns in the same order, with the same names, types and sizes:
// the condition under which a table may be copied record for record without converting its values.
constexpr bool SameColumns(Layout a, Layout b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || a[i].name != b[i].name || a[i].type != b[i].type ||
        a[i].size != b[i].size) {
      return false;
    }
  }
  return true;
}

// A table file of one release with its layout, the file name written with its stored letter case.
struct TableLayout {
  std::string_view file;
  Layout layout;
};

// The first n columns of a layout as a layout of their own.
template <std::size_t N, std::size_t M>
constexpr std::array<Column, N> FirstColumns(const std::array<Column, M>& from) {
  static_assert(N <= M);
  std::array<Column, N> out{};
  std::copy_n(from.begin(), N, out.begin());
  return out;
}

// A copy of a layout with one column replaced (same number).
template <std::size_t N>
constexpr std::array<Column, N> WithColumn(std::array<Column, N> from, Column replacement) {
  from[static_cast<std::size_t>(replacement.number - 1)] = replacement;
  return from;
}

}  // namespace layouts
