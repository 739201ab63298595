/*
 * Describes the conversion of 2.11 data to 6.xx as constant data for the run engine: four table
 * steps, the window's contents and the closing message. Each step points to a source and a
 * destination component and to the assignment rows that fill the destination. The carrier and
 * description steps take their sources and rows from p252, so a change made there for that plan
 * also changes this one. The plan refers to the arrays by span and Plan211 hands out the finished
 * whole.
 */
#include "plans/plan_211.h"

#include <array>

#include "plans/destinations.h"
#include "plans/window_data.h"

namespace plans {
namespace {

using p211::kFromConsignedto;
using p211::kFromCtl;
using p211::kToCarrier;
using p211::kToCtl;
using p252::kFromCarrier;
using p252::kFromDesc;
using to::kToConsignedTo;
using to::kToDesc;

// Order counts: the first pair, kFromCarrier and kToCarrier, is also the open-check pair, and
// progress must rise within 1..99, here by 20 a step up to 80. The control table is updated as a
// single record, the other three are copied record by record.
constexpr std::array kSteps{
    Step{&kFromCarrier, &kToCarrier, StepKind::kRecordCopy, p252::kCarrier, "Carrier File Converted", 20},
    Step{&kFromConsignedto, &kToConsignedTo, StepKind::kRecordCopy, p211::kConsignedTo,
         "Consigned To File Converted", 40},
    Step{&kFromDesc, &kToDesc, StepKind::kRecordCopy, p252::kDesc, "Descriptions File Converted", 60},
    Step{&kFromCtl, &kToCtl, StepKind::kSingleRecordUpdate, p211::kCtl, "Control File Converted", 80},
};

// The visible texts lie on a second background that covers Label1..Label3 and the status line.
constexpr std::array kWindowItems{
    WindowItem{WindowItem::kLabel, "Label4",
               "This program is used to convert the data files from \r\nQuarrow BOL Version 2.11 to Version 6.xx"},
    WindowItem{WindowItem::kLabel, "Label5", window_data::kWarningV6, true},
    WindowItem{WindowItem::kLabel, "Label6",
               "Select the folder where Version 2.11 files exist. \r\nThey should be in: \r\n"
               "C:\\Program Files\\Quarrow Bill of Lading"},
    WindowItem{WindowItem::kPathFrom, "pathFrom"},
    WindowItem{WindowItem::kLabel, "Label7", window_data::kSelectV6},
    WindowItem{WindowItem::kPathTo, "pathTo"},
    WindowItem{WindowItem::kProgressBar, "ProgressBar1"},
    WindowItem{WindowItem::kButtons},
};

// Only names are given, since these labels are covered and their texts would not be seen.
constexpr std::array kHiddenItems{
    WindowItem{WindowItem::kLabel, "Label1"},
    WindowItem{WindowItem::kLabel, "Label2"},
    WindowItem{WindowItem::kLabel, "Label3"},
};

// The spans point into the arrays above, which must therefore keep static storage. Designated
// initializers have to follow the member order of Plan and WindowSpec. The initial source path
// repeats the folder named in Label6, so change the two together. With statusVisible false, the
// steps' status texts lie out of the user's sight.
constexpr Plan kPlan{
    .program = "upgrade211",
    .release = "2.11",
    .applicationTitle = "Quarrow BOL Data Conversion Program v2.11 - 6.x",
    .steps = kSteps,
    .completion = Completion::kWithMessage,
    .closingMessage = "All Files have been Converted!",
    .window =
        {
            .caption = "Conversion of Data Files from 2.11 - 6.xx",
            .items = kWindowItems,
            .hidden = kHiddenItems,
            .pathFromInitial = "C:\\Program Files\\Quarrow Bill of Lading",
            .pathToStartWithLast = false,
            .statusPointSize = 8,
            .statusCentred = false,
            .statusVisible = false,
            .convertButtonName = "Office97Button1",
            .exitButtonName = "Office97Button2",
        },
};

}  // namespace

// The reference stays valid for the whole program, and it is the way in from other files, as kPlan
// has internal linkage.
const Plan& Plan211() { return kPlan; }

}  // namespace plans
