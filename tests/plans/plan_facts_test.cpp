// Each plan against the facts its release's conversion is known by: the step list with status texts
// and progress values, the counts each step is summed up with, the open-check pair, the columns that
// are never read or never written, and the pairs whose names, types or widths differ.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan_view.h"
#include "plans/plans.h"

namespace plans {
namespace {

constexpr auto kRecord = StepKind::kRecordCopy;
constexpr auto kBulk = StepKind::kBulkCopy;
constexpr auto kUpdate = StepKind::kSingleRecordUpdate;
// Marks a count the step's description does not give. No real count is negative, so it cannot be
// mistaken for one.
constexpr int kUnstated = -1;

// One step as its release describes it. The counts come from the step's heading ("67 destination
// columns, 62 assigned (7 of them with constants), all 55 source columns read"); a bulk copy step
// only has its column count.
struct StepFact {
  // Component names are compared exactly, and their capitals vary between programs, as with
  // ToCarrier in upgrade252 and toCarrier in upgrade211.
  std::string_view source;
  std::string_view sourceFile;
  std::string_view destination;
  std::string_view destinationFile;
  // Decides which of the counts below apply: a bulk copy is checked by destinationColumns alone,
  // the other kinds by all of them.
  StepKind kind;
  std::string_view status;
  int progress;
  int destinationColumns;
  // Destination columns that get a value, from the source or from a constant. The 5.xx control
  // step has 62: 55 from the source and 7 constants.
  int assigned = kUnstated;
  // Part of assigned, not an addition to it. This is the one count that may stay unstated for a
  // step that is not a bulk copy; the test compares the other three without looking for kUnstated.
  int constants = kUnstated;
  // The width of the source table, whether or not its columns are used.
  int sourceColumns = kUnstated;
  // Distinct source columns used, so a column copied to two places counts once. The detail table
  // of 5.xx has 13 columns and 12 are read.
  int sourceRead = kUnstated;
};

struct PlanFacts {
  // The key handed to PlanNamed, which has to match the plan's own program name.
  std::string_view program;
  std::vector<StepFact> steps;
};

const std::vector<PlanFacts>& AllFacts() {
  // The rows stand in the order the steps run, and StepsMatchTheirDescription pairs them with the
  // plan by index. A step inserted in a plan therefore needs its row at the same position, not at
  // the end.
  static const std::vector<PlanFacts> kFacts{
      {"upgrade5x",
       {
           {"FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT", kRecord, "BOLH File Converted", 10, 91, 64, 0, 64, 64},
           {"FromConsignedto", "cons.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted", 20,
            12, 11, 0, 11, 11},
           {"FromDelto", "delt.ADT", "ToDelTo", "delt.ADT", kBulk, "Deliver To File Converted", 30, 7},
           {"fromUM", "um.ADT", "toUM", "um.ADT", kBulk, "UM File Converted", 35, 1},
           {"fromdft", "dft.ADT", "todft", "dft.adt", kBulk, "Defaults File Converted", 40, 12},
           {"fromctrl", "ctrl.ADT", "toctrl", "ctrl.ADT", kRecord, "Control File Converted", 50, 67, 62, 7, 55, 55},
           {"fromlbls", "lbls.adt", "tolbls", "lbls.adt", kBulk, "Labels File Converted", 55, 26},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 60, 21, 10, 0, 10,
            10},
           {"FromBOLD", "BOLD.ADT", "ToBOLD", "BOLD.ADT", kRecord, "BOL Detail File Converted", 70, 20, 12, 0, 13, 12},
           {"fromcarr", "carr.ADT", "tocarr", "carr.ADT", kRecord, "Carrier File Converted", 75, 11, 9, 0, 9, 9},
           {"fromclas", "clas.ADT", "toclas", "clas.ADT", kBulk, "Class File Converted", 80, 1},
           {"fromplac", "plac.adt", "toplac", "plac.adt", kBulk, "Placards File Converted", 85, 2},
           {"fromeacc", "eacc.ADT", "toeacc", "eacc.ADT", kBulk, "Email System File Converted", 87, 7},
           {"fromprgd", "prgd.adt", "toprgd", "prgd.adt", kRecord, "Purge Detail File Converted", 90, 20, 12, 0, 13,
            12},
           {"fromprgh", "prgh.adt", "toprgh", "prgh.adt", kRecord, "Purge Header File Converted", 95, 91, 64, 0, 64,
            64},
           {"fromsys", "sys.adt", "tosys", "sys.adt", kRecord, "System File Converted", 96, 50, 50, 41, 10, 9},
           {"fromthir", "thir.ADT", "tothir", "thir.ADT", kBulk, "Third Party Billing File Converted", 99, 5},
       }},
      {"upgrade4x",
       {
           {"FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT", kRecord, "BOLH File Converted", 10, 91, 64, 0, 64, 64},
           {"FromConsignedto", "cons.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted", 20,
            12, 11, 0, 11, 11},
           {"FromDelto", "delt.ADT", "ToDelTo", "delt.ADT", kRecord, "Deliver To File Converted", 30, 7, 7, 0, 7, 7},
           {"fromUM", "um.ADT", "toUM", "um.ADT", kRecord, "UM File Converted", 35, 1, 1, 0, 1, 1},
           {"fromdft", "dft.ADT", "todft", "dft.adt", kRecord, "Defaults File Converted", 40, 12, 12, 0, 12, 12},
           {"fromctrl", "ctrl.ADT", "toctrl", "ctrl.ADT", kRecord, "Control File Converted", 50, 67, 62, 9, 53, 53},
           {"fromlbls", "lbls.adt", "tolbls", "lbls.adt", kRecord, "Labels File Converted", 55, 26, 26, 0, 26, 26},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 60, 21, 10, 0, 10,
            10},
           {"FromBOLD", "BOLD.ADT", "ToBOLD", "BOLD.ADT", kRecord, "BOL Detail File Converted", 70, 20, 12, 0, 13, 12},
           {"fromcarr", "carr.ADT", "tocarr", "carr.ADT", kRecord, "Carrier File Converted", 75, 11, 9, 0, 9, 9},
           {"fromclas", "clas.ADT", "toclas", "clas.ADT", kBulk, "Class File Converted", 80, 1},
           {"fromplac", "plac.adt", "toplac", "plac.adt", kBulk, "Placards File Converted", 85, 2},
           {"fromprgd", "prgd.adt", "toprgd", "prgd.adt", kRecord, "Purge Detail File Converted", 90, 20, 12, 0, 13,
            12},
           {"fromprgh", "prgh.adt", "toprgh", "prgh.adt", kRecord, "Purge Header File Converted", 95, 91, 64, 0, 64,
            64},
           {"fromsys", "sys.adt", "tosys", "sys.adt", kRecord, "System File Converted", 96, 50, 50, 41, 10, 9},
           {"fromthir", "thir.ADT", "tothir", "thir.ADT", kBulk, "Third Party Billing File Converted", 99, 5},
       }},
      {"upgrade31x",
       {
           {"FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT", kRecord, "BOLH File Converted", 20, 91, 64, kUnstated, 54, 54},
           {"FromConsignedto", "cons.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted", 40,
            12, 11, kUnstated, 8, 8},
           {"FromDelto", "delt.ADT", "ToDelTo", "delt.ADT", kRecord, "Deliver To File Converted", 60, 7, 7, kUnstated,
            5, 5},
           {"fromUM", "um.ADT", "toUM", "um.ADT", kRecord, "UM File Converted", 65, 1, 1, 0, 1, 1},
           {"fromdft", "dft.ADT", "todft", "dft.adt", kRecord, "Defaults File Converted", 70, 12, 12, kUnstated, 11,
            11},
           {"fromctrl", "ctrl.ADT", "toctrl", "ctrl.ADT", kRecord, "Control File Converted", 75, 67, 62, kUnstated, 51,
            51},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 80, 21, 10,
            kUnstated, 9, 9},
           {"FromBOLD", "BOLD.ADT", "ToBOLD", "BOLD.ADT", kRecord, "BOL Detail File Converted", 95, 20, 12, kUnstated,
            11, 10},
       }},
      {"upgrade30x",
       {
           {"FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT", kRecord, "BOLH File Converted", 20, 91, 64, kUnstated, 54, 54},
           {"FromConsignedto", "cons.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted", 40,
            12, 11, kUnstated, 8, 8},
           {"FromDelto", "delt.ADT", "ToDelTo", "delt.ADT", kRecord, "Deliver To File Converted", 60, 7, 7, kUnstated,
            5, 5},
           {"fromUM", "um.ADT", "toUM", "um.ADT", kRecord, "UM File Converted", 65, 1, 1, 0, 1, 1},
           {"fromctrl", "ctrl.ADT", "toctrl", "ctrl.ADT", kRecord, "Control File Converted", 75, 67, 62, kUnstated, 51,
            51},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 80, 21, 10,
            kUnstated, 7, 7},
           {"FromBOLD", "BOLD.ADT", "ToBOLD", "BOLD.ADT", kRecord, "BOL Detail File Converted", 95, 20, 12, kUnstated,
            11, 10},
       }},
      {"upgrade252",
       {
           {"FromCarrier", "carrier.ADT", "ToCarrier", "carr.ADT", kRecord, "Carrier File Converted", 20, 11, 6, 0, 6,
            6},
           {"FromConsignedto", "consignedto.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted",
            40, 12, 6, 0, 6, 6},
           {"FromDelto", "delto.ADT", "ToDelTo", "delt.ADT", kRecord, "Deliver To File Converted", 60, 7, 5, 0, 5, 5},
           {"fromctrl", "ctl.ADT", "toctrl", "ctrl.ADT", kRecord, "Control File Converted", 70, 67, 62, kUnstated, 18,
            18},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 80, 21, 1, 0, 2, 1},
           {"FromThirdp", "thirdp.ADT", "ToThirdP", "thir.ADT", kRecord, "Third Party File Converted", 95, 5, 5, 0, 5,
            5},
       }},
      {"upgrade211",
       {
           {"FromCarrier", "carrier.ADT", "toCarrier", "carr.ADT", kRecord, "Carrier File Converted", 20, 11, 6, 0, 6,
            6},
           {"FromConsignedto", "consignedto.ADT", "ToConsignedTo", "cons.ADT", kRecord, "Consigned To File Converted",
            40, 12, 4, 0, 4, 4},
           {"FromDesc", "desc.ADT", "ToDesc", "desc.ADT", kRecord, "Descriptions File Converted", 60, 21, 1, 0, 2, 1},
           {"FromCtl", "ctl.ADT", "toctl", "ctrl.ADT", kUpdate, "Control File Converted", 80, 67, 62, kUnstated, 18,
            17},
       }},
  };
  return kFacts;
}

