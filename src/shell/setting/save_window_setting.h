#pragma once
// The window's setting written back when the window closes or converts.

#include "plans/plan.h"
#include "shell/run/view.h"
#include "shell/setting/ads_ini.h"

namespace shell {

// Writes the window's setting back, the first time only (WindowSetting::SaveOnce). A failure is shown in an
// error box through `view` while the window can still show one, else (`view` null) written to stderr.
void SaveWindowSetting(WindowSetting& setting, const plans::Plan& plan, View* view);

}  // namespace shell
