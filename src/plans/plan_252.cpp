/*
 * Builds the constant plan for converting 2.52 data. Each step joins a source table, a destination
 * table and the rows that say how the destination columns are filled; the plan adds the window and
 * the closing message. Everything is fixed at compile time, and callers reach it through Plan252.
 */
#include "plans/plan_252.h"

#include <array>

#include "plans/destinations.h"
#include "plans/window_data.h"

namespace plans {
namespace {

using namespace p252;
using to::kToConsignedTo;
using to::kToCtrl;
using to::kToDelTo;
using to::kToDesc;

constexpr auto kRecordCopy = StepKind::kRecordCopy;

// The rows count in destination columns and must fit the table named beside them. In the control
// step columns 1 to 18 come from the source and 33 to 44 all get "Y"; the settings from column 19
// on are shared with 2.11, so changing them changes both upgrades.
constexpr std::array kSteps{
    Step{&kFromCarrier, &kToCarrier, kRecordCopy, p252::kCarrier, "Carrier File Converted", 20},
    Step{&kFromConsignedto, &kToConsignedTo, kRecordCopy, p252::kConsignedTo, "Consigned To File Converted", 40},
    Step{&kFromDelto, &kToDelTo, kRecordCopy, p252::kDelTo, "Deliver To File Converted", 60},
    Step{&kFromCtrl, &kToCtrl, kRecordCopy, p252::kCtl, "Control File Converted", 70},
    Step{&kFromDesc, &kToDesc, kRecordCopy, p252::kDesc, "Descriptions File Converted", 80},
    Step{&kFromThirdp, &kToThirdP, kRecordCopy, p252::kThirdP, "Third Party File Converted", 95},
};

// Written out in full because WithTexts can replace texts but not drop an item, and this window
// has no Label4.
constexpr std::array kWindowItems{
    WindowItem{WindowItem::kLabel, "Label1",
               "This program is used to convert the data files from \r\nQuarrow BOL Version 2.52 to Version 6.xx"},
    WindowItem{WindowItem::kLabel, "Label2", "Select the folder where Version 2.52 files exist."},
    WindowItem{WindowItem::kPathFrom, "pathFrom"},
    WindowItem{WindowItem::kLabel, "Label3", window_data::kSelectV6},
    WindowItem{WindowItem::kPathTo, "pathTo"},
    WindowItem{WindowItem::kProgressBar, "ProgressBar1"},
    WindowItem{WindowItem::kStatusLine, "TxtFileConverted"},
    WindowItem{WindowItem::kButtons},
};

constexpr Plan kPlan{
    .program = "upgrade252",
    .release = "2.52",
    .applicationTitle = "Quarrow BOL Data Conversion Program v2.52 - 6.xx",
    .steps = kSteps,
    .completion = Completion::kWithMessage,
    .closingMessage = "All Files have been Converted!",
    .window =
        {
            .caption = "Conversion of Data Files from 2.52 - 6.xx",
            .items = kWindowItems,
            .hidden = {},
            .pathFromInitial = "C:\\Program Files\\Quarrow Bill of Lading",
            .pathToStartWithLast = false,
            .statusPointSize = 8,
            .statusCentred = false,
            .statusVisible = true,
            .convertButtonName = "Office97Button1",
            .exitButtonName = "Office97Button2",
        },
};

}  // namespace

const Plan& Plan252() { return kPlan; }

}  // namespace plans