TEST(PlanFacts, StepsMatchTheirDescription) {
  for (const PlanFacts& facts : AllFacts()) {
    SCOPED_TRACE(facts.program);
    const Plan& plan = testing::PlanNamed(facts.program);
    // Stops before the loop when a step is missing or added, because the index into plan.steps is
    // taken from the facts.
    ASSERT_EQ(plan.steps.size(), facts.steps.size());
    for (std::size_t i = 0; i < facts.steps.size(); ++i) {
      const StepFact& want = facts.steps[i];
      const Step& step = plan.steps[i];
      // Numbers the step from 1 and adds its status text, so that a failure inside the loop can be
      // found in the table above.
      SCOPED_TRACE("step " + std::to_string(i + 1) + " " + std::string(want.status));
      EXPECT_EQ(step.source->name, want.source);
      EXPECT_EQ(step.source->file, want.sourceFile);
      EXPECT_EQ(step.destination->name, want.destination);
      EXPECT_EQ(step.destination->file, want.destinationFile);
      EXPECT_EQ(step.kind, want.kind);
      EXPECT_EQ(step.statusText, want.status);
      EXPECT_EQ(step.progress, want.progress);
      EXPECT_EQ(static_cast<int>(step.destination->layout.size()), want.destinationColumns);
      // A bulk copy is described without assignments, so the check left is that source and
      // destination have the same number of columns. The continue then skips the counts, which are
      // kUnstated for these rows.
      if (want.kind == kBulk) {
        EXPECT_EQ(static_cast<int>(step.source->layout.size()), want.destinationColumns);
        continue;
      }
      // The three tallies are rebuilt from the runs. For the system table of 5.xx they must come
      // to 50 assigned, 41 of them constants, with the remaining 9 read from the source.
      int assigned = 0, constants = 0;
      std::set<int> read;
      for (const AssignRun& run : step.assignments) {
        // A run covers its destination columns from destFirst to destLast, both included. Counting
        // column by column makes the result independent of how the assignments are divided into
        // runs.
        for (int d = run.destFirst; d <= run.destLast; ++d) {
          // A plan can state a gap as a run of its own, and such a run must not add to the count.
          if (run.kind != AssignRun::kNotAssigned) ++assigned;
          if (run.kind == AssignRun::kText || run.kind == AssignRun::kLogical) ++constants;
          // The set keeps each source column once however many destinations it feeds, which is why
          // its size can be below assigned less constants.
          if (run.kind == AssignRun::kSource) read.insert(run.SourceOf(d));
        }
      }
      EXPECT_EQ(assigned, want.assigned);
      // For these steps the description gives no number of constants. Comparing with kUnstated
      // would fail each time, as the tally is never negative.
      if (want.constants != kUnstated) {
        EXPECT_EQ(constants, want.constants);
      }
      // Together with the next check this tells how many source columns are dropped: 18 less 17
      // leaves one for the control table of 2.11, whose first column is replaced by a constant.
      EXPECT_EQ(static_cast<int>(step.source->layout.size()), want.sourceColumns);
      EXPECT_EQ(static_cast<int>(read.size()), want.sourceRead);
    }
  }
}

