#pragma once
// The version 6.xx tables as destination components. Every program writes into some of them under
// the component names its window has always used; where programs name one table differently, each
// name is its own component.

#include "layouts/v6.h"
#include "plans/plan.h"

namespace plans::to {

namespace v6 = layouts::v6;
inline constexpr Side kTo = Side::kDestination;

inline constexpr TableComponent kToBOLH{"ToBOLH", kTo, "BOLH.ADT", v6::kBOLH};
inline constexpr TableComponent kToConsignedTo{"ToConsignedTo", kTo, "cons.ADT", v6::kCons};
inline constexpr TableComponent kToDelTo{"ToDelTo", kTo, "delt.ADT", v6::kDelt};
inline constexpr TableComponent kToUM{"toUM", kTo, "um.ADT", v6::kUM};
inline constexpr TableComponent kToDft{"todft", kTo, "dft.adt", v6::kDft};
inline constexpr TableComponent kToCtrl{"toctrl", kTo, "ctrl.ADT", v6::kCtrl};
inline constexpr TableComponent kToLbls{"tolbls", kTo, "lbls.adt", v6::kLbls};
inline constexpr TableComponent kToDesc{"ToDesc", kTo, "desc.ADT", v6::kDesc};
inline constexpr TableComponent kToBOLD{"ToBOLD", kTo, "BOLD.ADT", v6::kBOLD};
inline constexpr TableComponent kToCarr{"tocarr", kTo, "carr.ADT", v6::kCarr};
inline constexpr TableComponent kToClas{"toclas", kTo, "clas.ADT", v6::kClas};
inline constexpr TableComponent kToPlac{"toplac", kTo, "plac.adt", v6::kPlac};
inline constexpr TableComponent kToEacc{"toeacc", kTo, "eacc.ADT", v6::kEacc};
inline constexpr TableComponent kToPrgd{"toprgd", kTo, "prgd.adt", v6::kPrgd};
inline constexpr TableComponent kToPrgh{"toprgh", kTo, "prgh.adt", v6::kPrgh};
inline constexpr TableComponent kToSys{"tosys", kTo, "sys.adt", v6::kSys};
inline constexpr TableComponent kToThir{"tothir", kTo, "thir.ADT", v6::kThir};

}  // namespace plans::to
