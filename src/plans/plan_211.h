#pragma once
// The 2.11 upgrade: the 2.52 upgrade without delivery addresses and third parties, with four consignee
// columns, descriptions before the control table, and the control settings written into the first
// version 6.xx control record in place, with "01" as its shipper number.

#include <array>

#include "layouts/v211.h"
#include "plans/destinations.h"
#include "plans/plan.h"
#include "plans/plan_252.h"
#include "plans/rows.h"

namespace plans {

const Plan& Plan211();

namespace p211 {

inline constexpr TableComponent kFromConsignedto{"FromConsignedto", Side::kSource, "consignedto.ADT",
                                                 layouts::v211::kConsignedTo};
inline constexpr TableComponent kFromCtl{"FromCtl", Side::kSource, "ctl.ADT", layouts::v211::kCtl};

// Destination names used by this program alone.
inline constexpr TableComponent kToCarrier = to::V6Table("toCarrier", "carr.ADT");
inline constexpr TableComponent kToCtl = to::V6Table("toctl", "ctrl.ADT");

// Consignees: 2.11 has no special instructions and no route.
inline constexpr std::array kConsignedTo{
    Src(1, 4, 1),
    NotAssigned(5, 12),
};

// The control record: "01" instead of the 2.11 registration number, the company columns as in 2.52,
// then the 2.52 settings.
inline constexpr auto kCtl = Concat(
    std::array{
        Text(1, 1, "01"),
        Src(2, 9, 2),
        Src(10, 10, 10),
        Src(11, 11, 11),
        Src(12, 12, 12),
        Src(13, 18, 13),
    },
    p252::kCtlSettings);

}  // namespace p211
}  // namespace plans
