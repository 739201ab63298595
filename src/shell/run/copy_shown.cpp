/*
 * Every call to the view passes the same tally, its seconds measured on a clock that changes to
 * the system's time do not disturb.
 */
#include "shell/run/copy_shown.h"

namespace shell {

CopyShown::CopyShown(View& view, CopyWork work) : view_(view), started_(std::chrono::steady_clock::now()) {
  tally_.work = work;
  view_.CopyBegins(tally_);
}

CopyShown::~CopyShown() { End(false); }

CopyProgress CopyShown::Progress() {
  return [this](std::uint64_t done, std::uint64_t total) {
    tally_.done = done;
    tally_.total = total;
    tally_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    view_.CopyAdvanced(tally_);
  };
}

void CopyShown::Succeeded() { End(true); }

void CopyShown::End(bool succeeded) noexcept {
  // Succeeded is followed by the destructor, which lands here again: the first call settles the
  // outcome, so a success is not then reported as failed.
  if (ended_) return;
  ended_ = true;
  tally_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  try {
    view_.CopyEnded(tally_, succeeded);
  } catch (...) {
    // Only words on the screen; the run's own outcome is what counts.
  }
}

}  // namespace shell
