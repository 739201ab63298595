// Each program's window: titles, caption, the items from top to bottom with their exact texts, and the
// settings of the folder fields, the status line and the buttons.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plan_view.h"
#include "plans/plans.h"

namespace plans {
namespace {

// The items top to bottom as one line, e.g. "Label1 Label4! Label2 pathFrom ... buttons" ('!' marks a warning).
std::string ItemDump(std::span<const WindowItem> items) {
  // An empty list gives an empty string, which is what the default of WindowWant::hidden expects.
  std::string out;
  for (const WindowItem& item : items) {
    if (!out.empty()) out += ' ';
    // The button row is dumped as a fixed word, so its own name is not compared here; the two
    // button names are checked separately in the test.
    out += item.kind == WindowItem::kButtons ? std::string("buttons") : std::string(item.name);
    // The mark follows the name with no space, so a label that gains or loses its warning flag
    // changes the dump even when the order stays the same.
    if (item.warning) out += '!';
  }
  return out;
}

// One expected window. The rows below fill it by position, so moving or inserting a field shifts
// the values after it; neighbours of the same type, such as the two button names, would swap
// without a compile error.
struct WindowWant {
  std::string_view program;
  std::string_view title;
  std::string_view caption;
  std::string_view items;
  // Keyed by item name, so it says nothing about order; the items string covers that.
  std::map<std::string_view, std::string_view> labels;
  std::string_view pathFrom;
  bool pathToStartWithLast;
  int statusPointSize;
  bool statusCentred;
  bool statusVisible;
  std::string_view convertButton;
  std::string_view exitButton;
  // Comes last and has a default, so a row names it only when its window has hidden items. Here
  // only upgrade211 does.
  std::string_view hidden = "";
};

// Shared by the rows whose warning names v.6.xx. The upgrade31x row spells out its own text
// because it names v.5.xx, and upgrade252 has no warning item. The \r\n breaks are part of the
// comparison.
constexpr std::string_view kWarning6 =
    "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.6.xx";
constexpr std::string_view kSelect6 = "Select the folder where Version 6.xx files exist.";

// Looks up each plan by program and compares its window with the expected row. The non-fatal
// checks let one run report every mismatch, with the program named by the trace.
TEST(Window, TextsAndSettingsPerProgram) {
  // The rows differ in small ways that must be kept: TxtFileConverted comes before Label3 in
  // upgrade31x and upgrade30x but after ProgressBar1 in upgrade4x, upgrade5x and upgrade252, and
  // some titles end in 6.x where others end in 6.xx. Copying a neighbouring row for a new program
  // therefore needs each value checked.
  const std::vector<WindowWant> wants{
      {"upgrade4x",
       "Quarrow BOL Data Conversion Program v 4.xx - 6.xx",
       "Conversion of Data Files from 4.xx - 6.xx",
       "Label1 Label4! Label2 pathFrom Label3 pathTo ProgressBar1 TxtFileConverted buttons",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 4.xx to Version 6.xx"},
        {"Label4", kWarning6},
        {"Label2", "Select the folder where Version 4.xx files exist. \r\nThey should be in: \r\n"
                   "C:\\Program Files\\Quarrow Bill of Lading 4"},
        {"Label3", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading 4", true, 10, false, true, "btnConvert", "btnExit"},
      {"upgrade5x",
       "Quarrow BOL Data Conversion Program v 5.xx - 6.xx",
       "Conversion of Data Files from 5.xx - 6.xx",
       "Label1 Label4! Label2 pathFrom Label3 pathTo ProgressBar1 TxtFileConverted buttons",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 5.xx to Version 6.xx"},
        {"Label4", kWarning6},
        {"Label2", "Select the folder where Version 5.xx files exist. \r\nThey should be in: \r\n"
                   "C:\\Program Files\\Quarrow Bill of Lading 5\\data"},
        {"Label3", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading 5\\data", true, 10, true, true, "btnConvert", "btnExit"},
      {"upgrade31x",
       "Quarrow BOL Data Conversion Program v 3.1x - 6.xx",
       "Conversion of Data Files from 3.1x - 6.xx",
       "Label1 Label4! Label2 pathFrom TxtFileConverted Label3 pathTo ProgressBar1 buttons",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 3.1x to Version 6.xx"},
        {"Label4", "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.5.xx"},
        {"Label2", "Select the folder where Version 3.1x files exist. \r\nThey should be in: \r\n"
                   "C:\\Program Files\\Quarrow Bill of Lading 3"},
        {"Label3", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading 3", true, 8, false, true, "Office97Button1", "Office97Button2"},
      {"upgrade30x",
       "Quarrow BOL Data Conversion Program v 3.0x - 6.x",
       "Conversion of Data Files from 3.0x - 6.xx",
       "Label1 Label4! Label2 pathFrom TxtFileConverted Label3 pathTo ProgressBar1 buttons",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 3.0x to Version 6.xx"},
        {"Label4", kWarning6},
        {"Label2", "Select the folder where Version 3.0x files exist. \r\nThey should be in: \r\n"
                   "C:\\Program Files\\Quarrow Bill of Lading 3"},
        {"Label3", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading 3", true, 8, false, true, "Office97Button1", "Office97Button2"},
      {"upgrade252",
       "Quarrow BOL Data Conversion Program v2.52 - 6.xx",
       "Conversion of Data Files from 2.52 - 6.xx",
       "Label1 Label2 pathFrom Label3 pathTo ProgressBar1 TxtFileConverted buttons",
       {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 2.52 to Version 6.xx"},
        {"Label2", "Select the folder where Version 2.52 files exist."},
        {"Label3", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading", false, 8, false, true, "Office97Button1", "Office97Button2"},
      {"upgrade211",
       "Quarrow BOL Data Conversion Program v2.11 - 6.x",
       "Conversion of Data Files from 2.11 - 6.xx",
       "Label4 Label5! Label6 pathFrom Label7 pathTo ProgressBar1 buttons",
       {{"Label4", "This program is used to convert the data files from \r\nQuarrow BOL Version 2.11 to Version 6.xx"},
        {"Label5", kWarning6},
        {"Label6", "Select the folder where Version 2.11 files exist. \r\nThey should be in: \r\n"
                   "C:\\Program Files\\Quarrow Bill of Lading"},
        {"Label7", kSelect6}},
       "C:\\Program Files\\Quarrow Bill of Lading", false, 8, false, false, "Office97Button1", "Office97Button2",
       "Label1 Label2 Label3"},
  };
  // The loop walks the expected rows, not the plans, so a plan without a row would go unnoticed
  // but for this count. With distinct programs on both sides, equal counts and successful lookups
  // mean that each plan is covered.
  ASSERT_EQ(wants.size(), AllPlans().size());
  for (const WindowWant& want : wants) {
    SCOPED_TRACE(want.program);
    // An unknown program records a failure and yields the first plan, so the mismatches that
    // follow in that round are only a consequence of the failed lookup.
    const Plan& plan = testing::PlanNamed(want.program);
    const WindowSpec& w = plan.window;
    EXPECT_EQ(plan.applicationTitle, want.title);
    EXPECT_EQ(w.caption, want.caption);
    // One string comparison checks names, order and warning marks together, and a failure prints
    // both sequences in full.
    EXPECT_EQ(ItemDump(w.items), want.items);
    EXPECT_EQ(ItemDump(w.hidden), want.hidden);
    std::map<std::string_view, std::string_view> labels;
    // Only labels among the shown items are collected, so texts of other kinds and of hidden items
    // are not compared. If two labels shared a name the later text would win, but the dump above
    // would already show the name twice.
    for (const WindowItem& item : w.items) {
      if (item.kind == WindowItem::kLabel) labels[item.name] = item.text;
    }
    // Map equality needs the same names and the same texts, so an extra label fails just as a
    // missing one does.
    EXPECT_EQ(labels, want.labels);
    // Compared as exact text, so the case and the backslashes of the path count, as does a
    // trailing "\data" like the one in upgrade5x.
    EXPECT_EQ(w.pathFromInitial, want.pathFrom);
    EXPECT_EQ(w.pathToStartWithLast, want.pathToStartWithLast);
    EXPECT_EQ(w.statusPointSize, want.statusPointSize);
    EXPECT_EQ(w.statusCentred, want.statusCentred);
    // False only for upgrade211, whose item list also has no TxtFileConverted. Its point size and
    // centring are still compared.
    EXPECT_EQ(w.statusVisible, want.statusVisible);
    // These are the names of the buttons, not their captions: the older programs keep
    // Office97Button1 and Office97Button2, while upgrade4x and upgrade5x use btnConvert and
    // btnExit.
    EXPECT_EQ(w.convertButtonName, want.convertButton);
    EXPECT_EQ(w.exitButtonName, want.exitButton);
  }
}

}  // namespace
}  // namespace plans
