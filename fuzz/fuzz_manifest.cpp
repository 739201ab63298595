// libFuzzer entry: every input is the text of a copy's manifest (manifest_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/manifest_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadManifestFromBytes({data, size});
  return 0;
}
