#pragma once
// The files of the 6.xx folder a run may change, found from its open tables: what the copy holds, what
// the record follows, what the restore may write back.

#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "shell/backup/run_copy.h"
#include "shell/tables/ads.h"
#include "store/table.h"

namespace shell {

// Every file of the 6.xx folder a run of `plan` may change: each destination's table and memo file (with
// the handles they are open by), its index files and the stale index file each would be renamed to.
// REQUIRES: every destination open.
std::vector<RunFile> RunFilesOf(const plans::Plan& plan, const OpenTableOf& tableOf, store::FileSystem& files);

// The refusal of a file the run would copy or change whose own name is a link (whatever it leads to): the
// copy would hold what the link leads to, and a restore would write through it. nullopt when none is.
std::optional<std::string> LinkAmong(store::FileSystem& files, const std::vector<RunFile>& runFiles);

}  // namespace shell
