#pragma once
// A size as people read it: "812 bytes", "12.5 MB", "1.2 GB" (steps of 1024, as file managers show them).

#include <cstdint>
#include <string>

namespace shell {

std::string SizeText(std::uint64_t bytes);

// "12345678 bytes (11.8 MB)": the exact count beside the size, for the reports that give room needed.
std::string ByteCount(std::uint64_t bytes);

}  // namespace shell
