#pragma once
// One input of the manifest fuzzer: the bytes of a copy's manifest.txt, as a user may have edited it. The
// reader either refuses it with a ManifestError that gives the reason, or reads it whole: what it read is
// written again, read back the same and written the same. Anything else aborts, which is what the fuzzer
// looks for.

#include <cstdint>
#include <span>

namespace fuzz {

void ReadManifestFromBytes(std::span<const std::uint8_t> input);

}  // namespace fuzz
