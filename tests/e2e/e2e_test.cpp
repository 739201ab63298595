// Each of the six programs end to end: a generated old installation and a 6.xx folder that already holds
// records, one run through the conversion with a recording view, then every table compared with what the
// program is known to do (facts.cpp), column by column and record by record. Cross-release cases give a
// program the folder of a neighbouring release.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "facts.h"
#include "folder_check.h"
#include "recording_view.h"
#include "layouts/v211.h"
#include "layouts/v6.h"
#include "plans/plans.h"
#include "shell/run/conversion.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() / ("upgrade-e2e-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Scenario {
  std::string name;
  const plans::Plan& (*plan)();
  PlanFacts (*facts)();
  tools::Release release;            // of the source folder
  // The step (from 1) whose tables stop the run before anything changes; 0 when it completes.
  int failingStep = 0;
  std::string failure = {};          // the standard error report's text, or its beginning (prefixOnly)
  bool prefixOnly = false;
  void (*prepareSource)(const fs::path&) = nullptr;
  void (*prepareDestination)(const fs::path&) = nullptr;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

constexpr std::uint64_t kBills = 20;
constexpr std::uint64_t kSeed = 7;
constexpr int kOldRecords = 3;  // in every 6.xx table before the run

// What the user sees: the bar at 1, each finished step, then the completion; or the failure found before
// the first step changed anything.
std::vector<std::string> ExpectedLines(const Scenario& s, const PlanFacts& facts) {
  std::vector<std::string> lines{"show progress bar", "progress: 1"};
  const std::size_t finished = s.failingStep == 0 ? facts.steps.size() : 0;
  for (std::size_t i = 0; i < finished; ++i) {
    lines.push_back("status: " + facts.steps[i].status);
    lines.push_back("progress: " + std::to_string(facts.steps[i].progress));
  }
  if (s.failingStep != 0) {
    lines.push_back("box error '" + facts.title + "': " + s.failure);
    return lines;
  }
  lines.emplace_back("status: All Files Converted");
  lines.emplace_back("progress: 100");
  if (facts.closingMessage.empty()) {
    lines.emplace_back("hide convert");
    lines.emplace_back("focus: exit");
  } else {
    lines.push_back("box information 'Information': " + facts.closingMessage);
  }
  return lines;
}

std::string RTrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A value arriving in a destination column of the given type by the text rules: texts are cut to the
// column's width, the empty text leaves no value, whole numbers become floating in a floating column.
Value Arriving(const Value& v, const store::ColumnInfo& dest, std::string* problem) {
  using store::AdtType;
  if (v.kind == Value::kNull) return {};
  switch (dest.type) {
    case AdtType::kCharacter:
      if (v.kind == Value::kText) {
        std::string text = RTrim(v.text.substr(0, dest.length));
        return text.empty() ? Value{} : Value::Text(std::move(text));
      }
      break;
    case AdtType::kInteger:
    case AdtType::kShortInt:
      if (v.kind == Value::kWhole) return v;
      break;
    case AdtType::kDouble:
    case AdtType::kCurDouble:
      if (v.kind == Value::kWhole) return Value::Real(static_cast<double>(v.whole));
      if (v.kind == Value::kReal) {
        // A floating value travels as text with 15 significant digits.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", v.real);
        return Value::Real(std::strtod(text, nullptr));
      }
      break;
    case AdtType::kDate:
      if (v.kind == Value::kDate) return v;
      break;
    case AdtType::kLogical:
      if (v.kind == Value::kLogical) return v;
      break;
    case AdtType::kBinary:
      if (v.kind == Value::kBlob) return v;
      break;
    default: break;
  }
  *problem = "no rule for " + Show(v) + " into " + dest.name;
  return v;
}

struct Resolved {
  Rule::Kind kind;
  int source = -1;  // column index in the source table, for kFrom
  const Rule* rule = nullptr;
};

// The rule of each destination column: the written one, or the same-named source column, or nothing.
std::vector<Resolved> Resolve(const StepFacts& step, const TableRows& source, const TableRows& dest) {
  std::vector<Resolved> out;
  for (const store::ColumnInfo& c : dest.columns) {
    const auto rule = std::find_if(step.rules.begin(), step.rules.end(),
                                   [&](const Rule& r) { return SameName(r.dest, c.name); });
    if (rule == step.rules.end()) {
      const int same = source.Find(c.name);
      out.push_back({same >= 0 ? Rule::kFrom : Rule::kUnassigned, same});
    } else {
      out.push_back({rule->kind, rule->kind == Rule::kFrom ? source.Find(rule->arg) : -1, &*rule});
    }
  }
  return out;
}

