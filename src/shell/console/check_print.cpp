/*
 * Turns a finished CheckReport into text, one section per kind of finding. A section whose list is
 * empty prints nothing, not even its heading, so a report without findings comes down to the space
 * line and the closing verdict. Refused values and cut texts share PrintGroups, where a flag
 * switches between the two wordings. The stream is flushed at the end but not tested here; on the
 * command line RunCommandLine does that later, once the exit status is known.
 */
#include "shell/console/check_print.h"

#include <string>

#include "shell/tables/printable.h"
#include "shell/size_text.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// `refused` chooses the wording: a refused value is followed by the message of its refusal, a cut
// text by its present length, with the size the column keeps in the group's heading.
void PrintGroups(std::FILE* out, const std::vector<ValueGroup>& groups, bool refused) {
  for (const ValueGroup& g : groups) {
    std::fprintf(out, "  %s, %s -> %s", g.step.c_str(), g.from.c_str(), g.to.c_str());
    if (!refused) std::fprintf(out, " (keeps %d characters)", g.size);
    std::fprintf(out, ": %llu %s\n", static_cast<unsigned long long>(g.count),
                 refused ? (g.count == 1 ? "value" : "values") : (g.count == 1 ? "text" : "texts"));
    for (const CheckExample& e : g.examples) {
      // The joined key is a temporary that lives until the whole fprintf call ends, so its c_str()
      // stays valid while it prints. An empty key leaves out the parentheses too.
      std::fprintf(out, "      record %llu%s: '%s'", static_cast<unsigned long long>(e.record),
                   e.key.empty() ? "" : (" (" + e.key + ")").c_str(), Printable(e.text, kShownValueLength).c_str());
      if (refused) {
        std::fprintf(out, ": %s\n", Printable(e.message, 2 * kShownValueLength + 80).c_str());
      } else {
        std::fprintf(out, " (%zu characters)\n", e.text.size());
      }
    }
    // A group may count more than it holds examples for: with a count of 12 and 3 examples the
    // line says 9 more. The test also keeps the unsigned subtraction from wrapping.
    if (g.count > g.examples.size()) {
      std::fprintf(out, "      ... and %llu more\n", static_cast<unsigned long long>(g.count - g.examples.size()));
    }
  }
}

}  // namespace

void PrintCheckReport(const CheckReport& report, std::FILE* out) {
  if (!report.tables.empty()) {
    std::fprintf(out, "Tables the run cannot use:\n");
    for (const TableProblem& t : report.tables) {
      std::fprintf(out, "  %s: %s\n", Printable(t.table).c_str(), t.what.c_str());
      for (const std::string& reason : t.reasons) std::fprintf(out, "      %s\n", Printable(reason).c_str());
    }
  }
  if (!report.stops.empty()) {
    std::fprintf(out, "Would stop the run:\n");
    for (const std::string& stop : report.stops) std::fprintf(out, "  %s\n", Printable(stop).c_str());
  }
  if (!report.refused.empty()) {
    std::fprintf(out, "Values a destination column would refuse:\n");
    PrintGroups(out, report.refused, true);
  }
  if (!report.cut.empty()) {
    std::fprintf(out, "Texts that would be cut to fit their column:\n");
    PrintGroups(out, report.cut, false);
  }
  if (!report.indexFiles.empty()) {
    // The placeholder goes through StaleIndexOf, so the heading shows the naming rule itself and
    // not a second copy of it.
    std::fprintf(out, "Index files the run would move aside (renamed to %s):\n",
                 store::Utf8(store::StaleIndexOf("<name>")).c_str());
    for (const std::string& path : report.indexFiles) std::fprintf(out, "  %s\n", Printable(path).c_str());
  }
  if (!report.replaced.empty()) {
    std::fprintf(out, "Records the 6.xx tables hold now, which the run replaces:\n");
    for (const HeldRecords& h : report.replaced) {
      std::fprintf(out, "  %s: %llu %s\n", Printable(h.file).c_str(),
                   static_cast<unsigned long long>(h.records), h.records == 1 ? "record" : "records");
    }
  }
  if (!report.copies.empty()) {
    std::fprintf(out, "Copies earlier runs made in the 6.xx folder (--restore puts one back):\n");
    for (const CopyFound& copy : report.copies) {
      std::fprintf(out, "  %s  (%s, made %s, %s, %s)\n", Printable(store::Utf8(copy.folder.filename())).c_str(),
                   Printable(copy.program).c_str(), copy.made.c_str(), SizeText(copy.bytes).c_str(),
                   Printable(CopyRemarkText(copy)).c_str());
      if (const std::string command = RestoreCommand(copy); !command.empty()) std::fprintf(out, "    %s\n", command.c_str());
    }
  }
  const SpaceEstimate& s = report.space;
  if (s.needed) {
    std::fprintf(out, "Space: the run needs at most %s more at its fullest", SizeText(*s.needed).c_str());
  } else {
    // Unknown when a table would not open, or when a problem of a whole folder ended the check first.
    std::fprintf(out, "Space: not worked out (%s)",
                 report.tables.empty() ? "the check stopped at the problem above" : "a table could not be opened");
  }
  // Ends the line begun above, so each branch must bring the newline. Needed and free space are
  // known or unknown independently of each other.
  if (s.available) {
    std::fprintf(out, ", %s free in the 6.xx folder\n", SizeText(*s.available).c_str());
  } else {
    std::fprintf(out, "; free space in the 6.xx folder unknown\n");
  }
  const std::uint64_t problems = report.Problems();
  if (problems == 0) {
    std::fprintf(out, "ready to convert\n");
  } else {
    std::fprintf(out, "%llu %s would stop the run\n", static_cast<unsigned long long>(problems),
                 problems == 1 ? "problem" : "problems");
  }
  std::fflush(out);
}

}  // namespace shell
