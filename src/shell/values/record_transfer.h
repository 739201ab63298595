#pragma once
// The value transfer of a record copy step, worked out once when the step starts.
//
// Every destination column's assignment is either left to the text rules (read the source as text, assign
// the text: field_text.h) or, where field_text.h's BypassFor finds that the store's byte move stores the
// same (store/field_moves.h), handed to the store as a field move. A double or a date the move cannot
// vouch for takes the text rules after all. Byte moves never fail, so the first assignment to fail, its
// message and what is stored are those of the text rules. Constants that the destination accepts are
// written once into the record every new record starts from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/values/assignments.h"
#include "shell/tables/ads.h"
#include "shell/tables/field_text.h"
#include "store/field_moves.h"

namespace shell {

// Assigns one destination column by the text rules: the source column read as text, a constant text or a
// logical. `value` holds the text in transit (reused, so a record costs no allocation per value).
void AssignByTextRules(const Assignment& a, const AdsTable& source, AdsTable& destination,
                       std::string& value);

// Whether a step's assignments may skip the text rules at all, and how each one does (kTextRules for
// anything but a source column, and for a column the tables do not hold). The run's transfer and the
// check (check.h) both go by these, so the check looks at the text rules exactly where the run uses them.
bool MayBypass(std::span<const Assignment> assignments, const AdsTable& source, const AdsTable& destination);
Bypass BypassOf(const Assignment& a, const AdsTable& source, const AdsTable& destination);
// Builds into `moves` the run's byte moves for `assignments`, sealed, each tagged with its assignment's
// index, and returns how each assignment is done; when MayBypass says no, `moves` stays empty and every
// assignment takes the text rules.
std::vector<Bypass::Kind> PlanMoves(std::span<const Assignment> assignments, AdsTable& source,
                                    AdsTable& destination, std::optional<store::FieldMoves>& moves);

class RecordTransfer {
 public:
  // Both tables open, and open while the transfer lives. With `compiled` false every assignment takes the
  // text rules, as the reference the byte moves answer to.
  RecordTransfer(std::span<const Assignment> assignments, AdsTable& source, AdsTable& destination, bool compiled);

  // Copies the source's records from its current one on, at most `limit`: for each, a new destination
  // record with every column assigned, the destination's Post and the source's Next. `copied` grows by one
  // per record stored, also when something throws (the record being built is then not stored).
  void Copy(std::uint64_t limit, std::uint64_t& copied);

  // Builds the record Copy would store for the source's current record and leaves it in the destination's
  // record buffer, unstored, the source not moved (--verify sets it beside the stored record; what the store
  // adds when it stores a record, the flag, the autoincrement number and the blobs' places, is not in it).
  // Throws as Copy would. Returns the texts cut to fit in it.
  std::size_t BuildRecord();

  // How many assignments skip the text rules (for tests).
  std::size_t CompiledCount() const;

 private:
  void PrepareStartingRecord(std::vector<bool>& byTextRules);
  void ByTextRules(const Assignment& a);
  // Without byte moves: a new destination record, every column by the text rules.
  void Build();
  // After the moves: the values they left (`refused`) and the columns the text rules store, in order.
  void Finish(const std::vector<int>& refused);

  AdsTable& source_;
  AdsTable& destination_;
  std::vector<Assignment> assignments_;
  std::vector<int> textRules_;             // indices into assignments_ of those the text rules store, in order
  std::optional<store::FieldMoves> moves_;  // the rest, when compiled
  std::size_t skipped_ = 0;                // assignments that need nothing per record
  std::string value_;                      // the text in transit, reused for every value
};

}  // namespace shell
