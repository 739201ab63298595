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

}  // namespace store
