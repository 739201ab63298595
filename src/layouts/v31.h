/*
 * Describes the 3.1x tables as compile-time data: one array of columns per table, and a closing
 * list that pairs each array with its file name. The list holds spans that view the arrays, not
 * copies, so an edit to an array shows through the list at once. The 3.0x header takes six of
 * these arrays over by name, all but the defaults and the item descriptions, so changing a column
 * in one of those six changes what is expected of 3.0x files too. Code that walks the list sees a
 * new table only once it has a row there.
 */
#pragma once
// Release 3.1x: the eight tables the 3.1x upgrade reads, columns in physical order. The plan shifts
// these columns into the longer 6.xx layouts by number, so the order is binding.

#include <algorithm>
#include <array>

#include "layouts/layout.h"

namespace layouts::v31 {

using enum FieldType;

// "BOLH.ADT": bill-of-lading headers; a single 40-character placard registration column (49).
inline constexpr std::array<Column, 54> kBOLH{{
    { 1, "HBOLNO",            ftInteger},
    { 2, "HShipperNo",        ftString,    2},
    { 3, "HCarrierName",      ftString,    40},
    { 4, "HSCAC",             ftString,    10},
    { 5, "HCarrierNo",        ftString,    10},
    { 6, "HTrailerNo",        ftString,    20},
    { 7, "HSeal",             ftString,    20},
    { 8, "HDate",             ftDate},
    { 9, "HConsignedto",      ftString,    40},
    {10, "HConsAddress1",     ftString,    40},
    {11, "HConsAddress2",     ftString,    40},
    {12, "HConsAddress3",     ftString,    40},
    {13, "HDeliveryAddress",  ftString,    40},
    {14, "HDelAddress1",      ftString,    40},
    {15, "HDelAddress2",      ftString,    40},
    {16, "HDelAddress3",      ftString,    40},
    {17, "HSpecIns",          ftString,    100},
    {18, "HRoute",            ftString,    100},
    {19, "HBOLMessage",       ftString,    100},
    {20, "HCustOrderNo",      ftString,    30},
    {21, "HOurOrderNo",       ftString,    30},
    {22, "HShipperPer",       ftString,    30},
    {23, "HPRO",              ftString,    40},
    {24, "HAgentPer",         ftString,    30},
    {25, "Hprepaid",          ftString,    10},
    {26, "H3rdPartyName",     ftString,    40},
    {27, "H3rdPartyAdd1",     ftString,    40},
    {28, "H3rdPartyAdd2",     ftString,    40},
    {29, "H3rdPartyAdd3",     ftString,    40},
    {30, "HTotalPcs",         ftFloat},
    {31, "HTotalWeight",      ftFloat},
    {32, "HTareWeight",       ftFloat},
    {33, "HTotalCharges",     ftCurrency},
    {34, "HCODAmt",           ftCurrency},
    {35, "HCODFee",           ftCurrency},
    {36, "HCODPP",            ftString,    1},
    {37, "HCODCollect",       ftString,    1},
    {38, "HCODName",          ftString,    40},
    {39, "HCODAddress1",      ftString,    40},
    {40, "HCODAddress2",      ftString,    40},
    {41, "HCODAddress3",      ftString,    40},
    {42, "HCODPhone",         ftString,    15},
    {43, "HCODFlag1",         ftString,    1},
    {44, "HCODFlag2",         ftString,    1},
    {45, "HDeclaredValue",    ftCurrency},
    {46, "HDeclaredValuePer", ftString,    10},
    {47, "HChargesAdv",       ftCurrency},
    {48, "HReceived",         ftCurrency},
    {49, "HPlacardsReg",      ftString,    40},
    {50, "HPlacardsSupplied", ftString,    1},
    {51, "HHazmatRegNo",      ftString,    20},
    {52, "HFlag01",           ftString,    1},
    {53, "HFlag02",           ftString,    1},
    {54, "HFlag03",           ftString,    1},
}};

// "cons.ADT": consignees.
inline constexpr std::array<Column, 8> kCons{{
    { 1, "BConsigned",  ftString,    40},
    { 2, "BConsAdd1",   ftString,    40},
    { 3, "BConsAdd2",   ftString,    40},
    { 4, "BConsAdd3",   ftString,    40},
    { 5, "BSpecInst",   ftString,    100},
    { 6, "BRoute",      ftString,    100},
    { 7, "BDftCarrier", ftString,    40},
    { 8, "BDftPrepaid", ftString,    10},
}};

// "delt.ADT": deliver-to entries of consignees.
inline constexpr std::array<Column, 5> kDelt{{
    { 1, "mconsignedto", ftString,    40},
    { 2, "mdelname",     ftString,    40},
    { 3, "mdeladd1",     ftString,    40},
    { 4, "mdeladd2",     ftString,    40},
    { 5, "mdeladd3",     ftString,    40},
}};

// "um.ADT": units of measure, 3 characters wide (4 in 6.xx).
inline constexpr std::array<Column, 1> kUM{{
    { 1, "UUM", ftString,    3},
}};

// "dft.ADT": defaults.
inline constexpr std::array<Column, 11> kDft{{
    { 1, "vweightdesc", ftString,    10},
    { 2, "vuser01",     ftString,    10},
    { 3, "vuser02",     ftString,    10},
    { 4, "vuser03",     ftString,    10},
    { 5, "vuser04",     ftString,    10},
    { 6, "vuser05",     ftString,    10},
    { 7, "vuser06",     ftString,    20},
    { 8, "vuser07",     ftString,    20},
    { 9, "vuser08",     ftString,    2},
    {10, "vuser09",     ftString,    2},
    {11, "vuser10",     ftString,    2},
}};

// "ctrl.ADT": control settings; CoLogo's declared size does not limit its content.
inline constexpr std::array<Column, 51> kCtrl{{
    { 1, "Cshpno",            ftString,    2},
    { 2, "CoName",            ftString,    40},
    { 3, "CoAdd1",            ftString,    40},
    { 4, "CoAdd2",            ftString,    40},
    { 5, "CoAdd3",            ftString,    40},
    { 6, "CoPhone",           ftString,    15},
    { 7, "CoFax",             ftString,    15},
    { 8, "CoEmail",           ftString,    40},
    { 9, "CoLocation",        ftString,    30},
    {10, "CNxtBolNo",         ftInteger},
    {11, "CNoCopies",         ftSmallint},
    {12, "CoLogo",            ftBlob,      1},
    {13, "Copy1Name",         ftString,    25},
    {14, "Copy2Name",         ftString,    25},
    {15, "Copy3Name",         ftString,    25},
    {16, "Copy4Name",         ftString,    25},
    {17, "Copy5Name",         ftString,    25},
    {18, "Copy6Name",         ftString,    25},
    {19, "CDftShipper",       ftString,    1},
    {20, "CDftPrepaid",       ftString,    10},
    {21, "CShipLabelType",    ftString,    1},
    {22, "CShipLabelCopies",  ftSmallint},
    {23, "CEmergencyContact", ftString,    30},
    {24, "CEmergencyPhone",   ftString,    20},
    {25, "CDftMessage",       ftString,    60},
    {26, "CFlag01",           ftString,    1},
    {27, "CFlag02",           ftString,    1},
    {28, "CFlag03",           ftString,    1},
    {29, "CFlag04",           ftString,    1},
    {30, "CFlag05",           ftString,    1},
    {31, "CLabelPrinterType", ftString,    1},
    {32, "CShowHazzard",      ftString,    1},
    {33, "CShowSCAC",         ftString,    1},
    {34, "CShowCarrierNo",    ftString,    1},
    {35, "CShowTrailer",      ftString,    1},
    {36, "CShowSeal",         ftString,    1},
    {37, "CShowCOD",          ftString,    1},
    {38, "CShowDOTReg",       ftString,    1},
    {39, "CShowPlacards",     ftString,    1},
    {40, "CShowUM",           ftString,    1},
    {41, "CShowNMFC",         ftString,    1},
    {42, "CShowPDF",          ftString,    1},
    {43, "CShowBOLNo",        ftString,    1},
    {44, "CShowFlag1",        ftString,    1},
    {45, "CShowFlag2",        ftString,    1},
    {46, "CShowFlag3",        ftString,    1},
    {47, "CShowFlag4",        ftString,    1},
    {48, "CShowFlag5",        ftString,    1},
    {49, "CModBOLno",         ftString,    1},
    {50, "Cdclvalue",         ftFloat},
    {51, "CdclPer",           ftString,    10},
}};

// "desc.ADT": item descriptions.
inline constexpr std::array<Column, 9> kDesc{{
    { 1, "DDesc",   ftString,    75},
    { 2, "DDesc2",  ftString,    75},
    { 3, "DProdId", ftString,    20},
    { 4, "DUM",     ftString,    3},
    { 5, "Dweight", ftFloat},
    { 6, "DClass",  ftString,    5},
    { 7, "DCharge", ftFloat},
    { 8, "DCode",   ftString,    10},
    { 9, "DHM",     ftString,    1},
}};

// "BOLD.ADT": bill-of-lading detail lines; DLno is an autoincrement line number.
inline constexpr std::array<Column, 11> kBOLD{{
    { 1, "DBolNo",     ftInteger},
    { 2, "DShipperNo", ftString,    2},
    { 3, "DLno",       ftAutoInc},
    { 4, "DQty",       ftInteger},
    { 5, "DUM",        ftString,    3},
    { 6, "DDesc",      ftString,    75},
    { 7, "DWeight",    ftFloat},
    { 8, "DClass",     ftString,    5},
    { 9, "DMCFC",      ftString,    10},
    {10, "DHM",        ftString,    1},
    {11, "DCharge",    ftFloat},
}};

// Every 3.1x table by its file name.
inline constexpr std::array<TableLayout, 8> kTables{{
    {"BOLH.ADT", kBOLH},
    {"cons.ADT", kCons},
    {"delt.ADT", kDelt},
    {"um.ADT", kUM},
    {"dft.ADT", kDft},
    {"ctrl.ADT", kCtrl},
    {"desc.ADT", kDesc},
    {"BOLD.ADT", kBOLD},
}};

// Stops the build when a listed table's numbers do not run 1, 2, 3 and so on. Were row 4 of kBOLH
// deleted, index 3 would hold number 5 where 4 is expected. An array declared longer than its rows
// fails too, since the rest is zero-filled: kUM declared with 2 columns would have number 0 at
// index 1 instead of 2. Names, types and widths are not compared with anything, so two names
// swapped between rows still compile. A table left out of kTables is not checked here.
static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v31
