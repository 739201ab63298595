#pragma once
// The 3.1x upgrade: eight record copy steps that shift the shorter 3.1x columns into the version 6.xx
// layouts, filling the columns 3.1x did not have with the empty text or fixed flags. The 3.0x upgrade is
// told as differences from this one and takes its components and rows from here.

#include <array>

#include "layouts/v31.h"
#include "plans/plan.h"

namespace plans {

const Plan& Plan31x();

namespace p31x {

namespace v31 = layouts::v31;
inline constexpr Side kFrom = Side::kSource;

inline constexpr TableComponent kFromBOLH{"FromBOLH", kFrom, "BOLH.ADT", v31::kBOLH};
inline constexpr TableComponent kFromConsignedto{"FromConsignedto", kFrom, "cons.ADT", v31::kCons};
inline constexpr TableComponent kFromDelto{"FromDelto", kFrom, "delt.ADT", v31::kDelt};
inline constexpr TableComponent kFromUM{"fromUM", kFrom, "um.ADT", v31::kUM};
inline constexpr TableComponent kFromDft{"fromdft", kFrom, "dft.ADT", v31::kDft};
inline constexpr TableComponent kFromCtrl{"fromctrl", kFrom, "ctrl.ADT", v31::kCtrl};
inline constexpr TableComponent kFromDesc{"FromDesc", kFrom, "desc.ADT", v31::kDesc};
inline constexpr TableComponent kFromBOLD{"FromBOLD", kFrom, "BOLD.ADT", v31::kBOLD};

// Bill-of-lading headers: contacts, phones, the placard units, the second and third placard and the
// department are new; the single 40-character placard goes into the first 20-character one.
inline constexpr std::array kBOLH{
    Src(1, 12, 1),
    Text(13, 14, ""),
    Src(15, 18, 13),
    Text(19, 20, ""),
    Src(21, 52, 17),
    Src(53, 53, 49),
    Text(54, 58, ""),
    Src(59, 63, 50),
    Text(64, 64, ""),
    NotAssigned(65, 91),
};

// Consignees.
inline constexpr std::array kCons{
    Src(1, 8, 1),
    Text(9, 11, ""),
    NotAssigned(12, 12),
};

// Delivery addresses.
inline constexpr std::array kDelt{
    Src(1, 5, 1),
    Text(6, 7, ""),
};

// Units of measure.
inline constexpr std::array kUM{
    Src(1, 1, 1),
};

// Defaults.
inline constexpr std::array kDft{
    Src(1, 11, 1),
    Text(12, 12, ""),
};

// The control record: 3.1x has no hazardous-material registration number and no CShowPro switch.
inline constexpr std::array kCtrl{
    Src(1, 24, 1),
    Text(25, 25, ""),
    Src(26, 33, 25),
    Text(34, 34, "Y"),
    Src(35, 53, 33),
    Text(54, 56, "N"),
    Text(57, 57, "Y"),
    NotAssigned(58, 62),
    Text(63, 67, "N"),
};

// Descriptions.
inline constexpr std::array kDesc{
    Src(1, 9, 1),
    Text(10, 10, ""),
    NotAssigned(11, 21),
};

// Detail lines: the store numbers DLno itself, and the integer DQty is taken as a floating value.
inline constexpr std::array kBOLD{
    Src(1, 2, 1),
    NotAssigned(3, 3),
    Src(4, 11, 4),
    Text(12, 13, ""),
    NotAssigned(14, 20),
};

}  // namespace p31x
}  // namespace plans
