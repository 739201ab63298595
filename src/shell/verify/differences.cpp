/*
 * Puts stored values and bytes into the text that the comparisons match and show. StoredValue
 * gives a column's value in a form where equal texts stand for equal readings, while ByteRun shows
 * where two byte runs part, for differences a reading might hide. The functions keep no state;
 * only Differences gathers results, in the verdict it was given.
 */
#include "shell/verify/differences.h"

#include <algorithm>
#include <charconv>

#include "shell/tables/field_text.h"

namespace shell {
namespace {

std::string HexOf(std::span<const std::byte> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::byte b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(digits[static_cast<unsigned>(b) >> 4]);
    text.push_back(digits[static_cast<unsigned>(b) & 15]);
  }
  return text;
}

}  // namespace

// Null gives the empty text and any other value starts with '=', so a null and an empty string
// stay apart: "" against "=". Callers that need the bare contents or their size must take off that
// one character.
void StoredValue(const store::Table& t, int col, std::string& out) {
  out.clear();
  if (t.IsNull(col)) return;
  out.push_back('=');
  switch (store::FamilyOf(t.columns()[static_cast<std::size_t>(col)].type)) {
    case store::TypeFamily::kText: out.append(t.GetText(col)); return;
    case store::TypeFamily::kWhole: out.append(std::to_string(t.GetInteger(col))); return;
    case store::TypeFamily::kFloating: {
      // The shortest text that reads back as the same double: every bit shows.
      char text[40];
      // The shortest form of a double needs at most 24 characters, so the buffer cannot run out.
      const auto end = std::to_chars(text, text + sizeof text, t.GetDouble(col)).ptr;
      out.append(text, end);
      return;
    }
    case store::TypeFamily::kDate: FormatDate(t.GetDate(col), out); return;
    case store::TypeFamily::kLogical: FormatLogical(t.GetLogical(col), out); return;
    case store::TypeFamily::kTime: out.append(std::to_string(t.GetTime(col))); return;
    case store::TypeFamily::kTimeStamp:
      FormatDate(t.GetDate(col), out);
      out.append(" " + std::to_string(t.GetTime(col)));
      return;
    case store::TypeFamily::kBlob: {
      std::string blob;
      t.GetBlob(col, blob);
      out.append(blob);
      return;
    }
    case store::TypeFamily::kUnknown: return;
  }
}

store::memo::BlobPointer PointerIn(std::span<const std::byte> record, const store::ColumnInfo& c) {
  store::memo::BlobPointer p;
  p.DecodeFrom(record.subspan(c.offset, store::memo::kPointerSize));
  return p;
}


std::string ByteRun(std::string_view what, std::span<const std::byte> expected, std::span<const std::byte> found) {
  const std::size_t common = std::min(expected.size(), found.size());
  // Only the common length is searched, which keeps both iterators in range. If one side is the
  // start of the other, `first` is that length: 3 bytes against 5 gives byte 3, with "[]" for the
  // shorter side.
  const std::size_t first = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common), found.begin()).first -
      expected.begin());
  // Near the start there is less to show before the difference: 41 42 43 44 against 41 00 43 44
  // has `first` 1 and `from` 0, giving "41 [42 43 44]" and "41 [00 43 44]" with no dots.
  const std::size_t from = first > 2 ? first - 2 : 0;
  auto side = [&](std::span<const std::byte> bytes) {
    const std::size_t to = std::min(bytes.size(), first + 8);
    std::string text = from > 0 ? "... " : "";
    text += HexOf(bytes.subspan(from, first - from));
    if (first > from) text += ' ';
    text += "[" + HexOf(bytes.subspan(first, to - first)) + "]";
    if (to < bytes.size()) text += " ...";
    return text;
  };
  std::string run = std::string(what) + " differ from byte " + std::to_string(first) + " of " + std::to_string(expected.size());
  if (found.size() != expected.size()) run += " (found " + std::to_string(found.size()) + ")";
  return run + ": expected " + side(expected) + ", found " + side(found);
}

plans::TableComponent ReadOnly(const plans::TableComponent& c) {
  plans::TableComponent copy = c;
  copy.side = plans::Side::kSource;
  return copy;
}

void Differences::AddPrefixIfDiffers(std::uint64_t record, std::span<const std::byte> expected,
                                     std::span<const std::byte> found) {
  constexpr std::size_t kPrefix = store::format::kRecordPrefixSize;
  if (std::equal(expected.begin(), expected.begin() + kPrefix, found.begin())) return;
  // Key -1 stays clear of the column numbers, which start at 1, and of 0 for the record count.
  Add(-1, "the record prefix", record, "", "", ByteRun("stored bytes", expected.first(kPrefix), found.first(kPrefix)));
}

}  // namespace shell
