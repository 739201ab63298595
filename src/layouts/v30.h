#pragma once
// Release 3.0x: the seven tables the 3.0x upgrade reads. They are the 3.1x tables with two differences:
// the descriptions table is shorter (below), and there is no defaults table.

#include <algorithm>
#include <array>

#include "layouts/layout.h"
#include "layouts/v31.h"

namespace layouts::v30 {

using enum FieldType;

using v31::kBOLD;
using v31::kBOLH;
using v31::kCons;
using v31::kCtrl;
using v31::kDelt;
using v31::kUM;

// "desc.ADT": item descriptions. Against 3.1x it lacks DDesc2 and DProdId (3.1x columns 2 and 3), so
// every column from DUM on stands two places earlier; DDesc is 60 wide (not 75) and DCode 5 (not 10).
inline constexpr std::array<Column, 7> kDesc{{
    { 1, "DDesc",   ftString,    60},
    { 2, "DUM",     ftString,    3},
    { 3, "Dweight", ftFloat},
    { 4, "DClass",  ftString,    5},
    { 5, "DCharge", ftFloat},
    { 6, "DCode",   ftString,    5},
    { 7, "DHM",     ftString,    1},
}};

// Every 3.0x table by its file name.
inline constexpr std::array<TableLayout, 7> kTables{{
    {"BOLH.ADT", kBOLH},
    {"cons.ADT", kCons},
    {"delt.ADT", kDelt},
    {"um.ADT", kUM},
    {"ctrl.ADT", kCtrl},
    {"desc.ADT", kDesc},
    {"BOLD.ADT", kBOLD},
}};

static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v30