// The programs are listed by name, so a change that puts another step first in a plan shows up
// here even if the fact table is changed along with it.
TEST(PlanFacts, OpenCheckPairIsTheFirstStep) {
  struct Pair {
    std::string_view program, source, sourceFile, destination, destinationFile;
  };
  for (const Pair& want : {
           Pair{"upgrade4x", "FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT"},
           Pair{"upgrade5x", "FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT"},
           Pair{"upgrade31x", "FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT"},
           Pair{"upgrade30x", "FromBOLH", "BOLH.ADT", "ToBOLH", "BOLH.ADT"},
           Pair{"upgrade252", "FromCarrier", "carrier.ADT", "ToCarrier", "carr.ADT"},
           Pair{"upgrade211", "FromCarrier", "carrier.ADT", "toCarrier", "carr.ADT"},
       }) {
    SCOPED_TRACE(want.program);
    // front needs a plan with at least one step. The reference is used after this statement, so
    // PlanNamed has to give access to a plan that stays alive.
    const Step& first = testing::PlanNamed(want.program).steps.front();
    EXPECT_EQ(first.source->name, want.source);
    EXPECT_EQ(first.source->file, want.sourceFile);
    EXPECT_EQ(first.destination->name, want.destination);
    EXPECT_EQ(first.destination->file, want.destinationFile);
  }
}

