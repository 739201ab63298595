/*
 * Builds a random record copy step from the input, runs it through two implementations and aborts
 * when their results differ. Reader turns the bytes into choices: MakeStep picks the columns and
 * assignments, then MakeValue fills the source records. Run builds both tables in a file system of
 * its own, copies the records and returns an Outcome, so the two runs share nothing but the step
 * and the records. CopyRecordsBothWays compares the two outcomes. Choices are read in a fixed
 * order, so adding, dropping or moving a read changes what a saved input means.
 */
#include "fuzz/transfer_harness.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "shell/tables/ads.h"
#include "shell/values/record_transfer.h"
#include "store/coding.h"
#include "store/table.h"
#include "store/testing/mem_fs.h"

namespace fuzz {
namespace {

using layouts::FieldType;
using store::AdtType;

const std::filesystem::path kFolder = "/data";

// The input, read a byte at a time; past its end every byte reads as zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> input) : input_(input) {}
  std::uint8_t Byte() { return at_ < input_.size() ? input_[at_++] : 0; }
  // Low byte first: the bytes 01 02 give 0x0201. At most 8 bytes fit the word.
  std::uint64_t Word(int bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < bytes; ++i) word |= std::uint64_t{Byte()} << (8 * i);
    return word;
  }
  // 0 .. n - 1
  int Below(int n) { return Byte() % n; }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t at_ = 0;
};

// A column as the disk holds it and as the layout binds it.
struct Col {
  std::string name;
  AdtType type;
  std::uint16_t length;
  FieldType layoutType;
  // Set for strings alone; the other kinds leave it 0.
  int layoutSize = 0;
};

// The column kinds of the tables the programs convert, with the layout types each is bound as.
Col MakeColumn(Reader& in, std::string name) {
  // The width is drawn before the kind, so it takes two bytes of input even for kinds of a fixed
  // length. One choice in four allows up to 100, the others stop at 20.
  const std::uint16_t width = static_cast<std::uint16_t>(in.Below(4) == 0 ? 1 + in.Below(100) : 1 + in.Below(20));
  switch (in.Below(12)) {
    case 0:
    case 1:
    case 2: {
      // Layout sizes at, below and above the width on disk (the binding keeps the smaller).
      const int size = std::max(1, width + in.Below(5) - 2);
      return {name, in.Below(2) ? AdtType::kCharacter : AdtType::kCICharacter, width, FieldType::ftString, size};
    }
    // Bound as ftSmallint, the four bytes on disk can hold values that a 16-bit field cannot.
    case 3: return {name, AdtType::kInteger, 4, in.Below(3) == 0 ? FieldType::ftSmallint : FieldType::ftInteger};
    case 4: return {name, AdtType::kShortInt, 2, in.Below(2) ? FieldType::ftSmallint : FieldType::ftInteger};
    case 5: return {name, AdtType::kAutoInc, 4, FieldType::ftAutoInc};
    case 6: return {name, AdtType::kInteger, 4, FieldType::ftAutoInc};
    case 7: return {name, AdtType::kDouble, 8, FieldType::ftFloat};
    case 8: return {name, AdtType::kCurDouble, 8, FieldType::ftCurrency};
    case 9: return {name, AdtType::kMoney, 8, FieldType::ftCurrency};
    case 10: return {name, AdtType::kDate, 4, FieldType::ftDate};
    default: return {name, AdtType::kLogical, 1, FieldType::ftBoolean};
  }
}

