#pragma once
// Why a settings file gave no destination folder, for the command line when --to was left out.

#include <filesystem>
#include <string>

#include "store/table.h"

namespace shell {

// "--to is missing, and the settings file <path> <reason>", where the reason is that the file does not
// exist, cannot be read, holds no "quarrowbol" key in section [Databases], or holds a value that names no
// folder once its last two characters are dropped. REQUIRES: the file gave no destination folder.
std::string WhyNoDestination(const std::filesystem::path& iniFile, store::FileSystem& files);

}  // namespace shell
