/*
 * Assembles the constant 3.1x plan from the tables and rows of p31x and a window derived from the
 * 4.xx one. The items are adapted first, the window specification then takes them, and the plan
 * takes the specification and the steps. Plan31x hands out that one object.
 */
#include "plans/plan_31x.h"

#include <array>

#include "plans/destinations.h"
#include "plans/window_data.h"

namespace plans {
namespace {

using namespace p31x;
using namespace to;

constexpr auto kRecordCopy = StepKind::kRecordCopy;

// Source numbers fall behind where 6.xx has columns that 3.1x lacks: in the headers, destination
// 15 takes source 13, 21 takes 17 and 59 takes 50.
constexpr std::array kSteps{
    Step{&kFromBOLH, &kToBOLH, kRecordCopy, p31x::kBOLH, "BOLH File Converted", 20},
    Step{&kFromConsignedto, &kToConsignedTo, kRecordCopy, p31x::kCons, "Consigned To File Converted", 40},
    Step{&kFromDelto, &kToDelTo, kRecordCopy, p31x::kDelt, "Deliver To File Converted", 60},
    Step{&kFromUM, &kToUM, kRecordCopy, p31x::kUM, "UM File Converted", 65},
    Step{&kFromDft, &kToDft, kRecordCopy, p31x::kDft, "Defaults File Converted", 70},
    Step{&kFromCtrl, &kToCtrl, kRecordCopy, p31x::kCtrl, "Control File Converted", 75},
    Step{&kFromDesc, &kToDesc, kRecordCopy, p31x::kDesc, "Descriptions File Converted", 80},
    Step{&kFromBOLD, &kToBOLD, kRecordCopy, p31x::kBOLD, "BOL Detail File Converted", 95},
};

// As the 4.xx window, for 3.1x, with the status line in the normal font between the two folders.
constexpr auto kWindowItems = window_data::StatusLineAfter(
    window_data::WithTexts(
        window_data::k4xItems,
        {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 3.1x to Version 6.xx"},
         {"Label4", "WARNING: This should only be run once, and\r\nshould be run following the upgrade to v.5.xx"},
         {"Label2", "Select the folder where Version 3.1x files exist. \r\nThey should be in: \r\n"
                    "C:\\Program Files\\Quarrow Bill of Lading 3"}}),
    WindowItem::kPathFrom);

// Starts as a copy of k4x, so fields not set here, such as pathToStartWithLast, follow any change
// made there. In the items the status line has moved from eighth place to fifth, right after
// pathFrom. The start folder is also spelt out in the text of Label2, so change both together.
constexpr WindowSpec kWindow = [] {
  WindowSpec w = window_data::k4x;
  w.caption = "Conversion of Data Files from 3.1x - 6.xx";
  w.items = kWindowItems;
  w.pathFromInitial = "C:\\Program Files\\Quarrow Bill of Lading 3";
  w.statusPointSize = 8;
  w.convertButtonName = "Office97Button1";
  w.exitButtonName = "Office97Button2";
  return w;
}();

constexpr Plan kPlan{
    .program = "upgrade31x",
    .release = "3.1x",
    .applicationTitle = "Quarrow BOL Data Conversion Program v 3.1x - 6.xx",
    .steps = kSteps,
    .completion = Completion::kWithMessage,
    .closingMessage = "All Files have been Converted !!",
    .window = kWindow,
};

}  // namespace

const Plan& Plan31x() { return kPlan; }

}  // namespace plans
