/*
 * Prints a finished verification report without changing it: the stops, then a block for each
 * table, then one closing line made from the report's own totals. Within a block the verdict comes
 * first and what supports it is indented beneath.
 */
#include "shell/console/verify_print.h"

#include <string>

#include "shell/tables/printable.h"
#include "shell/verify/verify.h"

namespace shell {
namespace {

// std::uint64_t is unsigned long on some platforms, while %llu requires unsigned long long.
unsigned long long U(std::uint64_t n) { return static_cast<unsigned long long>(n); }

std::string_view KindOf(plans::StepKind kind) {
  switch (kind) {
    case plans::StepKind::kRecordCopy: return "record copy";
    case plans::StepKind::kBulkCopy: return "bulk copy";
    case plans::StepKind::kSingleRecordUpdate: return "single-record update";
  }
  // Reached only by a value outside the enumerators; with no default case, the compiler can warn
  // when a new kind is added.
  return "";
}

void PrintTable(const TableVerdict& t, std::FILE* out) {
  // This line is left open, and each of the three verdict branches below ends it, so a new branch
  // must print the newline too.
  std::fprintf(out, "%s, %s: ", Printable(t.step).c_str(), std::string(KindOf(t.kind)).c_str());
  const std::uint64_t differences = t.Differences();
  if (t.unverified) {
    // What was found before the table could not be read further is listed all the same.
    std::fprintf(out, "could not verify: %s\n", Printable(*t.unverified).c_str());
  } else if (differences == 0) {
    std::fprintf(out, "verified: %llu %s\n", U(t.records), t.records == 1 ? "record" : "records");
  } else {
    std::fprintf(out, "%llu %s in %llu records compared\n", U(differences), differences == 1 ? "difference" : "differences",
                 U(t.records));
  }
  for (const ColumnDifferences& d : t.differences) {
    std::fprintf(out, "    %s: %llu %s\n", Printable(d.column).c_str(), U(d.count), d.count == 1 ? "difference" : "differences");
    for (const VerifyExample& e : d.examples) {
      const std::string expected = Printable(e.expected, kShownValueLength), found = Printable(e.found, kShownValueLength);
      // Zero stands for no particular record: the line then names none and leaves the values
      // unquoted.
      if (e.record == 0) {
        std::fprintf(out, "      expected %s, found %s\n", expected.c_str(), found.c_str());
      } else {
        std::fprintf(out, "      record %llu: expected '%s', found '%s'\n", U(e.record), expected.c_str(), found.c_str());
      }
      if (!e.bytes.empty()) std::fprintf(out, "        %s\n", e.bytes.c_str());
    }
    if (!d.consequence.empty()) std::fprintf(out, "      %s\n", Printable(d.consequence).c_str());
    // The count can exceed the examples kept: 12 counted with 5 kept prints "... and 7 more". The
    // comparison also keeps the unsigned subtraction from wrapping round.
    if (d.count > d.examples.size()) std::fprintf(out, "      ... and %llu more\n", U(d.count - d.examples.size()));
  }
  if (t.kind == plans::StepKind::kSingleRecordUpdate) {
    std::string names;
    for (const std::string& name : t.checkedColumns) names += (names.empty() ? "" : ", ") + Printable(name);
    std::fprintf(out, "    the first record was checked as the run's assignments leave it (what the others held before "
                      "the run cannot be known); the columns the run sets: %s\n",
                 names.empty() ? "none" : names.c_str());
  }
  for (const CutTexts& c : t.cut) {
    std::fprintf(out, "    texts cut to fit %s: %llu\n", Printable(c.column).c_str(), U(c.count));
  }
  if (!t.untaken.empty()) {
    std::string names;
    for (const std::string& name : t.untaken) names += (names.empty() ? "" : ", ") + Printable(name);
    std::fprintf(out, "    old columns no 6.xx column takes: %s\n", names.c_str());
  }
}

}  // namespace

void PrintVerifyReport(const VerifyReport& report, std::FILE* out) {
  for (const std::string& stop : report.stops) std::fprintf(out, "could not verify: %s\n", Printable(stop).c_str());
  for (const TableVerdict& t : report.tables) PrintTable(t, out);
  const std::uint64_t differences = report.Differences();
  const std::size_t unverified = report.Unverified();
  std::string last;
  // Three differences and one unverified table give "3 differences, 1 table could not be
  // verified"; the all-clear needs both totals to be zero.
  if (differences != 0) last = std::to_string(differences) + (differences == 1 ? " difference" : " differences");
  if (unverified != 0) {
    if (!last.empty()) last += ", ";
    last += std::to_string(unverified) + (unverified == 1 ? " table could not be verified" : " tables could not be verified");
  }
  std::fprintf(out, "%s\n", last.empty() ? "every table verified" : last.c_str());
  // A redirected stream is usually buffered, so without the flush the report could appear after
  // later lines written to another stream.
  std::fflush(out);
}

}  // namespace shell
