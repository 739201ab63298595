/*
 * Builds the constant 4.xx plan, mostly from the tables and rows of p5x, with p4x supplying those
 * that differ. A change to the shared p5x rows therefore alters both upgrades. The window is k4x
 * as it stands, and Plan4x returns the finished plan.
 */
#include "plans/plan_4x.h"

#include <array>

#include "plans/destinations.h"
#include "plans/window_data.h"

namespace plans {
namespace {

using namespace to;
using p5x::kFromBOLD;
using p5x::kFromBOLH;
using p5x::kFromCarr;
using p5x::kFromClas;
using p5x::kFromConsignedto;
using p5x::kFromDelto;
using p5x::kFromDesc;
using p5x::kFromDft;
using p5x::kFromLbls;
using p5x::kFromPlac;
using p5x::kFromPrgd;
using p5x::kFromPrgh;
using p5x::kFromSys;
using p5x::kFromThir;
using p5x::kFromUM;

constexpr auto kRecordCopy = StepKind::kRecordCopy;
// Steps of this kind carry no rows, hence their empty braces.
constexpr auto kBulkCopy = StepKind::kBulkCopy;

// The delivery address, unit, defaults and label steps use rows that map each column to the same
// number, 1 to 7 for the addresses. The control rows stop copying at 53, the last 4.xx column, and
// give 54 to 56 "N". Current and purged headers share kHeaders, just as current and purged detail
// lines share kDetailLines.
constexpr std::array kSteps{
    Step{&kFromBOLH, &kToBOLH, kRecordCopy, p5x::kHeaders, "BOLH File Converted", 10},
    Step{&kFromConsignedto, &kToConsignedTo, kRecordCopy, p5x::kCons, "Consigned To File Converted", 20},
    Step{&kFromDelto, &kToDelTo, kRecordCopy, p4x::kDelt, "Deliver To File Converted", 30},
    Step{&kFromUM, &kToUM, kRecordCopy, p4x::kUM, "UM File Converted", 35},
    Step{&kFromDft, &kToDft, kRecordCopy, p4x::kDft, "Defaults File Converted", 40},
    Step{&p4x::kFromCtrl, &kToCtrl, kRecordCopy, p4x::kCtrl, "Control File Converted", 50},
    Step{&kFromLbls, &kToLbls, kRecordCopy, p4x::kLbls, "Labels File Converted", 55},
    Step{&kFromDesc, &kToDesc, kRecordCopy, p5x::kDesc, "Descriptions File Converted", 60},
    Step{&kFromBOLD, &kToBOLD, kRecordCopy, p5x::kDetailLines, "BOL Detail File Converted", 70},
    Step{&kFromCarr, &kToCarr, kRecordCopy, p5x::kCarr, "Carrier File Converted", 75},
    Step{&kFromClas, &kToClas, kBulkCopy, {}, "Class File Converted", 80},
    Step{&kFromPlac, &kToPlac, kBulkCopy, {}, "Placards File Converted", 85},
    Step{&kFromPrgd, &kToPrgd, kRecordCopy, p5x::kDetailLines, "Purge Detail File Converted", 90},
    Step{&kFromPrgh, &kToPrgh, kRecordCopy, p5x::kHeaders, "Purge Header File Converted", 95},
    Step{&kFromSys, &kToSys, kRecordCopy, p5x::kSys, "System File Converted", 96},
    Step{&kFromThir, &kToThir, kBulkCopy, {}, "Third Party Billing File Converted", 99},
};


constexpr Plan kPlan{
    .program = "upgrade4x",
    .release = "4.xx",
    .applicationTitle = "Quarrow BOL Data Conversion Program v 4.xx - 6.xx",
    .steps = kSteps,
    .completion = Completion::kWithoutMessage,
    .closingMessage = {},
    .window = window_data::k4x,
};

}  // namespace

const Plan& Plan4x() { return kPlan; }

}  // namespace plans
