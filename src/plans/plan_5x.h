#pragma once
// The 5.xx upgrade: seventeen steps, every version 6.xx table refilled from its 5.xx namesake. The
// 4.xx upgrade is told as differences from this one and takes its components and rows from here.

#include <array>

#include "layouts/v5.h"
#include "plans/plan.h"

namespace plans {

const Plan& Plan5x();

namespace p5x {

namespace v5 = layouts::v5;
inline constexpr Side kFrom = Side::kSource;

inline constexpr TableComponent kFromBOLH{"FromBOLH", kFrom, "BOLH.ADT", v5::kBOLH};
inline constexpr TableComponent kFromConsignedto{"FromConsignedto", kFrom, "cons.ADT", v5::kCons};
inline constexpr TableComponent kFromDelto{"FromDelto", kFrom, "delt.ADT", v5::kDelt};
inline constexpr TableComponent kFromUM{"fromUM", kFrom, "um.ADT", v5::kUM};
inline constexpr TableComponent kFromDft{"fromdft", kFrom, "dft.ADT", v5::kDft};
inline constexpr TableComponent kFromCtrl{"fromctrl", kFrom, "ctrl.ADT", v5::kCtrl};
inline constexpr TableComponent kFromLbls{"fromlbls", kFrom, "lbls.adt", v5::kLbls};
inline constexpr TableComponent kFromDesc{"FromDesc", kFrom, "desc.ADT", v5::kDesc};
inline constexpr TableComponent kFromBOLD{"FromBOLD", kFrom, "BOLD.ADT", v5::kBOLD};
inline constexpr TableComponent kFromCarr{"fromcarr", kFrom, "carr.ADT", v5::kCarr};
inline constexpr TableComponent kFromClas{"fromclas", kFrom, "clas.ADT", v5::kClas};
inline constexpr TableComponent kFromPlac{"fromplac", kFrom, "plac.adt", v5::kPlac};
inline constexpr TableComponent kFromEacc{"fromeacc", kFrom, "eacc.ADT", v5::kEacc};
inline constexpr TableComponent kFromPrgd{"fromprgd", kFrom, "prgd.adt", v5::kPrgd};
inline constexpr TableComponent kFromPrgh{"fromprgh", kFrom, "prgh.adt", v5::kPrgh};
inline constexpr TableComponent kFromSys{"fromsys", kFrom, "sys.adt", v5::kSys};
inline constexpr TableComponent kFromThir{"fromthir", kFrom, "thir.ADT", v5::kThir};

// Bill-of-lading headers, "BOLH.ADT" and the purged "prgh.adt" alike.
inline constexpr std::array kHeaders{
    Src(1, 64, 1),
    NotAssigned(65, 91),
};

// Consignees.
inline constexpr std::array kCons{
    Src(1, 11, 1),
    NotAssigned(12, 12),
};

// The control record.
inline constexpr std::array kCtrl{
    Src(1, 55, 1),
    Text(56, 56, "N"),
    Text(57, 57, "Y"),
    NotAssigned(58, 62),
    Text(63, 67, "N"),
};

// Descriptions.
inline constexpr std::array kDesc{
    Src(1, 10, 1),
    NotAssigned(11, 21),
};

// Detail lines, "BOLD.ADT" and the purged "prgd.adt" alike: the store numbers DLno itself, and the
// integer DQty is taken as a floating value.
inline constexpr std::array kDetailLines{
    Src(1, 2, 1),
    NotAssigned(3, 3),
    Src(4, 4, 4),
    Src(5, 13, 5),
    NotAssigned(14, 20),
};

// Carriers.
inline constexpr std::array kCarr{
    Src(1, 9, 1),
    NotAssigned(10, 11),
};

// The system record: every converted record states version "6.00"; flags 6..25 are one-letter texts,
// flags 26..45 logical values.
inline constexpr std::array kSys{
    Text(1, 1, "6.00"),
    Src(2, 10, 2),
    Text(11, 20, "N"),
    Text(21, 30, "Y"),
    Logical(31, 40, false),
    Logical(41, 50, true),
};

}  // namespace p5x
}  // namespace plans