// Compares a converted table with what its step is known to make of the source (and, for the
// single-record update, of the destination as it was).
void CheckConverted(const StepFacts& step, const TableRows& source, const TableRows& before, const TableRows& after) {
  SCOPED_TRACE(step.source + " -> " + step.destination);
  const std::vector<Resolved> rules = Resolve(step, source, after);
  const std::size_t expectedRows =
      step.singleRecord ? std::max<std::size_t>(before.rows.size(), 1) : source.rows.size();
  ASSERT_EQ(after.rows.size(), expectedRows);
  if (!step.singleRecord) {
    ASSERT_GT(source.rows.size(), 0u) << "the sample should give every table records";
  }

  std::ostringstream mismatches;
  int count = 0;
  const std::size_t converted = step.singleRecord ? 1 : after.rows.size();
  for (std::size_t r = 0; r < converted; ++r) {
    for (std::size_t c = 0; c < after.columns.size(); ++c) {
      const Resolved& rule = rules[c];
      std::string problem;
      Value expected;
      switch (rule.kind) {
        case Rule::kFrom:
          if (rule.source < 0) {
            problem = "source column " + rule.rule->arg + " missing";
          } else if (r < source.rows.size()) {  // an empty source reads as empty texts
            expected = Arriving(source.rows[r][static_cast<std::size_t>(rule.source)], after.columns[c], &problem);
          }
          break;
        case Rule::kText: expected = Arriving(Value::Text(rule.rule->arg), after.columns[c], &problem); break;
        case Rule::kLogical: expected = Value::Logical(rule.rule->logical); break;
        case Rule::kEmpty: break;
        case Rule::kUnassigned:
          if (step.singleRecord && !before.rows.empty()) expected = before.rows[0][c];
          break;
        case Rule::kLineNumber: expected = Value::Whole(static_cast<std::int64_t>(r + 1)); break;
      }
      const Value& actual = after.rows[r][c];
      if (!problem.empty() || !(actual == expected)) {
        if (++count <= 12) {
          mismatches << "  record " << r + 1 << " " << after.columns[c].name << ": "
                     << (problem.empty() ? "expected " + Show(expected) + ", holds " + Show(actual) : problem) << "\n";
        }
      }
    }
  }
  // Records after the first are the single-record update's to leave alone.
  for (std::size_t r = converted; r < after.rows.size(); ++r) {
    if (after.rows[r] != before.rows[r] && ++count <= 12) mismatches << "  record " << r + 1 << " changed\n";
  }
  EXPECT_EQ(count, 0) << mismatches.str();
}

bool NamesTable(const std::string& file, const std::string& table) {
  return SameName(fs::path(file).stem().string(), fs::path(table).stem().string());
}

class EndToEnd : public ::testing::TestWithParam<Scenario> {};

