// Rules every plan obeys whatever its release: the run engine relies on them and never checks them itself.

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <set>
#include <string>
#include <string_view>

#include "plan_view.h"
#include "plans/plans.h"

namespace plans {
namespace {

using layouts::Column;
using layouts::FieldType;

// Holds each plan from AllPlans() to six rules: rising progress, component sides and names, full
// column coverage, fitting types, untouched autoincrement columns and matching bulk copies.
// Accepts judges constant texts and Feeds judges source columns; the type-fit test picks between
// them by the kind of each row. The tests only read the plan given by GetParam() and share no
// state, so their order does not matter. Bulk-copy steps carry no rows, so their columns are
// judged by comparing whole layouts.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Whether assigning this text to a column of this type can succeed.
bool Accepts(FieldType type, std::string_view text) {
  // Empty text passes for every type but autoincrement, numbers and booleans included, so the
  // parsing below never gets an empty range.
  if (text.empty()) return type != FieldType::ftAutoInc;
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftBlob:
      return true;
    case FieldType::ftInteger:
    case FieldType::ftSmallint: {
      long long v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // The whole text must be consumed: "12a" stops at the 'a' and fails, and from_chars also
      // refuses a leading space or plus sign. The range then depends on the type, so "40000"
      // passes for ftInteger but not for ftSmallint.
      return ec == std::errc{} && end == text.data() + text.size() &&
             (type == FieldType::ftInteger ? v >= -2147483648LL && v <= 2147483647LL : v >= -32768 && v <= 32767);
    }
    case FieldType::ftFloat:
    case FieldType::ftCurrency: {
      double v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      return ec == std::errc{} && end == text.data() + text.size();
    }
    case FieldType::ftBoolean: {
      // Any leading part of either word passes, whatever its case: "F", "tr" and "TRUE" do, while
      // "Falsey" is too long and "N" matches neither. The casts matter because std::tolower is
      // undefined for negative char values.
      auto prefixOf = [&](std::string_view word) {
        if (text.size() > word.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
        }
        return true;
      };
      return prefixOf("False") || prefixOf("True");
    }
    case FieldType::ftDate:   // no plan writes a date constant; only the empty text is certain to pass
    case FieldType::ftAutoInc:
      return false;
  }
  return false;
}

// Whether every value a source column can hold reads as a text the destination column accepts.
bool Feeds(FieldType from, FieldType to) {
  using enum FieldType;
  // Tested before equality, so even autoincrement into autoincrement is refused.
  if (to == ftAutoInc) return false;
  if (from == to) return true;
  const bool wholeFrom = from == ftInteger || from == ftSmallint || from == ftAutoInc;
  // ftSmallint is missing here because an ftInteger may hold 40000, which would not fit. Smallint
  // into smallint has already passed by equality.
  if (wholeFrom) return to == ftInteger || to == ftFloat || to == ftCurrency || to == ftString;
  if (from == ftFloat || from == ftCurrency) return to == ftFloat || to == ftCurrency || to == ftString;
  // Strings, blobs, booleans and dates get this far. Blob into blob passed above, but a blob feeds
  // no other type.
  return to == ftString && from != ftBlob;
}

class EveryPlan : public ::testing::TestWithParam<const Plan*> {};

TEST_P(EveryPlan, ProgressRisesWithinOneToNinetyNine) {
  const Plan& plan = *GetParam();
  ASSERT_FALSE(plan.steps.empty());
  // Starting at 0 with a strict comparison forces the first step to at least 1, and makes a
  // repeated value such as 10, 10 fail.
  int previous = 0;
  for (const Step& step : plan.steps) {
    SCOPED_TRACE(step.statusText);
    EXPECT_GT(step.progress, previous);
    EXPECT_LE(step.progress, 99);
    previous = step.progress;
  }
}

TEST_P(EveryPlan, ComponentsSitOnTheirSideAndAreNamedForIt) {
  std::set<std::string_view> destinations;
  for (const Step& step : GetParam()->steps) {
    SCOPED_TRACE(step.statusText);
    EXPECT_EQ(step.source->side, Side::kSource);
    EXPECT_EQ(step.destination->side, Side::kDestination);
    EXPECT_TRUE(StartsWith(step.source->name, "From") || StartsWith(step.source->name, "from")) << step.source->name;
    EXPECT_TRUE(StartsWith(step.destination->name, "To") || StartsWith(step.destination->name, "to"))
        << step.destination->name;
    // insert reports false in second when the file is already in the set, so a destination may
    // appear in one step only.
    EXPECT_TRUE(destinations.insert(step.destination->file).second) << "two steps write " << step.destination->file;
  }
}

TEST_P(EveryPlan, RowsCoverEveryDestinationColumnOnceInAscendingOrder) {
  for (const Step& step : GetParam()->steps) {
    SCOPED_TRACE(step.statusText);
    if (step.kind == StepKind::kBulkCopy) {
      EXPECT_TRUE(step.assignments.empty());
      continue;
    }
    // next is the lowest column not yet covered. Rows 1..3, 4..4 and 5..9 move it from 1 to 4, 5
    // and 10, which is right for a layout of 9 columns. A gap or an overlap shows up as a wrong
    // destFirst.
    int next = 1;
    for (const AssignRun& run : step.assignments) {
      EXPECT_EQ(run.destFirst, next) << "row " << run.destFirst << ".." << run.destLast;
      EXPECT_LE(run.destFirst, run.destLast);
      next = run.destLast + 1;
    }
    EXPECT_EQ(next, static_cast<int>(step.destination->layout.size()) + 1);
  }
}

TEST_P(EveryPlan, EveryAssignmentFitsItsColumns) {
  for (const Step& step : GetParam()->steps) {
    const layouts::Layout from = step.source->layout;
    const layouts::Layout to = step.destination->layout;
    for (const AssignRun& run : step.assignments) {
      // The second bound keeps a row that runs past the layout from indexing beyond it; the
      // coverage test reports such a row.
      for (int d = run.destFirst; d <= run.destLast && d <= static_cast<int>(to.size()); ++d) {
        const Column& dest = to[static_cast<std::size_t>(d - 1)];
        SCOPED_TRACE(std::string(step.destination->file) + " column " + std::to_string(d) + " " +
                     std::string(dest.name));
        switch (run.kind) {
          case AssignRun::kSource: {
            const int s = run.SourceOf(d);
            // Fatal checks, because s - 1 indexes the source layout just below.
            ASSERT_GE(s, 1);
            ASSERT_LE(s, static_cast<int>(from.size()));
            const Column& src = from[static_cast<std::size_t>(s - 1)];
            EXPECT_TRUE(Feeds(src.type, dest.type))
                << src.name << " " << layouts::TypeName(src.type) << " into " << layouts::TypeName(dest.type);
            break;
          }
          case AssignRun::kText:
            EXPECT_TRUE(Accepts(dest.type, run.text)) << '"' << run.text << "\" into " << layouts::TypeName(dest.type);
            break;
          case AssignRun::kLogical:
            EXPECT_EQ(dest.type, FieldType::ftBoolean);
            break;
          case AssignRun::kNotAssigned:
            break;
        }
      }
    }
  }
}

TEST_P(EveryPlan, AutoincrementColumnsAreLeftToTheStore) {
  for (const Step& step : GetParam()->steps) {
    // A bulk copy has no rows, so ColumnValues would give "?" for each of its columns and fail the
    // check.
    if (step.kind == StepKind::kBulkCopy) continue;
    const auto values = testing::ColumnValues(step);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (step.destination->layout[i].type == FieldType::ftAutoInc) {
        EXPECT_EQ(values[i], "-") << step.destination->file << " " << step.destination->layout[i].name;
      }
    }
  }
}

TEST_P(EveryPlan, BulkCopyJoinsOnlyIdenticalLayouts) {
  for (const Step& step : GetParam()->steps) {
    if (step.kind != StepKind::kBulkCopy) continue;
    EXPECT_TRUE(layouts::SameColumns(step.source->layout, step.destination->layout)) << step.destination->file;
  }
}

// The lambda turns the program into the last part of the test name, so programs must be unique and
// use only characters GoogleTest allows there, as "upgrade5x" does.
INSTANTIATE_TEST_SUITE_P(Plans, EveryPlan, ::testing::ValuesIn(AllPlans().begin(), AllPlans().end()),
                         [](const ::testing::TestParamInfo<const Plan*>& info) {
                           return std::string(info.param->program);
                         });

}  // namespace
}  // namespace plans
