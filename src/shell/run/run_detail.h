#pragma once
// Lines that tell where a failure of the run happened, for the views that show more than the fixed
// messages (the command line). Every text taken from a file is made printable (printable.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/run/ads.h"
#include "shell/run/record_transfer.h"

namespace shell {

// "5 'NAME'": a column number with the layout name it stands for, when it stands for one.
std::string ColumnLabel(const AdsTable& table, int number);

// The source's current record as a person finds it in the old program: its first column by name and value,
// "HBOLNO 10234"; empty when the column stands for no layout column or the source is past its last record.
std::string RecordKey(const AdsTable& source);

// Where a record of a step failed: "step BOLH.ADT -> BOLH.ADT, source record 17 (HBOLNO
// 10234), source column 5 'WEIGHT'
// -> destination column 12 'WEIGHT'". The assignment that fails is found again by the text rules on the
// source's current record, without storing anything; when none refuses its value (the store failed), the
// line names the step and the record only.
std::string WhereRecordFailed(std::span<const Assignment> assignments, const AdsTable& source,
                              const AdsTable& destination, std::uint64_t record);

// When the destination file is the open source table itself (the same folder given twice, or a link to
// it), a line that says so: the run cannot read and empty one table at once.
std::optional<std::string> SameTableNote(const AdsTable& source, const AdsConnection& destination,
                                         std::string_view destinationFile, store::FileSystem& files);

}  // namespace shell