// Columns by file name, e.g. {"BOLD.ADT", {3, 14, 15, ...}}.
using ColumnsByFile = std::map<std::string, std::set<int>>;

// Both ends are included and columns count from 1: Range(65, 91) holds 27 numbers. A last below
// first gives an empty set.
std::set<int> Range(int first, int last) {
  std::set<int> out;
  for (int i = first; i <= last; ++i) out.insert(i);
  return out;
}
// The first set is taken by value and extended, so the caller's set stays as it was. Join({3},
// Range(14, 20)) gives the eight columns 3 and 14 to 20.
std::set<int> Join(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST(PlanFacts, NeverReadAndNeverAssignedColumnsAreTheListedOnes) {
  // The two maps are keyed differently: neverRead by the source file and neverAssigned by the
  // destination file. For 2.11 the same step thus appears as ctl.ADT in one and as ctrl.ADT in the
  // other.
  struct Summary {
    std::string_view program;
    ColumnsByFile neverRead;
    ColumnsByFile neverAssigned;
  };
  // Shared by 5.xx and 4.xx. The sets agree with the counts in AllFacts: 91 header columns less 27
  // leaves 64 assigned, and 20 detail columns less 8 leaves 12. The system table has no entry
  // because its 50 columns are all assigned.
  const ColumnsByFile k5xUnassigned{
      {"BOLH.ADT", Range(65, 91)}, {"prgh.adt", Range(65, 91)}, {"cons.ADT", {12}},
      {"ctrl.ADT", Range(58, 62)}, {"desc.ADT", Range(11, 21)}, {"BOLD.ADT", Join({3}, Range(14, 20))},
      {"prgd.adt", Join({3}, Range(14, 20))}, {"carr.ADT", {10, 11}},
  };
  // The same gaps as for 5.xx in the tables both have. The 3.x plans have no step for the purge
  // tables or the carriers, and an entry for them would make the maps unequal.
  const ColumnsByFile k3xUnassigned{
      {"BOLH.ADT", Range(65, 91)}, {"cons.ADT", {12}}, {"ctrl.ADT", Range(58, 62)},
      {"desc.ADT", Range(11, 21)}, {"BOLD.ADT", Join({3}, Range(14, 20))},
  };
  const std::vector<Summary> summaries{
      {"upgrade5x", {{"BOLD.ADT", {3}}, {"prgd.adt", {3}}, {"sys.adt", {1}}}, k5xUnassigned},
      {"upgrade4x", {{"BOLD.ADT", {3}}, {"prgd.adt", {3}}, {"sys.adt", {1}}}, k5xUnassigned},
      {"upgrade31x", {{"BOLD.ADT", {3}}}, k3xUnassigned},
      {"upgrade30x", {{"BOLD.ADT", {3}}}, k3xUnassigned},
      {"upgrade252",
       {{"desc.ADT", {2}}},
       {{"carr.ADT", Range(7, 11)}, {"cons.ADT", Range(7, 12)}, {"delt.ADT", {6, 7}}, {"ctrl.ADT", Range(58, 62)},
        {"desc.ADT", Range(2, 21)}}},
      {"upgrade211",
       {{"desc.ADT", {2}}, {"ctl.ADT", {1}}},
       {{"carr.ADT", Range(7, 11)}, {"cons.ADT", Range(5, 12)}, {"desc.ADT", Range(2, 21)},
        {"ctrl.ADT", Range(58, 62)}}},
  };
  for (const Summary& want : summaries) {
    SCOPED_TRACE(want.program);
    ColumnsByFile neverRead, neverAssigned;
    for (const Step& step : testing::PlanNamed(want.program).steps) {
      // Bulk copies are left out, as they have no assignments to list. The expected maps
      // accordingly have no entry for them.
      if (step.kind == StepKind::kBulkCopy) continue;
      // Starts with every source column and strikes out those that some destination uses; what
      // remains was never read.
      std::set<int> unread = Range(1, static_cast<int>(step.source->layout.size()));
      const auto values = testing::ColumnValues(step);
      for (std::size_t i = 0; i < values.size(); ++i) {
        // The entry for a file comes into being with its first unassigned column, so a table that
        // is fully assigned stays out of the map, as it does in the expected lists.
        if (values[i] == "-") neverAssigned[std::string(step.destination->file)].insert(static_cast<int>(i) + 1);
        // Only a source reference begins with s: text constants begin with a quote, logical ones
        // are true or false, and a gap is "-". For "s12" the number after the letter is 12, and
        // erasing it twice does no harm.
        if (values[i][0] == 's') unread.erase(std::stoi(values[i].substr(1)));
      }
      // An empty set would still count as a map entry and make the comparison fail for tables that
      // are read completely.
      if (!unread.empty()) neverRead[std::string(step.source->file)] = unread;
    }
    EXPECT_EQ(neverRead, want.neverRead);
    EXPECT_EQ(neverAssigned, want.neverAssigned);
  }
}

// Pairs of columns joined by a source assignment carry the same name, type and width, but for these.
TEST(PlanFacts, PairsDifferOnlyWhereListed) {
  // One entry stands for one destination column, counted from 1, in one step of one program. The
  // destination file is enough to identify the step.
  struct Difference {
    std::string_view program;
    std::string_view destinationFile;
    int destinationColumn;
    std::string_view what;  // "name", "type", "wider", "narrower", joined by '+'
  };
  // The parts of a combined text must follow the order in which the checks below add them: name,
  // type, then wider or narrower. "type+name" would never match.
  std::vector<Difference> listed{
      {"upgrade5x", "BOLD.ADT", 4, "type"},
      {"upgrade5x", "prgd.adt", 4, "type"},
      {"upgrade4x", "BOLD.ADT", 4, "type"},
      {"upgrade4x", "prgd.adt", 4, "type"},
      {"upgrade211", "ctrl.ADT", 10, "name+type"},
      {"upgrade211", "ctrl.ADT", 11, "name"},
      {"upgrade211", "desc.ADT", 1, "wider"},
      {"upgrade252", "ctrl.ADT", 10, "name"},
      {"upgrade252", "ctrl.ADT", 11, "name"},
      {"upgrade252", "desc.ADT", 1, "wider"},
  };
  // Five differences are common to both 3.x programs. Header column 53 is the single narrower one:
  // it is fed from a source column 40 wide, so longer text may not fit there.
  for (std::string_view program : {"upgrade31x", "upgrade30x"}) {
    listed.push_back({program, "BOLH.ADT", 53, "name+narrower"});
    listed.push_back({program, "um.ADT", 1, "wider"});
    listed.push_back({program, "desc.ADT", 4, "wider"});
    listed.push_back({program, "BOLD.ADT", 4, "type"});
    listed.push_back({program, "BOLD.ADT", 5, "wider"});
  }
  // These two belong to 3.0x only. Its first description column is 60 wide and its sixth 5, where
  // 3.1x has 75 and 10 and so already agrees with the destination.
  listed.push_back({"upgrade30x", "desc.ADT", 1, "wider"});
  listed.push_back({"upgrade30x", "desc.ADT", 8, "wider"});
  // Both 2.x programs read consignee columns 1 to 4 from narrower sources. Columns 5 and 6, which
  // only 2.52 fills, have equal widths and are not listed.
  for (int c = 1; c <= 4; ++c) {
    listed.push_back({"upgrade252", "cons.ADT", c, "wider"});
    listed.push_back({"upgrade211", "cons.ADT", c, "wider"});
  }
  // Only 2.52 has a delivery address step, so there is no counterpart for 2.11.
  for (int c = 1; c <= 5; ++c) listed.push_back({"upgrade252", "delt.ADT", c, "wider"});

  // Goes through all plans and not just the listed programs, so a plan without any entry is
  // expected to have no differences at all.
  for (const Plan* plan : AllPlans()) {
    for (const Step& step : plan->steps) {
      const auto values = testing::ColumnValues(step);
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Constants and unassigned columns have no source column to compare with.
        if (values[i][0] != 's') continue;
        const layouts::Column& dest = step.destination->layout[i];
        // The number in the text counts from 1 and the layout from 0: "s49" leads to index 48.
        const layouts::Column& src = step.source->layout[static_cast<std::size_t>(std::stoi(values[i].substr(1)) - 1)];
        std::string what;
        // Puts a '+' before each word except the first, so a renamed column of another type gives
        // "name+type".
        auto add = [&](std::string_view w) { what += (what.empty() ? "" : "+") + std::string(w); };
        if (src.name != dest.name) add("name");
        if (src.type != dest.type) add("type");
        // Widths are compared apart from the type, and at most one of the two checks can apply.
        // Equal sizes add nothing, which is why detail column 4 is listed with "type" alone.
        if (dest.size > src.size) add("wider");
        if (dest.size < src.size) add("narrower");
        // Stays empty when the column is not listed, and then no difference is allowed. A listed
        // column whose difference has gone fails as well, so the list cannot keep outdated
        // entries.
        std::string expected;
        for (const Difference& d : listed) {
          if (d.program == plan->program && d.destinationFile == step.destination->file &&
              d.destinationColumn == static_cast<int>(i) + 1) {
            expected = d.what;
          }
        }
        EXPECT_EQ(what, expected) << plan->program << " " << step.destination->file << " column " << i + 1 << " "
                                  << dest.name << " <- " << src.name;
      }
    }
  }
}

