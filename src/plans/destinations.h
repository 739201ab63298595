#pragma once
// The version 6.xx tables as destination components. Every program writes into some of them under
// the component names its window has always used; where programs name one table differently, each
// name is its own component. The file and layout of each come from layouts::v6::kTables alone.

#include <algorithm>
#include <array>
#include <string_view>

#include "layouts/v6.h"
#include "plans/plan.h"

namespace plans::to {

namespace v6 = layouts::v6;
inline constexpr Side kTo = Side::kDestination;

// The 6.xx table stored as `file` (its stored letter case) as the destination component `name`, with the
// layout v6::kTables gives that file. A file kTables does not list stops the build.
consteval TableComponent V6Table(std::string_view name, std::string_view file) {
  for (const layouts::TableLayout& t : v6::kTables) {
    if (t.file == file) return {name, kTo, t.file, t.layout};
  }
  throw "not a 6.xx table file";
}

inline constexpr TableComponent kToBOLH = V6Table("ToBOLH", "BOLH.ADT");
inline constexpr TableComponent kToConsignedTo = V6Table("ToConsignedTo", "cons.ADT");
inline constexpr TableComponent kToDelTo = V6Table("ToDelTo", "delt.ADT");
inline constexpr TableComponent kToUM = V6Table("toUM", "um.ADT");
inline constexpr TableComponent kToDft = V6Table("todft", "dft.adt");
inline constexpr TableComponent kToCtrl = V6Table("toctrl", "ctrl.ADT");
inline constexpr TableComponent kToLbls = V6Table("tolbls", "lbls.adt");
inline constexpr TableComponent kToDesc = V6Table("ToDesc", "desc.ADT");
inline constexpr TableComponent kToBOLD = V6Table("ToBOLD", "BOLD.ADT");
inline constexpr TableComponent kToCarr = V6Table("tocarr", "carr.ADT");
inline constexpr TableComponent kToClas = V6Table("toclas", "clas.ADT");
inline constexpr TableComponent kToPlac = V6Table("toplac", "plac.adt");
inline constexpr TableComponent kToEacc = V6Table("toeacc", "eacc.ADT");
inline constexpr TableComponent kToPrgd = V6Table("toprgd", "prgd.adt");
inline constexpr TableComponent kToPrgh = V6Table("toprgh", "prgh.adt");
inline constexpr TableComponent kToSys = V6Table("tosys", "sys.adt");
inline constexpr TableComponent kToThir = V6Table("tothir", "thir.ADT");

// Every 6.xx table has a component here.
static_assert(std::ranges::all_of(v6::kTables, [](const layouts::TableLayout& t) {
  return std::ranges::any_of(std::array{kToBOLH, kToConsignedTo, kToDelTo, kToUM, kToDft, kToCtrl, kToLbls, kToDesc, kToBOLD,
                                        kToCarr, kToClas, kToPlac, kToEacc, kToPrgd, kToPrgh, kToSys, kToThir},
                             [&](const TableComponent& c) { return c.file == t.file; });
}));

}  // namespace plans::to
