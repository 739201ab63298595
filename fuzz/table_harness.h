#pragma once
// One input of the table fuzzer: the bytes of a table file and of its memo file, opened through the store
// from memory and read completely. The libFuzzer target and the regression replay both call this, so a
// saved crash replays in the normal test build exactly as the fuzzer ran it.
//
// Input layout:
//   bytes 0..3   u32 little-endian: length of the table file's bytes (clamped to what follows)
//   next         the table file (*.ADT)
//   rest         the memo file (*.ADM); when nothing is left there is no memo file at all
//
// A store::StoreError is the expected answer to damaged bytes and is swallowed. Anything else (another
// exception, a sanitizer report, a broken store contract) aborts, which is what the fuzzer looks for.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

// Feeds one input. `expectOpen` turns a refusal to open into a failure (for real tables that must open).
// Returns true when the table opened.
bool ReadTableFromBytes(std::span<const std::uint8_t> input, bool expectOpen = false);

// Builds an input from a table file's bytes and its memo file's bytes.
std::vector<std::uint8_t> PackInput(std::span<const std::uint8_t> table, std::span<const std::uint8_t> memo);

}  // namespace fuzz
