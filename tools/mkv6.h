#pragma once
// A blank version 6.xx data folder: the seventeen tables every program writes into, holding no records.

#include <filesystem>

namespace tools {

// Creates `dir` when it is missing and in it the seventeen version 6.xx tables, with their file names in
// their stored letter case ("BOLH.ADT", "dft.adt" ...). Fails (StoreError) when one of them exists.
void MakeV6Folder(const std::filesystem::path& dir);

}  // namespace tools