// A value for a field of `col`: raw bytes, or one of the shapes the rules tell apart.
std::vector<std::byte> MakeValue(Reader& in, const Col& col) {
  // Shape 0 keeps the raw bytes, 1 to 3 select a form within the column's type. Integer and money
  // columns have no forms, so they stay raw under each shape.
  const int shape = in.Below(6) == 0 ? 0 : 1 + in.Below(3);
  std::vector<std::byte> bytes(col.length);
  for (auto& b : bytes) b = std::byte{in.Byte()};
  if (shape != 0) {
    switch (col.type) {
      case AdtType::kCharacter:
      case AdtType::kCICharacter:
        // Letters, blanks and NULs; text up to a place, then blanks; blanks only or NULs only.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          const auto b = static_cast<std::uint8_t>(bytes[i]);
          // Spreads the byte values over the classes: 27 becomes 'B', 100 a blank, 200 a NUL, and
          // 224 and up stay as they are, which brings in bytes outside ASCII.
          bytes[i] = std::byte{static_cast<std::uint8_t>(b < 96 ? 'A' + b % 26 : b < 176 ? ' ' : b < 224 ? 0 : b)};
        }
        // The blanks may start anywhere from 0 (an all blank field) to the full length (no blanks
        // added), hence the + 1.
        if (shape == 1) std::fill(bytes.begin() + in.Below(col.length + 1), bytes.end(), std::byte{' '});
        if (shape == 2) std::fill(bytes.begin(), bytes.end(), in.Below(2) ? std::byte{' '} : std::byte{0});
        break;
      case AdtType::kDouble:
      case AdtType::kCurDouble: {
        // A decimal of a few places, near the short decimals the moves keep without asking.
        const auto whole = static_cast<std::int64_t>(in.Word(7)) - (std::int64_t{1} << 55);
        // whole lies in -2^55 .. 2^55 - 1, and the shift by 0 to 55 bits varies its magnitude. A
        // shifted value of 12345 with two places becomes 123.45.
        double value = static_cast<double>(whole >> in.Below(56));
        for (int places = in.Below(7); places > 0; --places) value /= 10;
        // One representable step upwards: a value right beside the short decimal, but no longer
        // equal to it.
        if (shape == 3) value = std::nextafter(value, 1e300);
        store::coding::EncodeFixed64(bytes, std::bit_cast<std::uint64_t>(value));
        break;
      }
      case AdtType::kDate: {
        const std::int32_t first = store::JulianDay(1, 1, 1);
        const std::int32_t last = store::JulianDay(9999, 12, 31);
        // Shape 1 is a day within the years 1 to 9999; three bytes reach 16777215, more than the
        // days in that range. Shape 2 is either limit or up to two days outside it, and shape 3 is
        // day 0.
        const std::int32_t day = shape == 1 ? first + static_cast<std::int32_t>(in.Word(3) % (last - first + 1))
                                 : shape == 2 ? (in.Below(2) ? first - in.Below(3) : last + in.Below(3))
                                              : 0;
        store::coding::EncodeFixed32(bytes, static_cast<std::uint32_t>(day));
        break;
      }
      case AdtType::kLogical:
        // Five letters or digits for true, five for false, then a blank and a question mark. The
        // index stops at 11, so the literal's closing NUL is not picked.
        bytes[0] = std::byte{static_cast<std::uint8_t>("TtYy1FfNn0 ?"[in.Below(12)])};
        break;
      default:
        break;
    }
  }
  return bytes;
}

// The disk side of the columns; layoutType and layoutSize go into Layout instead, so the two
// descriptions of one column can disagree on purpose.
std::vector<store::ColumnSpec> Specs(const std::vector<Col>& cols) {
  std::vector<store::ColumnSpec> specs;
  for (const Col& c : cols) specs.push_back({c.name, c.type, c.length});
  return specs;
}

// Columns are numbered from 1 here, and the destination and source numbers of the assignments in
// MakeStep count the same way.
std::vector<layouts::Column> Layout(const std::vector<Col>& cols) {
  std::vector<layouts::Column> layout;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    layout.push_back({static_cast<int>(i + 1), cols[i].name, cols[i].layoutType, cols[i].layoutSize});
  }
  return layout;
}

struct Step {
  std::vector<Col> from;
  std::vector<Col> to;
  std::vector<shell::Assignment> assignments;
  std::uint64_t run = 1;  // records per call of Copy
};

Step MakeStep(Reader& in) {
  Step step;
  const int pairs = 1 + in.Below(6);
  for (int i = 0; i < pairs; ++i) step.from.push_back(MakeColumn(in, "S" + std::to_string(i)));
  // Mostly the same kinds on both sides, so that the byte moves and their blocks come into play.
  for (int i = 0; i < pairs; ++i) {
    Col to = in.Below(6) == 0 ? MakeColumn(in, "") : step.from[static_cast<std::size_t>(i)];
    to.name = "D" + std::to_string(i);
    step.to.push_back(to);
    if (in.Below(4) == 0) step.to.push_back(MakeColumn(in, "G" + std::to_string(i)));  // a gap
  }
  for (std::size_t d = 0; d < step.to.size(); ++d) {
    const int destination = static_cast<int>(d + 1);
    // Each destination column gets exactly one assignment. A D column takes its own partner for 0
    // to 5, a random source column for 6 and a text for 7. A gap column draws 7 to 9 and so gets a
    // constant.
    const int kind = step.to[d].name[0] == 'D' ? in.Below(8) : 7 + in.Below(3);
    if (kind < 7) {
      // The partner's index is read from the name: "D3" gives 3, hence source column 4. This
      // relies on the names set above.
      const int source = 1 + (kind < 6 ? std::stoi(step.to[d].name.substr(1)) : in.Below(pairs));
      step.assignments.push_back({plans::AssignRun::kSource, destination, source, {}, false});
    } else {
      // Constants may be cut to fit their column: each record counts the cut, as the text rules count it.
      static constexpr std::string_view kTexts[] = {"", "ab", "12", "  7", "x", "1.5", "2024-02-29", "True",
                                                    "abcdefghijkl"};
      // Reached by gap columns only, since the kind of a D column ends at 7.
      if (kind == 9) {
        step.assignments.push_back({plans::AssignRun::kLogical, destination, 0, {}, in.Below(2) == 1});
      } else {
        step.assignments.push_back({plans::AssignRun::kText, destination, 0, kTexts[in.Below(9)], false});
      }
    }
  }
  // Assignments in an order of their own, as some plans write them.
  if (in.Below(4) == 0 && step.assignments.size() > 1) {
    // The first assignment moves to the end: 1 2 3 becomes 2 3 1.
    std::rotate(step.assignments.begin(), step.assignments.begin() + 1, step.assignments.end());
  }
  step.run = 1 + in.Below(4);
  return step;
}

