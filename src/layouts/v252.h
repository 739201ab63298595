#pragma once
// Release 2.52: the six tables the 2.52 upgrade reads. Five of them carry other file names than their
// 6.xx counterparts (carrier/carr, consignedto/cons, delto/delt, ctl/ctrl, thirdp/thir); they hold the
// leading columns of those 6.xx layouts, but for descriptions, which shares only its first column.

#include <algorithm>
#include <array>

#include "layouts/layout.h"

namespace layouts::v252 {

using enum FieldType;

// "carrier.ADT": carriers.
inline constexpr std::array<Column, 6> kCarrier{{
    { 1, "ACarrier",  ftString,    40},
    { 2, "AAddress1", ftString,    40},
    { 3, "AAddress2", ftString,    40},
    { 4, "AAddress3", ftString,    40},
    { 5, "APhone",    ftString,    15},
    { 6, "AFax",      ftString,    15},
}};

// "consignedto.ADT": consignees.
inline constexpr std::array<Column, 6> kConsignedTo{{
    { 1, "BConsigned", ftString,    35},
    { 2, "BConsAdd1",  ftString,    35},
    { 3, "BConsAdd2",  ftString,    35},
    { 4, "BConsAdd3",  ftString,    35},
    { 5, "BSpecInst",  ftString,    100},
    { 6, "BRoute",     ftString,    100},
}};

// "delto.ADT": delivery addresses, each naming its consignee in column 1.
inline constexpr std::array<Column, 5> kDelTo{{
    { 1, "mconsignedto", ftString,    35},
    { 2, "mdelname",     ftString,    35},
    { 3, "mdeladd1",     ftString,    35},
    { 4, "mdeladd2",     ftString,    35},
    { 5, "mdeladd3",     ftString,    35},
}};

// "ctl.ADT": the control table. NxtBolNo and NoCopies are named without the C of their 6.xx columns.
inline constexpr std::array<Column, 18> kCtl{{
    { 1, "Cshpno",     ftString,    2},
    { 2, "CoName",     ftString,    40},
    { 3, "CoAdd1",     ftString,    40},
    { 4, "CoAdd2",     ftString,    40},
    { 5, "CoAdd3",     ftString,    40},
    { 6, "CoPhone",    ftString,    15},
    { 7, "CoFax",      ftString,    15},
    { 8, "CoEmail",    ftString,    40},
    { 9, "CoLocation", ftString,    30},
    {10, "NxtBolNo",   ftInteger},
    {11, "NoCopies",   ftSmallint},
    {12, "CoLogo",     ftBlob,      1},
    {13, "Copy1Name",  ftString,    25},
    {14, "Copy2Name",  ftString,    25},
    {15, "Copy3Name",  ftString,    25},
    {16, "Copy4Name",  ftString,    25},
    {17, "Copy5Name",  ftString,    25},
    {18, "Copy6Name",  ftString,    25},
}};

// "desc.ADT": descriptions. DCode is bound when the table opens although nothing reads it.
inline constexpr std::array<Column, 2> kDesc{{
    { 1, "DDesc", ftString,    35},
    { 2, "DCode", ftString,    5},
}};

// "thirdp.ADT": third parties.
inline constexpr std::array<Column, 5> kThirdP{{
    { 1, "j3id",   ftString,    5},
    { 2, "j3name", ftString,    40},
    { 3, "j3add1", ftString,    40},
    { 4, "j3add2", ftString,    40},
    { 5, "j3add3", ftString,    40},
}};

// Every 2.52 table by its file name.
inline constexpr std::array<TableLayout, 6> kTables{{
    {"carrier.ADT", kCarrier},
    {"consignedto.ADT", kConsignedTo},
    {"delto.ADT", kDelTo},
    {"ctl.ADT", kCtl},
    {"desc.ADT", kDesc},
    {"thirdp.ADT", kThirdP},
}};

static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v252
