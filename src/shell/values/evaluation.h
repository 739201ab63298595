#pragma once
// What one assignment gives its destination column, worked out without storing anything: the text the
// column is given, and what the column stores of it, or the message it refuses it with. The one place
// that says so for the check, for the lines that tell where a run failed, and for --verify, which compares
// what a 6.xx table holds with what the run makes of the old one. The run stores through the same rules
// (AdsTable::AssignText and AssignLogical); its byte moves are tested against them.

#include <string>
#include <string_view>

#include "shell/tables/ads.h"
#include "shell/tables/field_text.h"
#include "shell/values/record_transfer.h"

namespace shell {

struct Evaluation {
  enum Outcome { kNotAssigned, kStores, kRefused } outcome = kNotAssigned;
  std::string_view text;  // the text the column is given (a source value read as text, a constant,
                          // "True"/"False"); empty for a logical stored in a logical column as it is
  FieldValue value;       // kStores: what the column stores
  bool cut = false;       // kStores: a text column keeps less of the text than it was given
  std::string refusal;    // kRefused: the column's message

  // The text the destination column reads as once `value` is stored (field_text.h, "Read as text"); an
  // autoincrement column reads as the number the store gives, which an assignment never decides.
  void ReadBack(std::string& out) const;
};

// `value` holds the text in transit; the evaluation's text may point into it.
Evaluation Evaluate(const Assignment& a, const AdsTable& source, const AdsTable& destination, std::string& value);

// "source column 5 'NAME'" or "the constant 'N'", and "destination column 7 'NAME'", as reports name an
// assignment's two ends.
std::string FromLabel(const Assignment& a, const AdsTable& source);
std::string ToLabel(const Assignment& a, const AdsTable& destination);

}  // namespace shell
