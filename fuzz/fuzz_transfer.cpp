// libFuzzer entry: every input is one record copy step with its records (layout in transfer_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/transfer_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CopyRecordsBothWays({data, size});
  return 0;
}