TEST_P(EndToEnd, ConvertsAsKnown) {
  const Scenario& s = GetParam();
  const PlanFacts facts = s.facts();
  TempFolder temp(s.name);
  const fs::path from = temp.path() / "old";
  const fs::path to = temp.path() / "new";
  tools::GenerateSample(from, {s.release, kBills, kSeed});
  if (s.prepareSource) s.prepareSource(from);
  tools::MakeV6Folder(to);
  FillWithOldRecords(to, kOldRecords);
  if (s.prepareDestination) s.prepareDestination(to);

  const auto sourceBytes = ReadFolder(from);
  const auto destBytes = ReadFolder(to);
  const std::size_t finished = s.failingStep == 0 ? facts.steps.size() : 0;
  std::vector<TableRows> sources, before;
  for (std::size_t i = 0; i < finished; ++i) {
    sources.push_back(ReadTable(from, facts.steps[i].source, Reading::kLenient));
    before.push_back(ReadTable(to, facts.steps[i].destination, Reading::kStrict));
  }

  testkit::RecordingView view(from.string(), to.string());
  shell::RunOutcome outcome;
  {
    // The run keeps its tables open until the program ends; here that is the end of this scope.
    shell::Conversion conversion(s.plan(), view, store::FileSystem::System());
    outcome = conversion.Convert();
  }

  EXPECT_EQ(outcome, s.failingStep == 0 ? shell::RunOutcome::kCompleted : shell::RunOutcome::kOpeningFailed);
  std::vector<std::string> expectedLines = ExpectedLines(s, facts);
  if (s.prefixOnly && !view.lines.empty() && view.lines.back().starts_with(expectedLines.back())) {
    expectedLines.back() = view.lines.back();
  }
  EXPECT_EQ(view.lines, expectedLines);

  for (std::size_t i = 0; i < finished; ++i) {
    const StepFacts& step = facts.steps[i];
    CheckConverted(step, sources[i], before[i],
                   ReadTable(to, step.destination, step.bulk ? Reading::kLenient : Reading::kStrict));
  }
  // Every other file of the 6.xx folder is as it was; after a failure, every file. The one entry a
  // completed run adds is its copy of the 6.xx files.
  testkit::FolderSnapshot destNow = ReadFolder(to);
  if (finished != 0) {
    const std::vector<std::string> copies = destNow.CopyFolders();
    ASSERT_EQ(copies.size(), 1u) << testing::PrintToString(destNow);
    destNow = destNow.Without(copies[0]);
  }
  for (const auto& [file, entry] : destBytes.entries) {
    const bool converted = std::any_of(facts.steps.begin(), facts.steps.begin() + static_cast<std::ptrdiff_t>(finished),
                                       [&](const StepFacts& step) { return NamesTable(file, step.destination); });
    if (!converted) {
      EXPECT_TRUE(destNow.Has(file) && destNow.entries.at(file) == entry) << file << " changed";
    }
  }
  for (const auto& [name, entry] : destNow.entries) EXPECT_TRUE(destBytes.Has(name)) << name << " is new";
  EXPECT_TRUE(ReadFolder(from) == sourceBytes) << "the source folder changed";
}

void EmptySourceControl(const fs::path& source) { MakeEmpty(source, "ctl.ADT", layouts::v211::kCtl); }
void EmptyDestinationControl(const fs::path& dest) { MakeEmpty(dest, "ctrl.ADT", layouts::v6::kCtrl); }

const Scenario kScenarios[] = {
    {"upgrade4x", plans::Plan4x, Facts4x, tools::Release::k4x},
    {"upgrade5x", plans::Plan5x, Facts5x, tools::Release::k5x},
    {"upgrade31x", plans::Plan31x, Facts31x, tools::Release::k31x},
    {"upgrade30x", plans::Plan30x, Facts30x, tools::Release::k30x},
    {"upgrade252", plans::Plan252, Facts252, tools::Release::k252},
    // The 6.xx control table holds three records: only the first is rewritten.
    {"upgrade211", plans::Plan211, Facts211, tools::Release::k211},
    {"upgrade211_empty_control_tables", plans::Plan211, Facts211, tools::Release::k211, 0, {}, false,
     EmptySourceControl, EmptyDestinationControl},
    // A 5.xx folder holds every 4.xx column: the window converts it completely, its e-mail accounts stay
    // behind (the command line refuses it unless told to go on).
    {"upgrade4x_given_5x", plans::Plan4x, Facts4x, tools::Release::k5x},
    {"upgrade5x_given_4x", plans::Plan5x, Facts5x, tools::Release::k4x, 6,
     "fromctrl: Field 'CShowSec7Sig' not found."},
    // A 3.0x folder has no defaults table: the run stops before any change with the store's reason.
    {"upgrade31x_given_30x", plans::Plan31x, Facts31x, tools::Release::k30x, 5, "fromdft: ", true},
    {"upgrade252_given_211", plans::Plan252, Facts252, tools::Release::k211, 2,
     "FromConsignedto: Field 'BSpecInst' not found."},
    // A 3.1x descriptions table holds every 3.0x column by name, but its second column is not one of them:
    // the run would fail at that step's first record, so it stops before any change.
    {"upgrade30x_given_31x", plans::Plan30x, Facts30x, tools::Release::k31x, 6,
     "FromDesc: Column 2 is not part of the table's layout."},
    {"upgrade211_given_252", plans::Plan211, Facts211, tools::Release::k252, 4, "FromCtl: Field 'Regno' not found."},
};

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
