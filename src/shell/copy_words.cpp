/*
 * Builds the status and terminal texts for both kinds of copy work from a tally. Doing words work
 * that is under way or has stopped early, Done words work that succeeded, and the public functions
 * append percentage, sizes or seconds.
 */
#include "shell/copy_words.h"

#include <cstdio>

#include "shell/size_text.h"

namespace shell {
namespace {

const char* Doing(CopyWork work) {
  return work == CopyWork::kCopying ? "Copying the 6.xx files before converting"
                                    : "Recording how the run left the 6.xx files";
}

const char* Done(CopyWork work) {
  return work == CopyWork::kCopying ? "Copied the 6.xx files before converting"
                                    : "Recorded how the run left the 6.xx files";
}

}  // namespace

std::string CopyStatusText(const CopyTally& tally) {
  std::string text = std::string(Doing(tally.work)) + " ...";
  if (tally.total == 0) return text;
  // Division rounds down, so 599 of 600 shows 99%; 100% appears only once done reaches total, and
  // a done beyond total stays at 100%.
  const std::uint64_t percent = tally.done >= tally.total ? 100 : tally.done * 100 / tally.total;
  return text + " " + std::to_string(percent) + "%";
}

std::string CopyBeginsLine(CopyWork work) { return std::string(Doing(work)) + " ..."; }

std::string CopyEndedLine(const CopyTally& tally, bool succeeded) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", tally.seconds);
  if (succeeded) return std::string(Done(tally.work)) + ": " + SizeText(tally.done) + " in " + seconds;
  return std::string(Doing(tally.work)) + " stopped after " + SizeText(tally.done) + " of " + SizeText(tally.total) +
         ", " + seconds;
}

}  // namespace shell
