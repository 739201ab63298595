#pragma once
// Lines that tell where a failure of the run happened, for the views that show more than the fixed
// messages (the command line). Every text taken from a file is made printable (printable.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/tables/ads.h"
#include "shell/values/record_transfer.h"

namespace shell {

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