// What one run leaves behind for the comparison. failure is empty when nothing was thrown, and
// copied and file then still count after a failure too.
struct Outcome {
  std::string failure;
  std::vector<std::byte> file;
  std::uint64_t copied = 0;
  std::uint64_t cut = 0;
};

[[noreturn]] void Differ(std::string_view what, const std::string& compiled, const std::string& text) {
  std::fprintf(stderr, "the byte moves and the text rules differ in %.*s:\n  moves: %s\n  text rules: %s\n",
               static_cast<int>(what.size()), what.data(), compiled.c_str(), text.c_str());
  std::abort();
}

// A source record: each field's bytes.
using Record = std::vector<std::vector<std::byte>>;

// Creating and filling the tables happens outside the try block, so an exception there escapes and
// ends the fuzzer. Only what is thrown while opening or copying becomes an outcome to compare.
Outcome Run(const Step& step, const std::vector<Record>& records, bool compiled) {
  testing_store::MemFileSystem fs;
  store::Table::Create(kFolder / "S.ADT", Specs(step.from), fs);
  store::Table::Create(kFolder / "D.ADT", Specs(step.to), fs);
  {
    // This table lives in a block of its own, so its exclusive open is over before the connection
    // below opens the same file.
    auto table = store::Table::Open(kFolder, "S.ADT", store::OpenMode::kExclusive, "Fill", fs);
    for (const Record& record : records) {
      table->StartNew();
      auto buffer = table->RecordBufferBytes();
      for (std::size_t c = 0; c < record.size(); ++c) {
        // Writes the bytes straight into the record buffer, past any typed setter, so that
        // malformed values reach the copy. Each value is as long as its column, because MakeValue
        // sized it so.
        std::memcpy(buffer.data() + table->columns()[c].offset, record[c].data(), record[c].size());
      }
      table->Post();
    }
  }
  const std::vector<layouts::Column> fromLayout = Layout(step.from);
  const std::vector<layouts::Column> toLayout = Layout(step.to);
  const plans::TableComponent fromComponent{"FromS", plans::Side::kSource, "S.ADT", fromLayout};
  const plans::TableComponent toComponent{"ToD", plans::Side::kDestination, "D.ADT", toLayout};
  Outcome outcome;
  {
    shell::AdsConnection from("AdsConnectionFrom", fs);
    shell::AdsConnection to("AdsConnectionTo", fs);
    from.SetConnectPath(kFolder.string());
    to.SetConnectPath(kFolder.string());
    shell::AdsTable source(fromComponent, from);
    shell::AdsTable destination(toComponent, to);
    try {
      source.Open();
      destination.Open();
      shell::RecordTransfer transfer(step.assignments, source, destination, compiled);
      source.First();
      while (!source.Eof()) transfer.Copy(step.run, outcome.copied);
    } catch (const std::exception& e) {
      outcome.failure = e.what();
    }
    outcome.cut = destination.TextsCut();
    to.Disconnect();
    from.Disconnect();
  }
  // Read after the tables and connections of the block above are gone, so the bytes are the final
  // ones.
  outcome.file = fs.Bytes(kFolder / "D.ADT");
  return outcome;
}

}  // namespace

void CopyRecordsBothWays(std::span<const std::uint8_t> input) {
  Reader in(input);
  const Step step = MakeStep(in);
  // 0 to 15 records; with none, the copy loop is not entered and the runs compare destinations
  // without copied records.
  std::vector<Record> records(static_cast<std::size_t>(in.Below(16)));
  for (Record& record : records) {
    for (const Col& c : step.from) record.push_back(MakeValue(in, c));
  }
  const Outcome moves = Run(step, records, true);
  const Outcome text = Run(step, records, false);
  if (moves.failure != text.failure) Differ("the failure", moves.failure, text.failure);
  if (moves.copied != text.copied) {
    Differ("the records stored", std::to_string(moves.copied), std::to_string(text.copied));
  }
  if (moves.cut != text.cut) Differ("the texts cut", std::to_string(moves.cut), std::to_string(text.cut));
  if (moves.file != text.file) {
    // The form with both ends copes with files of different length: if one is the start of the
    // other, the position reported is the shorter one's length.
    const auto at = std::mismatch(moves.file.begin(), moves.file.end(), text.file.begin(), text.file.end());
    Differ("the destination file's bytes", "from byte " + std::to_string(at.first - moves.file.begin()),
           "(" + std::to_string(text.file.size()) + " bytes in all)");
  }
}

}  // namespace fuzz
