/*
 * Asks the setting to save itself and sends the failure text it may return to one place, the
 * view's error box or, without a view, stderr.
 */
#include "shell/setting/save_window_setting.h"

#include <cstdio>
#include <optional>
#include <string>

#include "shell/run/conversion.h"

namespace shell {

void SaveWindowSetting(WindowSetting& setting, const plans::Plan& plan, View* view) {
  const std::optional<std::string> failure = setting.SaveOnce();
  if (!failure) return;
  if (view != nullptr) {
    view->ShowMessage(MessageKind::kError, plan.applicationTitle, WithFullStop(*failure));
  } else {
    std::fprintf(stderr, "%s\n", WithFullStop(*failure).c_str());
  }
}

}  // namespace shell
