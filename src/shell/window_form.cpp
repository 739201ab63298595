/*
 * Answers the toolkit-independent questions of the window form: component names, where a folder
 * picker opens, and how a label text splits into lines.
 */
#include "shell/window_form.h"


namespace shell {

std::string ControlName(const plans::WindowSpec& window, Control control) {
  switch (control) {
    case Control::kConvert: return std::string(window.convertButtonName);
    case Control::kExit: return std::string(window.exitButtonName);
    case Control::kPathFrom: return "pathFrom";
    case Control::kPathFromBrowse: return "pathFromBrowse";
    case Control::kPathTo: return "pathTo";
    case Control::kPathToBrowse: return "pathToBrowse";
  }
  return {};
}

bool PickerStartsWithLast(const plans::WindowSpec& window, Control field) {
  // The source folder's picker ignores the plan's flag; only the destination's follows it.
  return field == Control::kPathFrom || field == Control::kPathFromBrowse || window.pathToStartWithLast;
}

std::string PickerStartFolder(bool startWithLast, std::string_view fieldText) {
  return startWithLast ? std::string(fieldText) : std::string();
}

std::vector<std::string> LabelLines(std::string_view stored) {
  constexpr std::string_view kBreak = "\r\n";
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t at = stored.find(kBreak);
    lines.emplace_back(stored.substr(0, at));
    // The last piece is added before this test, so "a \r\nb" gives "a " and "b", and an empty text
    // gives one empty line.
    if (at == std::string_view::npos) return lines;
    stored.remove_prefix(at + kBreak.size());
  }
}

}  // namespace shell
