#pragma once
// One input of the record copy fuzzer: two tables' columns, the assignments of a record copy step between
// them and the source's records, all read from the input's bytes. The step runs twice on the same source,
// once with the store's byte moves where the record transfer takes them and once with the text rules for
// every value, and the two must agree: the same destination file byte for byte, the same records counted,
// the same texts counted as cut, and the same failure (or none). A difference aborts, which is what the
// fuzzer looks for; so does anything the store or the run throws but a failure of the run.

#include <cstdint>
#include <span>

namespace fuzz {

void CopyRecordsBothWays(std::span<const std::uint8_t> input);

}  // namespace fuzz
