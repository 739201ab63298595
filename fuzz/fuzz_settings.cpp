// libFuzzer entry: every input is the bytes of an ads.ini (see settings_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/settings_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SaveSettingsFromBytes({data, size});
  return 0;
}
