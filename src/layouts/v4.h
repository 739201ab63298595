#pragma once
// Release 4.xx: the sixteen tables the 4.xx upgrade reads. They are the 5.xx tables with two
// differences: the control table stops after column 53 (no CShowSec7Sig, no cShowEmerResp), and there
// is no e-mail account table.

#include <algorithm>
#include <array>

#include "layouts/layout.h"
#include "layouts/v5.h"

namespace layouts::v4 {

using v5::kBOLH;
using v5::kBOLD;
using v5::kCarr;
using v5::kClas;
using v5::kCons;
using v5::kDelt;
using v5::kDesc;
using v5::kDft;
using v5::kLbls;
using v5::kPlac;
using v5::kPrgd;
using v5::kPrgh;
using v5::kSys;
using v5::kThir;
using v5::kUM;

// "ctrl.ADT": the 5.xx control record without its last two columns.
inline constexpr std::array<Column, 53> kCtrl = FirstColumns<53>(v5::kCtrl);
static_assert(kCtrl.back().name == "CdclPer");

// Every 4.xx table by its file name.
inline constexpr std::array<TableLayout, 16> kTables{{
    {"BOLH.ADT", kBOLH},
    {"cons.ADT", kCons},
    {"delt.ADT", kDelt},
    {"um.ADT", kUM},
    {"dft.ADT", kDft},
    {"ctrl.ADT", kCtrl},
    {"lbls.adt", kLbls},
    {"desc.ADT", kDesc},
    {"BOLD.ADT", kBOLD},
    {"carr.ADT", kCarr},
    {"clas.ADT", kClas},
    {"plac.adt", kPlac},
    {"prgd.adt", kPrgd},
    {"prgh.adt", kPrgh},
    {"sys.adt", kSys},
    {"thir.ADT", kThir},
}};

static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v4