TEST(PlanFacts, CompletionAndClosingMessages) {
  struct Want {
    std::string_view program;
    Completion completion;
    std::string_view message;
  };
  // The closing texts are compared to the letter. They are close but not alike: 3.1x says "have
  // been Converted !!", 3.0x leaves out "have been", and the 2.x programs end with a single mark
  // and no space.
  for (const Want& want : {
           Want{"upgrade4x", Completion::kWithoutMessage, ""},
           Want{"upgrade5x", Completion::kWithoutMessage, ""},
           Want{"upgrade31x", Completion::kWithMessage, "All Files have been Converted !!"},
           Want{"upgrade30x", Completion::kWithMessage, "All Files Converted !!"},
           Want{"upgrade252", Completion::kWithMessage, "All Files have been Converted!"},
           Want{"upgrade211", Completion::kWithMessage, "All Files have been Converted!"},
       }) {
    const Plan& plan = testing::PlanNamed(want.program);
    EXPECT_EQ(plan.completion, want.completion) << want.program;
    EXPECT_EQ(plan.closingMessage, want.message) << want.program;
  }
}

TEST(PlanFacts, OnlyTheTwoPointFiveTwoControlTableReindexesOnCollation) {
  for (const Plan* plan : AllPlans()) {
    for (const Step& step : plan->steps) {
      // Both conditions are needed: 2.11 also reads a ctl.ADT, and there the flag has to be off.
      // Since the flag is compared for each step, a missing one fails as much as an extra one.
      const bool expected = plan->program == "upgrade252" && step.source->file == "ctl.ADT";
      EXPECT_EQ(step.source->reindexOnCollation, expected) << plan->program << " " << step.source->name;
      // The destination side must be off without exception, for the control table of 2.52 too.
      EXPECT_FALSE(step.destination->reindexOnCollation) << plan->program << " " << step.destination->name;
    }
  }
}

