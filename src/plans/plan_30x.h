#pragma once
// The 3.0x upgrade: the 3.1x upgrade without the defaults step, with "Y" in the control record's
// CFlag06..CFlag10, with the shorter 3.0x descriptions, and with its own closing message.

#include <array>

#include "layouts/v30.h"
#include "plans/plan.h"
#include "plans/plan_31x.h"
#include "plans/rows.h"

namespace plans {

const Plan& Plan30x();

namespace p30x {

// The only 3.0x source table whose layout differs from 3.1x.
inline constexpr TableComponent kFromDesc{"FromDesc", Side::kSource, "desc.ADT", layouts::v30::kDesc};

// The control record: as 3.1x but for its last row, CFlag06..CFlag10.
inline constexpr auto kCtrl = WithRow(p31x::kCtrl, p31x::kCtrl.size() - 1, Text(63, 67, "Y"));

// Descriptions: 3.0x has no DDesc2 and no DProdId, so its columns from DUM on are two places earlier.
inline constexpr std::array kDesc{
    Src(1, 1, 1),
    Text(2, 3, ""),
    Src(4, 9, 2),
    Text(10, 10, ""),
    NotAssigned(11, 21),
};

}  // namespace p30x
}  // namespace plans
