#pragma once
// Which release an old folder's tables look like, told from the columns of the tables a plan reads.
//
// A folder of another release line is the commonest mistake: upgrade4x pointed at a 5.xx folder opens
// every table (the 5.xx tables hold all the 4.xx columns) and converts without a word, leaving out what
// only 5.xx has; upgrade5x pointed at a 4.xx folder stops at the first 5.xx column the folder lacks.
//
// The rule: only the plan's own source tables are looked at (a stray file in the folder decides nothing).
// A release R "fits" the folder when every column R's layouts give those tables is there. The folder looks
// like another release R when R fits and
//   - this release does not (it misses columns R's tables lack too), or
//   - R's layouts account for more of the folder's columns than this release's do (the folder holds
//     columns R knows and this release does not).
// Among several such releases those that account for the most columns are named; more than one when the
// plan's own tables cannot tell them apart.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "store/table.h"

namespace shell {

// The column names a table of the old folder holds, or nullopt when it cannot be read.
using ColumnsOf = std::function<std::optional<std::vector<std::string>>(std::string_view file)>;

// The columns each table of the connection's folder holds, read as the release rule reads them.
// The connection and the file system must outlive the function.
ColumnsOf ColumnsIn(const AdsConnection& connection, store::FileSystem& files);

struct ReleaseVerdict {
  std::vector<const plans::Plan*> looksLike;  // the releases the folder looks like, when not the plan's own
  bool ownFits = true;                        // every column the plan's own layouts name is there
  bool Other() const { return !looksLike.empty(); }
  std::string Releases() const;  // "5.xx", "2.52 or 2.11"
  std::string Programs() const;  // "upgrade5x", "upgrade252 or upgrade211"
};
ReleaseVerdict ReleaseOf(const plans::Plan& plan, const ColumnsOf& columnsOf);

// "the old folder looks like 5.xx: use upgrade5x"
std::string OtherReleaseNote(const ReleaseVerdict& verdict);

// The other common mistake: the two folders given the wrong way round. They look so when every 6.xx table
// the plan fills is in the old folder with every column its layout names, the 6.xx folder does not hold
// them so, and it holds old tables that fit this release (or another one). Then the note says so; nullopt
// otherwise.
std::optional<std::string> SwappedFoldersNote(const plans::Plan& plan, const ColumnsOf& oldFolderColumns,
                                              const ColumnsOf& newFolderColumns);

}  // namespace shell
