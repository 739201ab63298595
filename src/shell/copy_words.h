#pragma once
// The words that say what the run is doing while it copies the 6.xx files before its first change and
// while it records at its end how it left them: the window's status line (for as long as the work lasts)
// and the terminal's lines (one as it begins, one as it ends). The window's fixed texts are elsewhere; these
// are the only status words that are not a step's.

#include <cstdint>
#include <string>

#include "shell/run/view.h"

namespace shell {

// "Copying the 6.xx files before converting ... 42%"; without the part after "..." until the size is
// known. No more: the status line is as wide as the window, and centred in some programs.
std::string CopyStatusText(const CopyTally& tally);

// "Copying the 6.xx files before converting ..."
std::string CopyBeginsLine(CopyWork work);
// "Copied the 6.xx files before converting: 600.0 MB in 4.2 s", or on failure "... stopped after 120.0 MB
// of 600.0 MB, 0.8 s".
std::string CopyEndedLine(const CopyTally& tally, bool succeeded);

}  // namespace shell
