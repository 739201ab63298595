#pragma once
// The 2.52 upgrade: six record copy steps from the differently named 2.xx tables. The control record is
// mostly filled with fixed settings. The 2.11 upgrade is told as differences from this one and takes its
// components and rows from here.

#include <array>

#include "layouts/v252.h"
#include "plans/destinations.h"
#include "plans/plan.h"
#include "plans/rows.h"

namespace plans {

const Plan& Plan252();

namespace p252 {

namespace v252 = layouts::v252;
inline constexpr Side kFrom = Side::kSource;

inline constexpr TableComponent kFromCarrier{"FromCarrier", kFrom, "carrier.ADT", v252::kCarrier};
inline constexpr TableComponent kFromConsignedto{"FromConsignedto", kFrom, "consignedto.ADT", v252::kConsignedTo};
inline constexpr TableComponent kFromDelto{"FromDelto", kFrom, "delto.ADT", v252::kDelTo};
// The one table opened with the option to rebuild its indexes when their collation differs.
inline constexpr TableComponent kFromCtrl{"fromctrl", kFrom, "ctl.ADT", v252::kCtl, /*reindexOnCollation=*/true};
inline constexpr TableComponent kFromDesc{"FromDesc", kFrom, "desc.ADT", v252::kDesc};
inline constexpr TableComponent kFromThirdp{"FromThirdp", kFrom, "thirdp.ADT", v252::kThirdP};

// Destination names used by this program alone.
inline constexpr TableComponent kToCarrier = to::V6Table("ToCarrier", "carr.ADT");
inline constexpr TableComponent kToThirdP = to::V6Table("ToThirdP", "thir.ADT");

// Carriers.
inline constexpr std::array kCarrier{
    Src(1, 6, 1),
    NotAssigned(7, 11),
};

// Consignees: the addresses widen from 35 to 40 characters.
inline constexpr std::array kConsignedTo{
    Src(1, 4, 1),
    Src(5, 6, 5),
    NotAssigned(7, 12),
};

// Delivery addresses, widening from 35 to 40 characters.
inline constexpr std::array kDelTo{
    Src(1, 5, 1),
    NotAssigned(6, 7),
};

// The control record's settings, columns 19 to 67: fixed values, the same for 2.52 and 2.11. The empty
// text leaves numeric columns without a value.
inline constexpr std::array kCtlSettings{
    Text(19, 19, ""),
    Text(20, 20, ""),
    Text(21, 21, "L"),
    Text(22, 22, ""),
    Text(23, 23, ""),
    Text(24, 24, ""),
    Text(25, 25, ""),
    Text(26, 26, ""),
    Text(27, 31, "N"),
    Text(32, 32, "L"),
    Text(33, 44, "Y"),
    Text(45, 45, "1"),
    Text(46, 50, "Y"),
    Text(51, 51, "N"),
    Text(52, 52, ""),
    Text(53, 53, "LBS"),
    Text(54, 54, "N"),
    Text(55, 55, "N"),
    Text(56, 56, "N"),
    Text(57, 57, "Y"),
    NotAssigned(58, 62),
    Text(63, 67, "N"),
};

// The control record: the company columns come across (NxtBolNo and NoCopies into CNxtBolNo and
// CNoCopies), then the settings.
inline constexpr auto kCtl = Concat(
    std::array{
        Src(1, 9, 1),
        Src(10, 10, 10),
        Src(11, 11, 11),
        Src(12, 12, 12),
        Src(13, 18, 13),
    },
    kCtlSettings);

// Descriptions: only the text comes across; DCode is left behind.
inline constexpr std::array kDesc{
    Src(1, 1, 1),
    NotAssigned(2, 21),
};

// Third parties.
inline constexpr std::array kThirdP{
    Src(1, 5, 1),
};

}  // namespace p252
}  // namespace plans
