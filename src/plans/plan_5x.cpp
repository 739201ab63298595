/*
 * Builds the constant 5.xx plan out of nine record copies, which fill destination columns by the
 * rows in p5x, and eight bulk copies, which take no rows. The window starts as the 4.xx one and
 * receives its own texts, start folder and centred status line. Plan5x returns the result, a
 * constant that lasts for the whole program.
 */
#include "plans/plan_5x.h"

#include <array>

#include "plans/destinations.h"
#include "plans/window_data.h"

namespace plans {
namespace {

using namespace p5x;
using namespace to;

constexpr auto kRecordCopy = StepKind::kRecordCopy;
constexpr auto kBulkCopy = StepKind::kBulkCopy;

// The system step copies only columns 2 to 10: column 1 becomes "6.00", 11 to 20 "N", 21 to 30
// "Y", 31 to 40 false and 41 to 50 true. The control step copies 1 to 55, sets 56, 57 and 63 to
// 67, and leaves 58 to 62 unassigned.
constexpr std::array kSteps{
    Step{&kFromBOLH, &kToBOLH, kRecordCopy, kHeaders, "BOLH File Converted", 10},
    Step{&kFromConsignedto, &kToConsignedTo, kRecordCopy, kCons, "Consigned To File Converted", 20},
    Step{&kFromDelto, &kToDelTo, kBulkCopy, {}, "Deliver To File Converted", 30},
    Step{&kFromUM, &kToUM, kBulkCopy, {}, "UM File Converted", 35},
    Step{&kFromDft, &kToDft, kBulkCopy, {}, "Defaults File Converted", 40},
    Step{&kFromCtrl, &kToCtrl, kRecordCopy, p5x::kCtrl, "Control File Converted", 50},
    Step{&kFromLbls, &kToLbls, kBulkCopy, {}, "Labels File Converted", 55},
    Step{&kFromDesc, &kToDesc, kRecordCopy, p5x::kDesc, "Descriptions File Converted", 60},
    Step{&kFromBOLD, &kToBOLD, kRecordCopy, kDetailLines, "BOL Detail File Converted", 70},
    Step{&kFromCarr, &kToCarr, kRecordCopy, p5x::kCarr, "Carrier File Converted", 75},
    Step{&kFromClas, &kToClas, kBulkCopy, {}, "Class File Converted", 80},
    Step{&kFromPlac, &kToPlac, kBulkCopy, {}, "Placards File Converted", 85},
    Step{&kFromEacc, &kToEacc, kBulkCopy, {}, "Email System File Converted", 87},
    Step{&kFromPrgd, &kToPrgd, kRecordCopy, kDetailLines, "Purge Detail File Converted", 90},
    Step{&kFromPrgh, &kToPrgh, kRecordCopy, kHeaders, "Purge Header File Converted", 95},
    Step{&kFromSys, &kToSys, kRecordCopy, p5x::kSys, "System File Converted", 96},
    Step{&kFromThir, &kToThir, kBulkCopy, {}, "Third Party Billing File Converted", 99},
};

// As the 4.xx window, for 5.xx and with the status line centred.
constexpr auto kWindowItems = window_data::WithTexts(
    window_data::k4xItems,
    {{"Label1", "This program is used to convert the data files from \r\nQuarrow BOL Version 5.xx to Version 6.xx"},
     {"Label2", "Select the folder where Version 5.xx files exist. \r\nThey should be in: \r\n"
                "C:\\Program Files\\Quarrow Bill of Lading 5\\data"}});

// WithTexts matches labels by name and passes over a name it does not find, so a misspelt one in
// kWindowItems would leave the 4.xx text in place without an error.
constexpr WindowSpec kWindow = [] {
  WindowSpec w = window_data::k4x;
  w.caption = "Conversion of Data Files from 5.xx - 6.xx";
  w.items = kWindowItems;
  w.pathFromInitial = "C:\\Program Files\\Quarrow Bill of Lading 5\\data";
  w.statusCentred = true;
  return w;
}();

constexpr Plan kPlan{
    .program = "upgrade5x",
    .release = "5.xx",
    .applicationTitle = "Quarrow BOL Data Conversion Program v 5.xx - 6.xx",
    .steps = kSteps,
    .completion = Completion::kWithoutMessage,
    .closingMessage = {},
    .window = kWindow,
};

}  // namespace

const Plan& Plan5x() { return kPlan; }

}  // namespace plans
