#pragma once
// Window texts that several programs share word for word. Line breaks are stored as "\r\n"; a blank
// in front of one belongs to the text.

#include <string_view>

namespace plans::texts {

inline constexpr std::string_view kWarningV6 =
    "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.6.xx";
inline constexpr std::string_view kSelectV6 = "Select the folder where Version 6.xx files exist.";

}  // namespace plans::texts
