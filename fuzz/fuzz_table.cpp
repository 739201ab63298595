// libFuzzer entry: every input is one table file with its memo file (layout in table_harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/table_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadTableFromBytes({data, size});
  return 0;
}
