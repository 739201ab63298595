#pragma once
// The 4.xx upgrade: the 5.xx upgrade without the e-mail account step, with record copy steps where the
// 5.xx upgrade copies whole tables, and with a 53-column control table.

#include <array>

#include "layouts/v4.h"
#include "plans/plan.h"
#include "plans/plan_5x.h"

namespace plans {

const Plan& Plan4x();

namespace p4x {

// The only 4.xx source table whose layout differs from 5.xx.
inline constexpr TableComponent kFromCtrl{"fromctrl", Side::kSource, "ctrl.ADT", layouts::v4::kCtrl};

// Delivery addresses, units of measure, defaults and labels: every column into its namesake.
inline constexpr std::array kDelt{Src(1, 7, 1)};
inline constexpr std::array kUM{Src(1, 1, 1)};
inline constexpr std::array kDft{Src(1, 12, 1)};
inline constexpr std::array kLbls{Src(1, 26, 1)};

// The control record: 53 source columns, "N" where 5.xx copies CShowSec7Sig and cShowEmerResp; from
// column 57 on the same as in 5.xx.
inline constexpr std::array kCtrl{
    Src(1, 53, 1),
    Text(54, 56, "N"),
    Text(57, 57, "Y"),
    NotAssigned(58, 62),
    Text(63, 67, "N"),
};

}  // namespace p4x
}  // namespace plans
