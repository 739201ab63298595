// The releases told as differences from another (4.xx from 5.xx, 3.0x from 3.1x, 2.11 from 2.52) differ
// from it in the listed points and in no other.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan_view.h"
#include "plans/plans.h"

namespace plans {
namespace {

using testing::ColumnValues;
using testing::StepInto;

// The destination columns (from 1) at which two steps' assignments differ.
std::set<int> DifferingColumns(const Step& a, const Step& b) {
  // ColumnValues gives one text per destination column: "s7" for source column 7, "-" for a column
  // left unassigned, and a constant as quoted text or as true or false.
  const auto va = ColumnValues(a), vb = ColumnValues(b);
  // An ASSERT cannot be used in a function that returns a value, so a length mismatch is only
  // recorded here and the loop stops at the end of the shorter list.
  EXPECT_EQ(va.size(), vb.size());
  std::set<int> out;
  for (std::size_t i = 0; i < va.size() && i < vb.size(); ++i) {
    if (va[i] != vb[i]) out.insert(static_cast<int>(i) + 1);
  }
  return out;
}

// The values of a step that fills each column from the source column of the same number:
// Identity(3) is s1, s2, s3.
std::vector<std::string> Identity(int columns) {
  std::vector<std::string> out;
  for (int i = 1; i <= columns; ++i) out.push_back("s" + std::to_string(i));
  return out;
}

// Steps of `later` and `earlier` into the same destination agree on components, status and progress.
void ExpectSameFrame(const Step& later, const Step& earlier) {
  // Step kinds are left out because 4.xx copies some tables by record where 5.xx copies them in
  // bulk. The destination file is left out too, and both callers compare it themselves.
  EXPECT_EQ(later.source->name, earlier.source->name);
  EXPECT_EQ(later.source->file, earlier.source->file);
  EXPECT_EQ(later.destination->name, earlier.destination->name);
  EXPECT_EQ(later.statusText, earlier.statusText);
  EXPECT_EQ(later.progress, earlier.progress);
}

TEST(FourFromFive, SameStepsWithoutTheEmailAccount) {
  const Plan& p4 = Plan4x();
  const Plan& p5 = Plan5x();
  // What is left of the 5.xx steps keeps its order, so the index comparison below also proves that
  // 4.xx runs its steps in the same sequence: 17 steps less one makes 16.
  std::vector<const Step*> remaining;
  for (const Step& step : p5.steps) {
    if (step.destination->file != "eacc.ADT") remaining.push_back(&step);
  }
  ASSERT_EQ(p4.steps.size(), remaining.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    SCOPED_TRACE(remaining[i]->statusText);
    EXPECT_EQ(p4.steps[i].destination->file, remaining[i]->destination->file);
    ExpectSameFrame(p4.steps[i], *remaining[i]);
  }
}

TEST(FourFromFive, CopiesColumnByColumnWhereFiveCopiesWholeTables) {
  const std::set<std::string_view> recordCopiedIn4x{"delt.ADT", "um.ADT", "dft.adt", "lbls.adt"};
  for (const Step& step : Plan4x().steps) {
    SCOPED_TRACE(step.destination->file);
    const Step* counterpart = StepInto(Plan5x(), step.destination->file);
    // StepInto returns null when no step writes the file, and the pointer is dereferenced right
    // after this.
    ASSERT_NE(counterpart, nullptr);
    if (recordCopiedIn4x.contains(step.destination->file)) {
      EXPECT_EQ(counterpart->kind, StepKind::kBulkCopy);
      EXPECT_EQ(step.kind, StepKind::kRecordCopy);
      // For the seven columns of delt.ADT this expects s1 to s7, so the record copy has to carry
      // over the same columns as the bulk copy it stands in for.
      EXPECT_EQ(ColumnValues(step), Identity(static_cast<int>(step.destination->layout.size())));
    } else {
      EXPECT_EQ(step.kind, counterpart->kind);
    }
  }
}

TEST(FourFromFive, OnlyTheControlStepAssignsDifferently) {
  for (const Step& step : Plan4x().steps) {
    if (step.kind == StepKind::kBulkCopy) continue;
    const Step* counterpart = StepInto(Plan5x(), step.destination->file);
    ASSERT_NE(counterpart, nullptr);
    // Drops the four tables that 4.xx copies by record and 5.xx in bulk; the test before this one
    // checks their assignments against Identity.
    if (counterpart->kind == StepKind::kBulkCopy) continue;
    SCOPED_TRACE(step.destination->file);
    const std::set<int> expected = step.destination->file == "ctrl.ADT" ? std::set<int>{54, 55} : std::set<int>{};
    EXPECT_EQ(DifferingColumns(step, *counterpart), expected);
  }
  // Columns 54 and 55 are the two that the 4.xx control table lacks. Filling them with constants
  // raises the constants of this step from seven in 5.xx to nine.
  const auto ctrl = ColumnValues(*StepInto(Plan4x(), "ctrl.ADT"));
  EXPECT_EQ(ctrl[53], "'N'");
  EXPECT_EQ(ctrl[54], "'N'");
}

TEST(FourFromFive, SourceLayoutsDifferOnlyInTheControlTable) {
  for (const Step& step : Plan4x().steps) {
    const Step* counterpart = StepInto(Plan5x(), step.destination->file);
    ASSERT_NE(counterpart, nullptr);
    const bool same = layouts::SameColumns(step.source->layout, counterpart->source->layout);
    // Checks both directions: the control layouts must differ, 53 columns against 55, and the
    // other source layouts must be the same.
    EXPECT_EQ(same, step.source->file != "ctrl.ADT") << step.source->file;
  }
}

TEST(ThreeZeroFromThreeOne, SameStepsWithoutTheDefaults) {
  const Plan& p30 = Plan30x();
  // The pointers are used after the loop, so Plan31x has to return a reference to a plan that
  // stays alive.
  std::vector<const Step*> remaining;
  for (const Step& step : Plan31x().steps) {
    if (step.destination->file != "dft.adt") remaining.push_back(&step);
  }
  ASSERT_EQ(p30.steps.size(), remaining.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    SCOPED_TRACE(remaining[i]->statusText);
    EXPECT_EQ(p30.steps[i].destination->file, remaining[i]->destination->file);
    // Unlike between 4.xx and 5.xx, the kinds must agree here as well.
    EXPECT_EQ(p30.steps[i].kind, remaining[i]->kind);
    ExpectSameFrame(p30.steps[i], *remaining[i]);
  }
}

TEST(ThreeZeroFromThreeOne, ControlFlagsAndDescriptionsAreTheOnlyAssignmentDifferences) {
  for (const Step& step : Plan30x().steps) {
    const Step* counterpart = StepInto(Plan31x(), step.destination->file);
    ASSERT_NE(counterpart, nullptr);
    SCOPED_TRACE(step.destination->file);
    // Source numbers cannot be compared for this table. 3.0x lacks the second and third column, so
    // what is s4 in 3.1x is s2 in 3.0x although the same data is meant.
    if (step.destination->file == "desc.ADT") {
      EXPECT_FALSE(layouts::SameColumns(step.source->layout, counterpart->source->layout));
      continue;
    }
    EXPECT_TRUE(layouts::SameColumns(step.source->layout, counterpart->source->layout));
    // These five control columns get a different value in 3.0x. The check after the loop pins it
    // to 'Y', while 3.1x has 'N' in column 67, for example.
    const std::set<int> expected =
        step.destination->file == "ctrl.ADT" ? std::set<int>{63, 64, 65, 66, 67} : std::set<int>{};
    EXPECT_EQ(DifferingColumns(step, *counterpart), expected);
  }
  const auto ctrl = ColumnValues(*StepInto(Plan30x(), "ctrl.ADT"));
  for (int c = 63; c <= 67; ++c) EXPECT_EQ(ctrl[static_cast<std::size_t>(c - 1)], "'Y'") << c;
}

TEST(TwoElevenFromTwoFiveTwo, NoDeliveryAddressesNorThirdParties) {
  for (std::string_view file : {"delt.ADT", "thir.ADT"}) {
    // Finding the file in 2.52 first shows that its name is spelled correctly, so that the null
    // result for 2.11 means a missing step and not a typing error.
    EXPECT_NE(StepInto(Plan252(), file), nullptr) << file;
    EXPECT_EQ(StepInto(Plan211(), file), nullptr) << file;
  }
  std::vector<std::string_view> order;
  for (const Step& step : Plan211().steps) order.push_back(step.destination->file);
  // The order matters as well: 2.11 converts the control table last, while 2.52 converts it before
  // the descriptions.
  EXPECT_EQ(order, (std::vector<std::string_view>{"carr.ADT", "cons.ADT", "desc.ADT", "ctrl.ADT"}));
}

TEST(TwoElevenFromTwoFiveTwo, AssignmentsDifferOnlyAsListed) {
  struct Want {
    std::string_view file;
    std::set<int> differing;
  };
  for (const Want& want : {
           Want{"carr.ADT", {}},
           Want{"cons.ADT", {5, 6}},
           Want{"desc.ADT", {}},
           Want{"ctrl.ADT", {1}},
       }) {
    SCOPED_TRACE(want.file);
    const Step* later = StepInto(Plan211(), want.file);
    const Step* earlier = StepInto(Plan252(), want.file);
    ASSERT_TRUE(later && earlier);
    EXPECT_EQ(DifferingColumns(*later, *earlier), want.differing);
  }
  EXPECT_EQ(ColumnValues(*StepInto(Plan211(), "cons.ADT"))[4], "-");
  EXPECT_EQ(ColumnValues(*StepInto(Plan211(), "ctrl.ADT"))[0], "'01'");
}

TEST(TwoElevenFromTwoFiveTwo, ControlRecordIsUpdatedInPlace) {
  // Establishes the contrast for the next check: 2.52 has record copies throughout, so the update
  // of a single record belongs to 2.11 alone.
  for (const Step& step : Plan252().steps) EXPECT_EQ(step.kind, StepKind::kRecordCopy) << step.statusText;
  EXPECT_EQ(StepInto(Plan211(), "ctrl.ADT")->kind, StepKind::kSingleRecordUpdate);
  // The swapped order shows in the progress too: 2.52 reports 80 for the descriptions and 70 for
  // the control table.
  EXPECT_EQ(StepInto(Plan211(), "desc.ADT")->progress, 60);
  EXPECT_EQ(StepInto(Plan211(), "ctrl.ADT")->progress, 80);
}

TEST(TwoElevenFromTwoFiveTwo, CarriersAndDescriptionsAreReadAsIn252) {
  for (std::string_view file : {"carr.ADT", "desc.ADT"}) {
    const Step* later = StepInto(Plan211(), file);
    const Step* earlier = StepInto(Plan252(), file);
    ASSERT_TRUE(later && earlier);
    // Only the source side is compared. The destination components differ in spelling, ToCarrier
    // in 2.52 and toCarrier in 2.11.
    EXPECT_EQ(later->source->name, earlier->source->name) << file;
    EXPECT_TRUE(layouts::SameColumns(later->source->layout, earlier->source->layout)) << file;
  }
}

}  // namespace
}  // namespace plans
