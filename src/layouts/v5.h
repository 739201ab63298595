/*
 * Holds the 5.xx table layouts as compile-time constants: each row gives a column's number, name
 * and field type, and a size where the type needs one. The arrays do nothing by themselves;
 * kTables at the end ties each one to its file name, and code that looks up a layout by file goes
 * through that list. Some layouts share their rows: kPrgd is built from kBOLD with column 3
 * replaced, and kPrgh is a reference to kBOLH, so an edit to either base table changes the purged
 * table too. The 4.xx header reuses these arrays and cuts its control table from the first 53 rows
 * of kCtrl, so edits here reach that release as well.
 */
#pragma once
// Release 5.xx: the seventeen tables the 5.xx upgrade reads. The listed columns are the first columns of
// each table file, in this order; the plan reads them by number, and columns after the last listed one
// are never read.

#include <algorithm>
#include <array>

#include "layouts/layout.h"

namespace layouts::v5 {

using enum FieldType;

// "BOLH.ADT": bill-of-lading headers.
inline constexpr std::array<Column, 64> kBOLH{{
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
    {13, "HConsContact",      ftString,    40},
    {14, "HConsPhone",        ftString,    15},
    {15, "HDeliveryAddress",  ftString,    40},
    {16, "HDelAddress1",      ftString,    40},
    {17, "HDelAddress2",      ftString,    40},
    {18, "HDelAddress3",      ftString,    40},
    {19, "HDelContact",       ftString,    40},
    {20, "HDelPhone",         ftString,    15},
    {21, "HSpecIns",          ftString,    100},
    {22, "HRoute",            ftString,    100},
    {23, "HBOLMessage",       ftString,    100},
    {24, "HCustOrderNo",      ftString,    30},
    {25, "HOurOrderNo",       ftString,    30},
    {26, "HShipperPer",       ftString,    30},
    {27, "HPRO",              ftString,    40},
    {28, "HAgentPer",         ftString,    30},
    {29, "Hprepaid",          ftString,    10},
    {30, "H3rdPartyName",     ftString,    40},
    {31, "H3rdPartyAdd1",     ftString,    40},
    {32, "H3rdPartyAdd2",     ftString,    40},
    {33, "H3rdPartyAdd3",     ftString,    40},
    {34, "HTotalPcs",         ftFloat},
    {35, "HTotalWeight",      ftFloat},
    {36, "HTareWeight",       ftFloat},
    {37, "HTotalCharges",     ftCurrency},
    {38, "HCODAmt",           ftCurrency},
    {39, "HCODFee",           ftCurrency},
    {40, "HCODPP",            ftString,    1},
    {41, "HCODCollect",       ftString,    1},
    {42, "HCODName",          ftString,    40},
    {43, "HCODAddress1",      ftString,    40},
    {44, "HCODAddress2",      ftString,    40},
    {45, "HCODAddress3",      ftString,    40},
    {46, "HCODPhone",         ftString,    15},
    {47, "HCODFlag1",         ftString,    1},
    {48, "HCODFlag2",         ftString,    1},
    {49, "HDeclaredValue",    ftCurrency},
    {50, "HDeclaredValuePer", ftString,    10},
    {51, "HChargesAdv",       ftCurrency},
    {52, "HReceived",         ftCurrency},
    {53, "HPlacardsReg1",     ftString,    20},
    {54, "HPlacardsReg1UM",   ftString,    8},
    {55, "HPlacardsReg2UM",   ftString,    8},
    {56, "HPlacardsReg3UM",   ftString,    8},
    {57, "HPlacardsReg2",     ftString,    20},
    {58, "HPlacardsReg3",     ftString,    20},
    {59, "HPlacardsSupplied", ftString,    1},
    {60, "HHazmatRegNo",      ftString,    20},
    {61, "HFlag01",           ftString,    1},
    {62, "HFlag02",           ftString,    1},
    {63, "HFlag03",           ftString,    1},
    {64, "HDept",             ftString,    20},
}};

// "cons.ADT": consignees.
inline constexpr std::array<Column, 11> kCons{{
    { 1, "BConsigned",   ftString,    40},
    { 2, "BConsAdd1",    ftString,    40},
    { 3, "BConsAdd2",    ftString,    40},
    { 4, "BConsAdd3",    ftString,    40},
    { 5, "BSpecInst",    ftString,    100},
    { 6, "BRoute",       ftString,    100},
    { 7, "BDftCarrier",  ftString,    40},
    { 8, "BDftPrepaid",  ftString,    10},
    { 9, "BConsContact", ftString,    40},
    {10, "BConsPhone",   ftString,    15},
    {11, "BConsID",      ftString,    20},
}};

// "delt.ADT": delivery addresses.
inline constexpr std::array<Column, 7> kDelt{{
    { 1, "mconsignedto", ftString,    40},
    { 2, "mdelname",     ftString,    40},
    { 3, "mdeladd1",     ftString,    40},
    { 4, "mdeladd2",     ftString,    40},
    { 5, "mdeladd3",     ftString,    40},
    { 6, "mContact",     ftString,    40},
    { 7, "mPhone",       ftString,    15},
}};

// "um.ADT": units of measure.
inline constexpr std::array<Column, 1> kUM{{
    { 1, "UUM", ftString,    4},
}};

// "dft.ADT": defaults.
inline constexpr std::array<Column, 12> kDft{{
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
    {12, "vdftshipper", ftString,    2},
}};

// "ctrl.ADT": the company control record; CoLogo is the only blob column of all source tables.
inline constexpr std::array<Column, 55> kCtrl{{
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
    {25, "CDOTHazmatRegNo",   ftString,    20},
    {26, "CDftMessage",       ftString,    60},
    {27, "CFlag01",           ftString,    1},
    {28, "CFlag02",           ftString,    1},
    {29, "CFlag03",           ftString,    1},
    {30, "CFlag04",           ftString,    1},
    {31, "CFlag05",           ftString,    1},
    {32, "CLabelPrinterType", ftString,    1},
    {33, "CShowHazzard",      ftString,    1},
    {34, "CShowPro",          ftString,    1},
    {35, "CShowSCAC",         ftString,    1},
    {36, "CShowCarrierNo",    ftString,    1},
    {37, "CShowTrailer",      ftString,    1},
    {38, "CShowSeal",         ftString,    1},
    {39, "CShowCOD",          ftString,    1},
    {40, "CShowDOTReg",       ftString,    1},
    {41, "CShowPlacards",     ftString,    1},
    {42, "CShowUM",           ftString,    1},
    {43, "CShowNMFC",         ftString,    1},
    {44, "CShowPDF",          ftString,    1},
    {45, "CShowBOLNo",        ftString,    1},
    {46, "CShowFlag1",        ftString,    1},
    {47, "CShowFlag2",        ftString,    1},
    {48, "CShowFlag3",        ftString,    1},
    {49, "CShowFlag4",        ftString,    1},
    {50, "CShowFlag5",        ftString,    1},
    {51, "CModBOLno",         ftString,    1},
    {52, "Cdclvalue",         ftFloat},
    {53, "CdclPer",           ftString,    10},
    {54, "CShowSec7Sig",      ftString,    1},
    {55, "cShowEmerResp",     ftString,    1},
}};

// "lbls.adt": caption texts.
inline constexpr std::array<Column, 26> kLbls{{
    { 1, "yCustOrderLabel",  ftString,    20},
    { 2, "ypCustOrderLabel", ftString,    20},
    { 3, "yOurOrderLabel",   ftString,    15},
    { 4, "ypOurOrderLabel",  ftString,    15},
    { 5, "ySpecInst",        ftString,    22},
    { 6, "ypSpecInst",       ftString,    22},
    { 7, "yRoute",           ftString,    15},
    { 8, "ypRoute",          ftString,    15},
    { 9, "yPerLabel",        ftString,    15},
    {10, "ypPerLabel",       ftString,    15},
    {11, "yCarrierLabel",    ftString,    10},
    {12, "ypCarrierLabel",   ftString,    10},
    {13, "yTrailerLabel",    ftString,    15},
    {14, "ypTrailerLabel",   ftString,    15},
    {15, "ySealLabel",       ftString,    15},
    {16, "ypSealLabel",      ftString,    15},
    {17, "yDept",            ftString,    6},
    {18, "ypDept",           ftString,    6},
    {19, "yDOTHazLabel",     ftString,    25},
    {20, "ypDOTHazLabel",    ftString,    30},
    {21, "yLabel1",          ftString,    10},
    {22, "yLabel2",          ftString,    10},
    {23, "yLabel3",          ftString,    10},
    {24, "yLabel4",          ftString,    15},
    {25, "yLabel5",          ftString,    15},
    {26, "yLabel6",          ftString,    15},
}};

// "desc.ADT": product descriptions.
inline constexpr std::array<Column, 10> kDesc{{
    { 1, "DDesc",   ftString,    75},
    { 2, "DDesc2",  ftString,    75},
    { 3, "DProdId", ftString,    20},
    { 4, "DUM",     ftString,    4},
    { 5, "Dweight", ftFloat},
    { 6, "DClass",  ftString,    5},
    { 7, "DCharge", ftFloat},
    { 8, "DCode",   ftString,    10},
    { 9, "DHM",     ftString,    1},
    {10, "DSub",    ftString,    2},
}};

// "BOLD.ADT": bill-of-lading detail lines; DLno is an autoincrement line number.
inline constexpr std::array<Column, 13> kBOLD{{
    { 1, "DBolNo",     ftInteger},
    { 2, "DShipperNo", ftString,    2},
    { 3, "DLno",       ftAutoInc},
    { 4, "DQty",       ftInteger},
    { 5, "DUM",        ftString,    4},
    { 6, "DDesc",      ftString,    75},
    { 7, "DWeight",    ftFloat},
    { 8, "DClass",     ftString,    5},
    { 9, "DMCFC",      ftString,    10},
    {10, "DHM",        ftString,    1},
    {11, "DCharge",    ftFloat},
    {12, "DNMFCSub",   ftString,    2},
    {13, "DProdID",    ftString,    20},
}};

// "carr.ADT": carriers.
inline constexpr std::array<Column, 9> kCarr{{
    { 1, "ACarrier",        ftString,    40},
    { 2, "AAddress1",       ftString,    40},
    { 3, "AAddress2",       ftString,    40},
    { 4, "AAddress3",       ftString,    40},
    { 5, "APhone",          ftString,    15},
    { 6, "AFax",            ftString,    15},
    { 7, "ASCAC",           ftString,    10},
    { 8, "ACarrierNo",      ftString,    10},
    { 9, "ADOTHazmatRegNo", ftString,    20},
}};

// "clas.ADT": class codes.
inline constexpr std::array<Column, 1> kClas{{
    { 1, "LClass", ftString,    5},
}};

// "plac.adt": placards.
inline constexpr std::array<Column, 2> kPlac{{
    { 1, "pPlacard",   ftString,    20},
    { 2, "pPlacardUM", ftString,    8},
}};

// "eacc.ADT": the e-mail account.
inline constexpr std::array<Column, 7> kEacc{{
    { 1, "Eaccount",  ftString,    20},
    { 2, "EMailFrom", ftString,    40},
    { 3, "EReplyto",  ftString,    40},
    { 4, "EFromName", ftString,    40},
    { 5, "EUser",     ftString,    40},
    { 6, "EPass",     ftString,    20},
    { 7, "Esmtp",     ftString,    40},
}};

// "prgd.adt": purged detail lines: the columns of BOLD.ADT, but DLno is a plain integer here.
inline constexpr std::array<Column, 13> kPrgd = WithColumn(kBOLD, {3, "DLno", ftInteger});

// "prgh.adt": purged headers, column for column as BOLH.ADT.
inline constexpr const std::array<Column, 64>& kPrgh = kBOLH;

// "sys.adt": the system record; qversion holds the data's release number as text.
inline constexpr std::array<Column, 10> kSys{{
    { 1, "qversion",   ftString,    5},
    { 2, "qusysbolno", ftString,    1},
    { 3, "qsysbolno",  ftInteger},
    { 4, "qmodbolno",  ftString,    1},
    { 5, "qprtondot",  ftString,    1},
    { 6, "qflag1",     ftString,    1},
    { 7, "qflag2",     ftString,    1},
    { 8, "qflag3",     ftString,    1},
    { 9, "qflag4",     ftString,    1},
    {10, "qflag5",     ftString,    1},
}};

// "thir.ADT": parties for third party billing.
inline constexpr std::array<Column, 5> kThir{{
    { 1, "j3id",   ftString,    5},
    { 2, "j3name", ftString,    40},
    { 3, "j3add1", ftString,    40},
    { 4, "j3add2", ftString,    40},
    { 5, "j3add3", ftString,    40},
}};

// Every 5.xx table by its file name.
inline constexpr std::array<TableLayout, 17> kTables{{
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
    {"eacc.ADT", kEacc},
    {"prgd.adt", kPrgd},
    {"prgh.adt", kPrgh},
    {"sys.adt", kSys},
    {"thir.ADT", kThir},
}};

// The build stops unless NumberedInOrder holds for the layout of every entry in kTables. Order
// matters because plans pair columns by number: a run Src(1, 64, 1) gives destination 10 source
// column 10 - 1 + 1 = 10, and no name is compared on the way. kPrgd passes through the same check
// after its replacement, where the new DLno row keeps number 3. Only layouts listed in kTables are
// covered, so a new array is unchecked until it has an entry there. The check sees these constants
// alone, so it cannot tell whether names, types or sizes match a real table file.
static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v5
