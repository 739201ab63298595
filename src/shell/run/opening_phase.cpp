// The opening phase of a run: after the open check and before the first destination changes, every other
// table of the plan is opened as its step would open it, and everything that would stop the run part-way
// and can be known now is checked. A failure here changes nothing, so the run ends as a failed open check
// does (both connections disconnected) and the user can correct a folder and press Convert again.

#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "shell/run/conversion.h"
#include "shell/run/copy_shown.h"
#include "shell/run/room.h"
#include "shell/run/run_files.h"
#include "shell/backup/run_copy.h"
#include "shell/run/run_detail.h"
#include "shell/size_text.h"
#include "shell/tables/table_names.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {

namespace {

// Why the run stops before it changes anything; the standard error report shows it like any failure.
class OpeningRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

bool Conversion::OpeningPhaseFailed() {
  store::FileSystem& files = Files();
  const ReleaseVerdict release = ReleaseOf(plan_, ColumnsIn(from_, files));
  bool refusedForRelease = false;
  try {
    if (IsRunCopy(files, store::PathFromUtf8(to_.ConnectPath()))) {
      throw OpeningRefusal(RunCopyAsDestinationNote(to_.ConnectPath()));
    }
    for (const plans::Step& step : plan_.steps) OpenStepTables(step);
    for (const plans::Step& step : plan_.steps) RequireAssignedColumns(step);
    // A memo file the run keeps and appends to must be fit to take a blob; a table the run empties starts
    // its memo file afresh, so damage there stops nothing.
    for (const plans::Step& step : plan_.steps) {
      if (step.kind == plans::StepKind::kSingleRecordUpdate) table(*step.destination).CheckMemoForAppend();
    }
    if (release.Other() && options_.refuseOtherRelease) {
      refusedForRelease = true;
      throw OpeningRefusal("The folder " + from_.ConnectPath() + " holds the tables of release " + release.Releases() +
                           ", not " + std::string(plan_.release) + ": use " + release.Programs() + " for it" +
                           options_.otherReleaseHint);
    }
    const OpenTableOf tableOf = [this](const plans::TableComponent& c) -> const AdsTable& { return table(c); };
    runFiles_ = RunFilesOf(plan_, tableOf, files);
    if (auto link = LinkAmong(files, runFiles_)) throw OpeningRefusal(*link);
    // Every index file is moved aside before the first change; one the system would not let go of stops
    // the run here, before the copy.
    for (const plans::Step& step : plan_.steps) {
      for (const std::filesystem::path& index : table(*step.destination).IndexFiles()) {
        if (auto why = files.WhyNotRenamable(index, store::StaleIndexOf(index))) throw OpeningRefusal(*why);
      }
    }
    // The copy of the 6.xx files first, then the worst moment of the steps, counted as the check counts it.
    const std::filesystem::path folder = store::PathFromUtf8(to_.ConnectPath());
    const std::filesystem::path oldFolder = store::PathFromUtf8(from_.ConnectPath());
    const auto available = files.FreeSpace(folder);
    const store::FileSystem::Limits limits = files.LimitsFor(folder);
    const Room needed = RunRoomNeeded(plan_, tableOf, files, runFiles_, folder, oldFolder, available);
    if (available && needed.bytes > *available) {
      throw OpeningRefusal("There is not enough free space for the conversion in " + to_.ConnectPath() + ": it needs " +
                           ByteCount(needed.bytes) + " (a copy of the 6.xx files it changes included), and " +
                           ByteCount(*available) + " are free");
    }
    for (const std::string& exceeded : LimitsExceeded(needed, limits, to_.ConnectPath())) throw OpeningRefusal(exceeded);
#ifdef UPGRADE_BENCH_COPY_SWITCH
    // Benchmark builds only: measures what the copy costs. Shipped programs always make it.
    if (std::getenv("UPGRADE_BENCH_NO_COPY") != nullptr) return false;
#endif
    {
      CopyShown shown(view_, CopyWork::kCopying);
      copy_.emplace(RunCopy::Make(files, folder, oldFolder, plan_.program, runFiles_,
                                  std::time(nullptr), shown.Progress(),
                                  [this](store::File& file) { return written_.DigestOf(file); }));
      shown.Succeeded();
    }
    copyFinished_ = false;
    copyBroken_ = false;
    copyMadeThisRun_ = true;
    view_.Notice("the 6.xx files as they were before this run are copied to " + store::Utf8(copy_->folder()));
    // The first step's files and every index file, marked as in the run's hands before the first change:
    // the index files are all moved aside next.
    std::vector<RunFile> first = RunFilesOfStep(plan_.steps.empty() ? nullptr : &plan_.steps.front());
    for (const RunFile& f : runFiles_) {
      const bool listed = std::any_of(first.begin(), first.end(), [&](const RunFile& g) { return g.path == f.path; });
      if (f.held == nullptr && !listed) first.push_back(f);
    }
    RecordFiles({}, first);
    MoveIndexFilesAside();
    return false;
  } catch (const std::exception& e) {
    view_.ShowMessage(MessageKind::kError, plan_.applicationTitle, WithFullStop(e.what()));
    // An old folder of another release is the cause of whatever its tables lack: it comes first, alone.
    if (release.Other() && !refusedForRelease) {
      view_.Detail(OtherReleaseNote(release));
    } else {
      if (auto file = ComponentFileNote(plan_, e.what())) view_.Detail(*file);
      for (const std::string& detail : details_) view_.Detail(detail);
    }
    details_.clear();
    if (copy_) {
      // Index files that could not be put back, or an earlier "<index>.stale" one of them replaced.
      view_.Detail("the 6.xx files as they were before this run are in " + store::Utf8(copy_->folder()));
      copy_.reset();
    } else {
      view_.Detail("nothing was changed");
    }
    // Nothing was written, so closing cannot lose anything; a failure to close is not worth a second box.
    try {
      from_.Disconnect();
    } catch (const std::exception&) {
    }
    try {
      to_.Disconnect();
    } catch (const std::exception&) {
    }
    return true;
  }
}

void Conversion::MoveIndexFilesAside() {
  try {
    for (const plans::Step& step : plan_.steps) table(*step.destination).MoveIndexFilesAside();
  } catch (const std::exception& e) {
    // Those moved go back, and the copy goes too: the run then leaves the folder as it found it.
    std::string failure = e.what();
    bool whole = true;
    for (const plans::Step& step : plan_.steps) {
      try {
        for (const std::filesystem::path& index : table(*step.destination).PutIndexFilesBack()) {
          // A "<index>.stale" the move replaced is only in the copy now.
          for (const RunFile& f : runFiles_) whole = whole && !(f.path == store::StaleIndexOf(index) && f.exists);
        }
      } catch (const std::exception& back) {
        failure += "\n" + WithFullStop(back.what());
        whole = false;
      }
    }
    if (whole) {
      try {
        copy_->Discard();
        copy_.reset();
      } catch (const std::exception&) {
      }
    }
    throw OpeningRefusal(failure);
  }
}

void Conversion::OpenStepTables(const plans::Step& step) {
  AdsTable& source = table(*step.source);
  source.Open();
  try {
    table(*step.destination).Open();
  } catch (const std::exception&) {
    if (auto note = SameTableNote(source, to_, step.destination->file, Files())) details_.push_back(*note);
    throw;
  }
}

void Conversion::RequireAssignedColumns(const plans::Step& step) {
  if (step.kind == plans::StepKind::kBulkCopy) return;
  AdsTable& source = table(*step.source);
  AdsTable& destination = table(*step.destination);
  // A record copy asks for its columns at its first record, so an empty source asks nothing.
  if (step.kind == plans::StepKind::kRecordCopy) {
    source.First();  // where it stands after opening; counting the records would read the whole table
    if (source.Eof()) return;
  }
  ExpandAssignments(step.assignments);
  try {
    for (const Assignment& a : assignments_) {
      if (a.kind == plans::AssignRun::kNotAssigned) continue;
      if (a.kind == plans::AssignRun::kSource) source.RequireColumn(a.source);
      destination.RequireColumn(a.destination);
    }
  } catch (const std::exception&) {
    details_.push_back("step " + StepTables(step));
    throw;
  }
}

}  // namespace shell
