#pragma once
// Helpers to build StoreError messages: "<label>: <text>", cut to kMaxMessage characters.

#include <cerrno>
#include <string>
#include <string_view>

#include "store/table.h"

namespace store {

// The reason for an errno value, as the C library words it.
std::string OsReason(int error);

// "<label>: <text>", or just the text when the label is empty.
std::string Labeled(std::string_view label, std::string_view text);

// Runs `f` (a file-layer call) and re-raises its StoreError, same kind, with "<label>: " in front. The one
// place where a table's or memo file's failures get the name of the table component that asked.
template <typename F>
auto WithLabel(std::string_view label, F&& f) {
  try {
    return f();
  } catch (const StoreError& e) {
    throw StoreError(e.kind(), Labeled(label, e.what()));
  }
}

}  // namespace store
