/*
 * Checks the result of a plan's steps and gathers one verdict per step, in plan order. Both
 * folders must be listable before the connections are made; otherwise the report holds only stops.
 * Each step then goes to the bulk comparison or the one by assignments, and an exception there
 * marks just that table as unverified while the rest go on. What fails outside a step ends the
 * comparison and becomes a stop.
 */
#include "shell/verify/verify.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "shell/tables/ads.h"
#include "shell/tables/table_names.h"
#include "shell/verify/assignments_comparison.h"
#include "shell/verify/bulk_comparison.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// The table by its file and folder, as the check and the run name it; the store's text says the rest.
std::string Why(const plans::Plan& plan, const store::StoreError& e) {
  const plans::TableComponent* table = ComponentOf(plan, e.what());
  // With no table of the plan found in the message, there is no name to put first, so the failure
  // words and the message stand alone.
  if (table == nullptr) return std::string(FailureWords(e.kind())) + ": " + e.what();
  switch (e.kind()) {
    case store::StoreError::Kind::kInUse:
    case store::StoreError::Kind::kDamaged:
      return TableInFolder(*table) + ": " + std::string(FailureWords(e.kind())) + " (" + WithoutComponent(plan, e.what()) + ")";
    default: return ByFile(plan, e.what());
  }
}

class Verifier {
 public:
  Verifier(const plans::Plan& plan, VerifyReport& report, store::FileSystem& files, bool byteMoves)
      : plan_(plan),
        report_(report),
        files_(files),
        byteMoves_(byteMoves),
        from_("AdsConnectionFrom", files),
        to_("AdsConnectionTo", files) {}

  void Run(const std::string& from, const std::string& to) {
    StopAtMissingFolders(from, to);
    if (!report_.stops.empty()) return;
    Connect(from, to);
    for (const plans::Step& step : plan_.steps) report_.tables.push_back(VerifyStep(step));
    from_.Disconnect();
    to_.Disconnect();
  }

 private:
  void StopAtMissingFolders(const std::string& from, const std::string& to) {
    for (const auto& [path, side] : {std::pair{&from, plans::Side::kSource}, std::pair{&to, plans::Side::kDestination}}) {
      try {
        // The listing itself is dropped; the call is made for what it throws. Catching inside the
        // loop lets one run report both folders.
        files_.ListFolder(store::PathFromUtf8(*path));
      } catch (const store::StoreError& e) {
        report_.stops.push_back(FolderFailure(side, *path, e, files_));
      }
    }
  }

  void Connect(const std::string& from, const std::string& to) {
    from_.SetConnectPath(from);
    to_.SetConnectPath(to);
    from_.Connect();
    to_.Connect();
  }

  // One step's table compared; what keeps it from being compared is its verdict too.
  TableVerdict VerifyStep(const plans::Step& step) {
    // Filled before anything can throw, so a table that fails is still named, and differences
    // found before the failure stay beside the reason.
    TableVerdict verdict = VerdictFor(step);
    try {
      if (step.kind == plans::StepKind::kBulkCopy) {
        CompareBulkCopy(step, from_, to_, files_, verdict);
      } else {
        CompareByAssignments(step, from_, to_, byteMoves_, verdict);
      }
    } catch (const store::StoreError& e) {
      verdict.unverified = Why(plan_, e);
    } catch (const std::exception& e) {
      verdict.unverified = ByFile(plan_, e.what());
    }
    return verdict;
  }

  static TableVerdict VerdictFor(const plans::Step& step) {
    TableVerdict verdict;
    verdict.step = StepTables(step);
    verdict.component = step.destination->name;
    verdict.file = step.destination->file;
    verdict.kind = step.kind;
    return verdict;
  }

  const plans::Plan& plan_;
  VerifyReport& report_;
  store::FileSystem& files_;
  bool byteMoves_;
  AdsConnection from_;
  AdsConnection to_;
};

}  // namespace

std::uint64_t TableVerdict::Differences() const {
  std::uint64_t count = 0;
  // Adds full counts, not examples, which stop at kVerifyExamples: a column that differs in 500
  // records adds 500, a header counter adds 1.
  for (const ColumnDifferences& d : differences) count += d.count;
  return count;
}

std::uint64_t VerifyReport::Differences() const {
  std::uint64_t count = 0;
  for (const TableVerdict& t : tables) count += t.Differences();
  return count;
}

std::size_t VerifyReport::Unverified() const {
  // Each stop counts as one, since it may have kept every table from being compared: two missing
  // folders give 2 with no tables at all.
  return stops.size() + static_cast<std::size_t>(std::count_if(tables.begin(), tables.end(),
                                                                [](const TableVerdict& t) { return t.unverified.has_value(); }));
}

VerifyReport VerifyFolders(const plans::Plan& plan, const std::string& from, const std::string& to,
                           store::FileSystem& files, bool byteMoves) {
  // Declared outside the try so that verdicts finished before an exception are still returned.
  VerifyReport report;
  try {
    Verifier(plan, report, files, byteMoves).Run(from, to);
  } catch (const std::exception& e) {
    report.stops.push_back(std::string("the comparison could not go on: ") + e.what());
  }
  return report;
}

}  // namespace shell
