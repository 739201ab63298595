#pragma once
// The conversion run: connect both folders, the open check on the first step's tables, the plan's steps
// in order, the completion. One Conversion lives as long as the window (or the command line run) and owns
// the two connections and every table component of the plan; tables stay open between runs, as the
// program's state requires.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/ads.h"
#include "shell/view.h"

namespace shell {

enum class RunOutcome { kCompleted, kOpenCheckFailed, kFailed };

// The standard error report's text: a full stop is added when the message's last character has a
// character code above that of '.'.
std::string WithFullStop(std::string_view message);

class Conversion {
 public:
  Conversion(const plans::Plan& plan, View& view);
  ~Conversion();

  // The Convert click. Never throws: a failure is shown through the standard error report
  // (view.ShowMessage(kError, applicationTitle, WithFullStop(message))).
  RunOutcome Convert();

  const plans::Plan& plan() const { return plan_; }
  AdsConnection& connectionFrom() { return from_; }
  AdsConnection& connectionTo() { return to_; }
  AdsTable& table(const plans::TableComponent& component);

 private:
  const plans::Plan& plan_;
  View& view_;
  AdsConnection from_{"AdsConnectionFrom"};
  AdsConnection to_{"AdsConnectionTo"};
  std::vector<std::unique_ptr<AdsTable>> tables_;
};

}  // namespace shell
