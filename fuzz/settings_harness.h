#pragma once
// One input of the settings fuzzer: the bytes of an ads.ini, saved as the window saves it when it closes
// (through an in-memory file system). What was written must differ from what was read only in what the
// saving sets: the "Version" line's value (or an added "Version=0" line), an added "quarrowbol=" line and
// an added "[Databases]" header, in the file's own encoding, with its last line ended where a line follows
// it. Every other line stays, unit for unit and with its own line end; the value read back is the one
// read before (or the empty text, where the key was added); and saving again writes nothing. A broken
// rule aborts, which is what the fuzzer looks for.

#include <cstdint>
#include <span>

namespace fuzz {

void SaveSettingsFromBytes(std::span<const std::uint8_t> input);

}  // namespace fuzz
