#pragma once
// Release 2.11: the four tables the 2.11 upgrade reads, built from the 2.52 tables they resemble.

#include <algorithm>
#include <array>

#include "layouts/layout.h"
#include "layouts/v252.h"

namespace layouts::v211 {

using enum FieldType;

// "carrier.ADT" and "desc.ADT": exactly the 2.52 tables.
using v252::kCarrier;
using v252::kDesc;

// "consignedto.ADT": the 2.52 consignees without their special-instruction and route columns.
inline constexpr std::array<Column, 4> kConsignedTo = FirstColumns<4>(v252::kConsignedTo);

// "ctl.ADT": the 2.52 control table with a 15-character registration number in column 1 and a 16-bit
// next bill-of-lading number in column 10.
inline constexpr std::array<Column, 18> kCtl =
    WithColumn(WithColumn(v252::kCtl, {1, "Regno", ftString, 15}), {10, "NxtBolNo", ftSmallint});

// Every 2.11 table by its file name.
inline constexpr std::array<TableLayout, 4> kTables{{
    {"carrier.ADT", kCarrier},
    {"consignedto.ADT", kConsignedTo},
    {"desc.ADT", kDesc},
    {"ctl.ADT", kCtl},
}};

static_assert(std::ranges::all_of(kTables, [](const TableLayout& t) { return NumberedInOrder(t.layout); }));

}  // namespace layouts::v211