// Constants that the descriptions single out, checked column by column.
TEST(PlanFacts, SingledOutConstants) {
  struct Want {
    std::string_view program, file;
    int column;
    std::string_view value;
  };
  // The values use the notation of ColumnValues: quotes for text, bare true and false for logical
  // constants, and s with a number for a column taken from the source. A text 'Y' and a logical
  // true are therefore different values, as columns 30 and 50 of the system table show.
  std::vector<Want> wants{
      {"upgrade5x", "sys.adt", 1, "'6.00'"}, {"upgrade5x", "sys.adt", 11, "'N'"}, {"upgrade5x", "sys.adt", 30, "'Y'"},
      {"upgrade5x", "sys.adt", 31, "false"}, {"upgrade5x", "sys.adt", 50, "true"}, {"upgrade4x", "sys.adt", 1, "'6.00'"},
      {"upgrade5x", "ctrl.ADT", 56, "'N'"},  {"upgrade5x", "ctrl.ADT", 57, "'Y'"}, {"upgrade4x", "ctrl.ADT", 54, "'N'"},
      {"upgrade31x", "ctrl.ADT", 34, "'Y'"}, {"upgrade31x", "ctrl.ADT", 67, "'N'"}, {"upgrade30x", "ctrl.ADT", 67, "'Y'"},
      {"upgrade31x", "BOLH.ADT", 53, "s49"}, {"upgrade31x", "BOLH.ADT", 64, "''"},
      {"upgrade30x", "desc.ADT", 4, "s2"},   {"upgrade30x", "desc.ADT", 3, "''"},
      {"upgrade252", "ctrl.ADT", 45, "'1'"}, {"upgrade252", "ctrl.ADT", 44, "'Y'"}, {"upgrade252", "ctrl.ADT", 46, "'Y'"},
      {"upgrade252", "ctrl.ADT", 53, "'LBS'"}, {"upgrade252", "ctrl.ADT", 22, "''"}, {"upgrade252", "ctrl.ADT", 52, "''"},
      {"upgrade252", "ctrl.ADT", 21, "'L'"}, {"upgrade252", "ctrl.ADT", 32, "'L'"}, {"upgrade252", "ctrl.ADT", 1, "s1"},
      {"upgrade211", "ctrl.ADT", 1, "'01'"}, {"upgrade211", "ctrl.ADT", 2, "s2"}, {"upgrade211", "ctrl.ADT", 45, "'1'"},
  };
  for (const Want& want : wants) {
    // The file is the destination's name, so the control step of the 2.x programs is found under
    // ctrl.ADT and not under ctl.ADT. The null check must end the test, because the step is
    // dereferenced next.
    const Step* step = testing::StepInto(testing::PlanNamed(want.program), want.file);
    ASSERT_NE(step, nullptr) << want.program << " " << want.file;
    // The listed columns count from 1 while the vector starts at 0, so column 67 is read at index
    // 66.
    EXPECT_EQ(testing::ColumnValues(*step)[static_cast<std::size_t>(want.column - 1)], want.value)
        << want.program << " " << want.file << " column " << want.column;
  }
}

}  // namespace
}  // namespace plans
