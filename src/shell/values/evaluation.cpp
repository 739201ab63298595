/*
 * Works out what an assignment would store, without storing it. Evaluate obtains the text, or
 * takes a logical directly, and has the destination parse it; a parse that throws becomes a
 * refusal in the result. ReadBack turns the parsed value into text again for comparison, and the
 * label functions name the two ends for reports.
 */
#include "shell/values/evaluation.h"

#include <exception>

#include "shell/tables/printable.h"
#include "shell/tables/table_names.h"

namespace shell {

Evaluation Evaluate(const Assignment& a, const AdsTable& source, const AdsTable& destination, std::string& value) {
  Evaluation e;
  switch (a.kind) {
    case plans::AssignRun::kNotAssigned: return e;
    case plans::AssignRun::kSource:
      // This read stands outside the try below, so a failure to read the source reaches the caller
      // and is not taken for a refusal by the destination.
      source.ReadText(a.source, value);
      // A view into the caller's string: it holds only until `value` is changed, for instance by
      // the next Evaluate with the same string.
      e.text = value;
      break;
    case plans::AssignRun::kText: e.text = a.text; break;
    case plans::AssignRun::kLogical: {
      const AdsTable::Binding* b = destination.FindBinding(a.destination);
      if (b != nullptr && b->column->type == layouts::FieldType::ftBoolean) {
        e.outcome = Evaluation::kStores;
        e.value.kind = FieldValue::kLogical;
        e.value.logical = a.logical;
        return e;
      }
      // Any other column takes the logical's text form.
      e.text = LogicalText(a.logical);
      break;
    }
  }
  try {
    e.value = destination.ParseFor(a.destination, e.text, &e.cut);
    e.outcome = Evaluation::kStores;
  } catch (const std::exception& failure) {
    e.outcome = Evaluation::kRefused;
    e.refusal = failure.what();
  }
  return e;
}

void Evaluation::ReadBack(std::string& out) const {
  out.clear();
  // A refused or unassigned column gives the same empty text as a null, so a caller that must tell
  // them apart looks at `outcome`.
  if (outcome != kStores) return;
  switch (value.kind) {
    case FieldValue::kNull:
    case FieldValue::kIgnored: return;
    case FieldValue::kText: {
      // The store pads a text with blanks and reads it back without them.
      const std::size_t last = value.text.find_last_not_of(' ');
      // "AB" with two blanks after it has its last other character at index 1 and keeps 2
      // characters; a text of blanks alone stays empty.
      if (last != std::string_view::npos) out.assign(value.text.substr(0, last + 1));
      return;
    }
    case FieldValue::kInteger: FormatInteger(value.integer, out); return;
    case FieldValue::kDouble: FormatFloat(value.number, out); return;
    case FieldValue::kDate: FormatDate(value.julianDay, out); return;
    case FieldValue::kLogical: FormatLogical(value.logical, out); return;
    // Unlike a text, a blob keeps its trailing blanks.
    case FieldValue::kBlob: out.assign(value.text); return;
  }
}

std::string FromLabel(const Assignment& a, const AdsTable& source) {
  switch (a.kind) {
    case plans::AssignRun::kSource: return "source column " + ColumnLabel(source, a.source);
    case plans::AssignRun::kText: return "the constant '" + Printable(a.text) + "'";
    case plans::AssignRun::kLogical: return "the constant '" + std::string(LogicalText(a.logical)) + "'";
    case plans::AssignRun::kNotAssigned: break;
  }
  return "nothing";
}

std::string ToLabel(const Assignment& a, const AdsTable& destination) {
  return "destination column " + ColumnLabel(destination, a.destination);
}

}  // namespace shell
