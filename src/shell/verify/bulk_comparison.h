#pragma once
// A bulk copy set beside the table it leaves, record for record as the store copies it: every record byte
// for byte (record prefix and blob pointers included) and its blobs where the two layouts match, or, where
// they differ, every column as the store copies it by name.

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "shell/verify/verify.h"
#include "store/table.h"

namespace shell {

// Fills `verdict` with what differs. Throws what opening or reading a table throws.
void CompareBulkCopy(const plans::Step& step, const AdsConnection& from, const AdsConnection& to,
                     store::FileSystem& files, TableVerdict& verdict);

}  // namespace shell
