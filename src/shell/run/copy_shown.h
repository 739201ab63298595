#pragma once
// Shows the copy of the 6.xx files, or its record at the run's end, through the view from its beginning to
// its end, however it ends: a failure that leaves by an exception still ends it, so the window's words
// never outlive the work they describe.

#include <chrono>

#include "shell/backup/run_copy.h"
#include "shell/run/view.h"

namespace shell {

class CopyShown {
 public:
  CopyShown(View& view, CopyWork work);
  ~CopyShown();  // ends it as failed unless Succeeded came first
  CopyShown(const CopyShown&) = delete;
  CopyShown& operator=(const CopyShown&) = delete;

  // For RunCopy::Make and RunCopy::Finish; valid while this object lives.
  CopyProgress Progress();
  void Succeeded();

 private:
  void End(bool succeeded) noexcept;
  View& view_;
  CopyTally tally_;
  std::chrono::steady_clock::time_point started_;
  bool ended_ = false;
};

}  // namespace shell
