#include "fuzz/table_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "shell/tables/field_text.h"
#include "store/table.h"
#include "store/testing/mem_fs.h"

namespace fuzz {
namespace {

constexpr std::string_view kLabel = "fuzz";
const std::filesystem::path kInFolder = "/in";
const std::filesystem::path kOutFolder = "/out";
// A write far past the end of a file would be a store fault, but must not exhaust memory here.
constexpr std::uint64_t kMaxBytes = std::uint64_t{256} << 20;

std::vector<std::byte> AsBytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::byte> out(bytes.size());
  std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::uint8_t b) { return std::byte{b}; });
  return out;
}

[[noreturn]] void Broken(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "store contract broken: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Every refusal names the table component and stays within the engine's message limit.
void CheckRefusal(const store::StoreError& e) {
  std::string_view message = e.what();
  if (message.size() > store::kMaxMessage) Broken("message longer than kMaxMessage:", message);
  if (!message.starts_with(std::string(kLabel) + ": ")) Broken("message without the label:", message);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Reads one field the way the run does: the getter of its type, then its text form.
void ReadField(const store::Table& table, int col, store::AdtType type, std::string& text, std::string& blob) {
  using T = store::AdtType;
  text.clear();
  const bool null = table.IsNull(col);
  switch (type) {
    case T::kCharacter:
    case T::kCICharacter:
      text = table.GetText(col);
      break;
    case T::kLogical: {
      const bool value = table.GetLogical(col);
      if (!null) shell::FormatLogical(value, text);
      break;
    }
    case T::kDate: {
      const std::int32_t jdn = table.GetDate(col);
      if (!null) shell::FormatDate(jdn, text);
      break;
    }
    case T::kInteger:
    case T::kShortInt:
    case T::kAutoInc: {
      const std::int64_t value = table.GetInteger(col);
      if (!null) shell::FormatInteger(value, text);
      break;
    }
    case T::kDouble:
    case T::kCurDouble:
    case T::kMoney: {
      const double value = table.GetDouble(col);
      if (!null) shell::FormatFloat(value, text);
      break;
    }
    case T::kTime:
      (void)table.GetTime(col);
      break;
    case T::kMemo:
    case T::kBinary:
    case T::kImage:
      table.GetBlob(col, blob);
      if (null && !blob.empty()) Broken("a NULL blob read with content");
      break;
    default:
      break;  // other codes open but have no getter the run uses
  }
}

// Walks every live record and reads every field. A failing field does not end the walk: a table that
// refused one blob must still serve the next field.
void ReadAll(store::Table& table) {
  const auto& columns = table.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (table.FindColumn(columns[c].name) < 0) Broken("a column not found by its own name:", columns[c].name);
  }
  std::string text;
  std::string blob;
  std::uint64_t walked = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++walked;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      try {
        ReadField(table, static_cast<int>(c), columns[c].type, text, blob);
      } catch (const store::StoreError& e) {
        CheckRefusal(e);
      }
    }
  }
  if (walked != table.LiveRecordCount()) Broken("walk and LiveRecordCount disagree");
}

// The bulk copy the run performs between tables of one layout: into a new table of the same columns.
void CopyAll(store::Table& source, testing_store::MemFileSystem& fs) {
  std::vector<store::ColumnSpec> specs;
  for (const auto& c : source.columns()) specs.push_back({c.name, c.type, c.length, c.decimals});
  const auto file = kOutFolder / "COPY.ADT";
  try {
    store::Table::Create(file, specs, fs);
  } catch (const store::StoreError&) {
    return;  // a layout the writer does not create (unknown type codes, odd widths)
  }
  try {
    auto copy = store::Table::Open(kOutFolder, "COPY.ADT", store::OpenMode::kExclusive, kLabel, fs);
    copy->AppendAllFrom(source);
    copy->Flush();
    ReadAll(*copy);
    if (copy->LiveRecordCount() != source.LiveRecordCount()) Broken("bulk copy changed the record count");
  } catch (const store::StoreError& e) {
    CheckRefusal(e);
  }
}

}  // namespace

std::vector<std::uint8_t> PackInput(std::span<const std::uint8_t> table, std::span<const std::uint8_t> memo) {
  const auto n = static_cast<std::uint32_t>(table.size());
  std::vector<std::uint8_t> out(4 + table.size() + memo.size());
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(table.begin(), table.end(), out.begin() + 4);
  std::copy(memo.begin(), memo.end(), out.begin() + 4 + static_cast<std::ptrdiff_t>(table.size()));
  return out;
}

bool ReadTableFromBytes(std::span<const std::uint8_t> input, bool expectOpen) {
  if (input.size() < 4) return false;
  const std::size_t tableSize = std::min<std::size_t>(ReadU32(input), input.size() - 4);
  const auto table = input.subspan(4, tableSize);
  const auto memo = input.subspan(4 + tableSize);

  testing_store::MemFileSystem fs;
  fs.capacity = kMaxBytes;
  fs.Put(kInFolder / "T.ADT", AsBytes(table));
  if (!memo.empty()) fs.Put(kInFolder / "T.ADM", AsBytes(memo));

  std::unique_ptr<store::Table> source;
  try {
    source = store::Table::Open(kInFolder, "T.ADT", store::OpenMode::kShared, kLabel, fs);
  } catch (const store::StoreError& e) {
    CheckRefusal(e);
    if (expectOpen) Broken("a real table refused:", e.what());
    return false;
  }
  try {
    ReadAll(*source);
  } catch (const store::StoreError& e) {
    CheckRefusal(e);
    if (expectOpen) Broken("a real table refused while reading:", e.what());
    return true;
  }
  CopyAll(*source, fs);
  return true;
}

}  // namespace fuzz
