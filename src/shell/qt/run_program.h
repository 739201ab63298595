#pragma once
// The start of every program.
//
//   upgrade5x                          the window, as the program has always started
//   upgrade5x --from DIR [--to DIR]    the same run on the terminal, without a display
//             [--settings FILE]        another ads.ini than the one beside the program
//   upgrade5x --help | --version
//
// Exit status of a terminal run: 0 when the run reached its completion, 1 when it failed or its open check
// failed, 2 for a usage error. The window's exit status is 0.

#include <filesystem>

#include "plans/plan.h"

namespace shell::qt {

// Names an ads.ini other than the default; meant for tests. --settings wins over it.
inline constexpr char kSettingsEnvironmentVariable[] = "UPGRADE_ADS_INI";

int RunProgram(const plans::Plan& plan, int argc, char** argv);

// "ads.ini" in the folder of the program's own executable, unless the environment names another file.
// REQUIRES: a QCoreApplication exists.
std::filesystem::path DefaultSettingsFile();

}  // namespace shell::qt
