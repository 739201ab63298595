// What every system's window takes from the plans' window data before drawing: the controls in Tab
// order with their component names, where each folder picker opens, and label texts as lines. The Qt
// window tests check the same names and order on real widgets; the Win32 window is built from these.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "plans/plans.h"
#include "shell/window_form.h"

namespace shell {
namespace {

struct Want {
  std::string_view program;
  std::vector<std::string> tabOrder;
  bool pathToPickerOnField;
};

const std::vector<Want>& Wants() {
  static const std::vector<Want> wants{
      {"upgrade4x", {"btnConvert", "btnExit", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, true},
      {"upgrade5x", {"btnConvert", "btnExit", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, true},
      {"upgrade31x",
       {"Office97Button1", "Office97Button2", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, true},
      {"upgrade30x",
       {"Office97Button1", "Office97Button2", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, true},
      {"upgrade252",
       {"Office97Button1", "Office97Button2", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, false},
      {"upgrade211",
       {"Office97Button1", "Office97Button2", "pathFrom", "pathFromBrowse", "pathTo", "pathToBrowse"}, false},
  };
  return wants;
}

TEST(WindowForm, TabOrderNamesAndPickersPerProgram) {
  ASSERT_EQ(plans::AllPlans().size(), Wants().size());
  for (const Want& want : Wants()) {
    SCOPED_TRACE(std::string(want.program));
    const plans::Plan* plan = nullptr;
    for (const plans::Plan* p : plans::AllPlans()) {
      if (p->program == want.program) plan = p;
    }
    ASSERT_NE(plan, nullptr);
    std::vector<std::string> names;
    for (Control control : kTabOrder) names.push_back(ControlName(plan->window, control));
    EXPECT_EQ(names, want.tabOrder);
    EXPECT_EQ(kTabOrder.front(), kInitialFocus);

    // pathFrom's picker opens on its folder everywhere; pathTo's where the program says so. An empty
    // field leaves the choice to the picker.
    EXPECT_EQ(PickerStartFolder(PickerStartsWithLast(plan->window, Control::kPathFrom), "C:\\Old"), "C:\\Old");
    EXPECT_EQ(PickerStartFolder(PickerStartsWithLast(plan->window, Control::kPathTo), "C:\\Ziel \xC3\x84"),
              want.pathToPickerOnField ? "C:\\Ziel \xC3\x84" : "");
    EXPECT_EQ(PickerStartFolder(PickerStartsWithLast(plan->window, Control::kPathTo), ""), "");
  }
}

TEST(WindowForm, LabelTextsBreakIntoLinesAtCrLf) {
  struct Row {
    std::string_view stored;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows{
      {"Select the folder where Version 6.xx files exist.", {"Select the folder where Version 6.xx files exist."}},
      {"from \r\nQuarrow BOL", {"from ", "Quarrow BOL"}},
      {"a \r\nb \r\nC:\\x", {"a ", "b ", "C:\\x"}},
      {"line\r\n", {"line", ""}},
      {"lone\rreturn\nfeed", {"lone\rreturn\nfeed"}},
      {"", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.stored));
    EXPECT_EQ(LabelLines(row.stored), row.lines);
  }
  // Every label of every program shows its text whole, line by line.
  for (const plans::Plan* plan : plans::AllPlans()) {
    for (const plans::WindowItem& item : plan->window.items) {
      if (item.kind != plans::WindowItem::kLabel) continue;
      std::string joined;
      for (const std::string& line : LabelLines(item.text)) joined += (joined.empty() ? "" : "\r\n") + line;
      EXPECT_EQ(joined, item.text);
    }
  }
}

}  // namespace
}  // namespace shell
