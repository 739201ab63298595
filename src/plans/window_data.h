#pragma once
// Window data several plans share: texts more than one window shows, and the 4.xx program's window, the one
// the 5.xx, 3.1x and 3.0x windows are told against: they are built here from it, with their own texts and
// their own status line, rather than written out again.
// Line breaks in label texts are stored as "\r\n"; a blank in front of one belongs to the text.

#include <array>
#include <cstddef>
#include <string_view>

#include "plans/plan.h"

namespace plans::window_data {

inline constexpr std::string_view kWarningV6 =
    "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.6.xx";
inline constexpr std::string_view kSelectV6 = "Select the folder where Version 6.xx files exist.";

inline constexpr std::array k4xItems{
    WindowItem{WindowItem::kLabel, "Label1",
               "This program is used to convert the data files from \r\nQuarrow BOL Version 4.xx to Version 6.xx"},
    WindowItem{WindowItem::kLabel, "Label4", kWarningV6, true},
    WindowItem{WindowItem::kLabel, "Label2",
               "Select the folder where Version 4.xx files exist. \r\nThey should be in: \r\n"
               "C:\\Program Files\\Quarrow Bill of Lading 4"},
    WindowItem{WindowItem::kPathFrom, "pathFrom"},
    WindowItem{WindowItem::kLabel, "Label3", kSelectV6},
    WindowItem{WindowItem::kPathTo, "pathTo"},
    WindowItem{WindowItem::kProgressBar, "ProgressBar1"},
    WindowItem{WindowItem::kStatusLine, "TxtFileConverted"},
    WindowItem{WindowItem::kButtons},
};

inline constexpr WindowSpec k4x{
    .caption = "Conversion of Data Files from 4.xx - 6.xx",
    .items = k4xItems,
    .hidden = {},
    .pathFromInitial = "C:\\Program Files\\Quarrow Bill of Lading 4",
    .pathToStartWithLast = true,
    .statusPointSize = 10,
    .statusCentred = false,
    .statusVisible = true,
    .convertButtonName = "btnConvert",
    .exitButtonName = "btnExit",
};

struct LabelText {
  std::string_view label;
  std::string_view text;
};

// The items with the texts of some labels replaced.
template <std::size_t N, std::size_t M>
constexpr std::array<WindowItem, N> WithTexts(std::array<WindowItem, N> items, const LabelText (&texts)[M]) {
  for (const LabelText& change : texts) {
    for (WindowItem& item : items) {
      if (item.kind == WindowItem::kLabel && item.name == change.label) item.text = change.text;
    }
  }
  return items;
}

// The items with the status line moved to stand right after the item of kind `after`.
template <std::size_t N>
constexpr std::array<WindowItem, N> StatusLineAfter(std::array<WindowItem, N> items, WindowItem::Kind after) {
  std::array<WindowItem, N> out{};
  std::size_t n = 0;
  WindowItem status{};
  for (const WindowItem& item : items) {
    if (item.kind == WindowItem::kStatusLine) status = item;
  }
  for (const WindowItem& item : items) {
    if (item.kind == WindowItem::kStatusLine) continue;
    out[n++] = item;
    if (item.kind == after) out[n++] = status;
  }
  return out;
}

}  // namespace plans::window_data
