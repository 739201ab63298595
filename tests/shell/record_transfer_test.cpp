// The compiled record transfer answers to the text rules: for every pair of column kinds it moves bytes
// for, and for pairs it leaves to the text rules, a run with byte moves and a run with the text rules only
// store the same destination file, byte for byte, and fail with the same message.

#include "shell/values/record_transfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "shell/tables/field_text.h"
#include "store/coding.h"
#include "store/field_codec.h"
#include "store/table.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using layouts::Column;
using layouts::FieldType;
using store::AdtType;
using Bytes = std::vector<std::byte>;

// --- raw field values ---
Bytes Chars(std::string_view text) {
  Bytes b(text.size());
  std::memcpy(b.data(), text.data(), text.size());
  return b;
}
Bytes I32(std::int64_t v) {
  Bytes b(4);
  store::coding::EncodeFixed32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  return b;
}
Bytes I16(std::int64_t v) {
  Bytes b(2);
  store::coding::EncodeFixed16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  return b;
}
Bytes Bits(std::uint64_t bits) {
  Bytes b(8);
  store::coding::EncodeFixed64(b, bits);
  return b;
}
Bytes F64(double v) { return Bits(std::bit_cast<std::uint64_t>(v)); }
Bytes Day(int y, int m, int d, int offset = 0) { return I32(store::JulianDay(y, m, d) + offset); }

// A column on disk and in the layout.
struct Col {
  std::string name;
  AdtType type;
  std::uint16_t length;
  FieldType layoutType;
  int layoutSize = 0;
};

struct Case {
  std::string name;
  std::vector<Col> from;
  std::vector<Col> to;
  std::vector<Assignment> assignments;
  std::vector<std::vector<Bytes>> rows;  // raw source fields, one vector per record
  std::size_t compiled;                  // assignments expected to move bytes
};

struct Outcome {
  std::string failure;
  Bytes file;
  std::size_t compiled = 0;
  std::uint64_t copied = 0;  // records stored, as the run counts them
  std::uint64_t cut = 0;     // texts cut in them
};

class RecordTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("shell_transfer_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::vector<store::ColumnSpec> Specs(const std::vector<Col>& cols) {
    std::vector<store::ColumnSpec> specs;
    for (const Col& c : cols) specs.push_back({c.name, c.type, c.length});
    return specs;
  }
  static std::vector<Column> Layout(const std::vector<Col>& cols) {
    std::vector<Column> layout;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      layout.push_back({static_cast<int>(i + 1), cols[i].name, cols[i].layoutType, cols[i].layoutSize});
    }
    return layout;
  }

  // Runs the record copy of `c` in a folder of its own, with byte moves or with the text rules only.
  Outcome Run(const Case& c, bool compiled) {
    const fs::path folder = root_ / (compiled ? "compiled" : "text");
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Table::Create(folder / "S.ADT", Specs(c.from), store::FileSystem::System());
    store::Table::Create(folder / "D.ADT", Specs(c.to), store::FileSystem::System());
    {
      auto table = store::Table::Open(folder, "S.ADT", store::OpenMode::kExclusive, "Fill", store::FileSystem::System());
      for (const auto& row : c.rows) {
        table->StartNew();
        auto record = table->RecordBufferBytes();
        for (std::size_t i = 0; i < row.size(); ++i) {
          const store::ColumnInfo& info = table->columns()[i];
          EXPECT_EQ(row[i].size(), info.length) << c.name << ": column " << i + 1;
          std::memcpy(record.data() + info.offset, row[i].data(), std::min<std::size_t>(row[i].size(), info.length));
        }
        table->Post();
      }
    }
    const std::vector<Column> fromLayout = Layout(c.from);
    const std::vector<Column> toLayout = Layout(c.to);
    const plans::TableComponent fromComponent{"FromS", plans::Side::kSource, "S.ADT", fromLayout};
    const plans::TableComponent toComponent{"ToD", plans::Side::kDestination, "D.ADT", toLayout};
    Outcome outcome;
    {
      AdsConnection from("AdsConnectionFrom", store::FileSystem::System());
      AdsConnection to("AdsConnectionTo", store::FileSystem::System());
      from.SetConnectPath(folder.string());
      to.SetConnectPath(folder.string());
      AdsTable source(fromComponent, from);
      AdsTable destination(toComponent, to);
      source.Open();
      destination.Open();
      if (compiled) ExpectCheckAgrees(c, source, destination);
      try {
        RecordTransfer transfer(c.assignments, source, destination, compiled);
        outcome.compiled = transfer.CompiledCount();
        // As the run copies: records in runs (of three here, so that runs end and start inside a table).
        source.First();
        while (!source.Eof()) transfer.Copy(3, outcome.copied);
      } catch (const std::exception& e) {
        outcome.failure = e.what();
      }
      outcome.cut = destination.TextsCut();
      to.Disconnect();
      from.Disconnect();
    }
    std::ifstream in(folder / "D.ADT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    outcome.file = Chars(bytes);
    return outcome;
  }

  // The check looks at the text rules only where the moves do not vouch for a value: every value a move
  // neither refuses nor cuts passes the text rules, uncut, and a move cuts exactly the texts they cut.
  static void ExpectCheckAgrees(const Case& c, AdsTable& source, AdsTable& destination) {
    if (!MayBypass(c.assignments, source, destination)) return;
    store::FieldMoves moves = destination.MovesFrom(source, BypassChecks());
    std::vector<bool> bypassed(c.assignments.size());
    for (std::size_t i = 0; i < c.assignments.size(); ++i) {
      const Assignment& a = c.assignments[i];
      const Bypass bypass = BypassOf(a, source, destination);
      bypassed[i] = bypass.kind != Bypass::kTextRules;
      if (bypass.kind == Bypass::kMove) {
        moves.Add(bypass.move, a.source - 1, a.destination - 1, static_cast<std::size_t>(bypass.keep),
                  static_cast<int>(i));
      }
    }
    moves.Seal();
    std::vector<int> refused, cut;
    std::string text;
    int record = 0;
    for (source.First(); !source.Eof(); source.Next()) {
      ++record;
      moves.Check(refused, cut);
      for (std::size_t i = 0; i < c.assignments.size(); ++i) {
        if (!bypassed[i]) continue;
        const Assignment& a = c.assignments[i];
        source.ReadText(a.source, text);
        bool fails = false, cuts = false;
        try {
          cuts = destination.CheckText(a.destination, text);
        } catch (const std::exception&) {
          fails = true;
        }
        const auto flagged = [&](const std::vector<int>& tags) { return std::ranges::count(tags, int(i)) != 0; };
        SCOPED_TRACE("record " + std::to_string(record) + ", assignment " + std::to_string(i) + ": '" + text + "'");
        if (!flagged(refused)) {
          EXPECT_FALSE(fails);
        }
        EXPECT_EQ(flagged(cut), cuts);
      }
    }
  }

  void ExpectSame(const Case& c) {
    SCOPED_TRACE(c.name);
    const Outcome text = Run(c, false);
    const Outcome compiled = Run(c, true);
    EXPECT_EQ(text.compiled, 0u);
    EXPECT_EQ(compiled.compiled, c.compiled);
    EXPECT_EQ(compiled.failure, text.failure);
    EXPECT_EQ(compiled.copied, text.copied);
    EXPECT_EQ(compiled.cut, text.cut);
    EXPECT_TRUE(compiled.file == text.file) << "the destination files differ";
  }

  fs::path root_;
};

Assignment Source(int destination, int source) { return {plans::AssignRun::kSource, destination, source, {}, false}; }
Assignment Text(int destination, std::string_view text) {
  return {plans::AssignRun::kText, destination, 0, text, false};
}
Assignment Logical(int destination, bool value) { return {plans::AssignRun::kLogical, destination, 0, {}, value}; }

// One column pair, one value per run (a value the text rules refuse ends its run), two records each so
// that the AutoInc numbering and the constant written into the starting record show on both.
struct Pair {
  std::string name;
  Col from;
  Col to;
  bool moves;
  std::vector<Bytes> values;
};

TEST_F(RecordTransferTest, EveryPairStoresWhatTheTextRulesStore) {
  const Col text8{"V", AdtType::kCharacter, 8, FieldType::ftString, 8};
  const Col text5{"V", AdtType::kCharacter, 5, FieldType::ftString, 5};
  const Col ciText4{"V", AdtType::kCICharacter, 4, FieldType::ftString, 4};
  const Col text10Cut3{"V", AdtType::kCharacter, 10, FieldType::ftString, 3};
  const Col integer{"V", AdtType::kInteger, 4, FieldType::ftInteger};
  const Col integerAsSmall{"V", AdtType::kInteger, 4, FieldType::ftSmallint};
  const Col shortInt{"V", AdtType::kShortInt, 2, FieldType::ftSmallint};
  const Col shortIntAsInteger{"V", AdtType::kShortInt, 2, FieldType::ftInteger};
  const Col autoInc{"V", AdtType::kAutoInc, 4, FieldType::ftAutoInc};
  const Col integerAsAutoInc{"V", AdtType::kInteger, 4, FieldType::ftAutoInc};
  const Col dbl{"V", AdtType::kDouble, 8, FieldType::ftFloat};
  const Col curDouble{"V", AdtType::kCurDouble, 8, FieldType::ftCurrency};
  const Col money{"V", AdtType::kMoney, 8, FieldType::ftCurrency};
  const Col date{"V", AdtType::kDate, 4, FieldType::ftDate};
  const Col logical{"V", AdtType::kLogical, 1, FieldType::ftBoolean};

  const std::vector<Bytes> texts8 = {
      Chars(std::string(8, '\0')), Chars("        "), Chars("ABC     "), Chars("  AB    "), Chars("ABCDEFGH"),
      Chars(std::string("AB\0\0\0\0\0\0", 8)), Chars(std::string("A\0B     ", 8)), Chars("     XYZ"),
      Chars(std::string("\0\0\0\0\0ABC", 8)), Chars("\xe9t\xe9     "), Chars(std::string("ABCD \0 X", 8)),
      Chars("42      "), Chars("  -7    "), Chars("x       ")};
  const std::vector<Bytes> integers = {I32(store::codec::kNullInt32), I32(INT32_MIN + 1), I32(INT32_MAX), I32(0),
                                       I32(-5), I32(40000)};
  const std::vector<Bytes> shorts = {I16(store::codec::kNullInt16), I16(-32767), I16(32767), I16(0), I16(12)};
  const std::vector<Bytes> doubles = {
      Bits(store::codec::kNullDoubleBits), F64(0.1), F64(1.0 / 3), F64(1e-310), F64(-0.0), F64(0.0), F64(1e300),
      F64(-1e300), F64(DBL_MAX), F64(DBL_MIN), F64(123.45), F64(-0.000012345), F64(1e15), F64(123456789012345.0),
      F64(1234567890123456.0), F64(0.1 + 0.2), F64(922337203685477.5807), Bits(0x7ff8000000000000ULL),
      Bits(0xfff0000000000000ULL), Bits(0x7ff0000000000000ULL), Bits(0x7ff0000000000001ULL), Bits(1)};
  const std::vector<Bytes> dates = {I32(0),          Day(1, 1, 1),          Day(9999, 12, 31),
                                    Day(1, 1, 1, -1), Day(9999, 12, 31, 1), Day(2024, 2, 29),
                                    Day(1970, 1, 1),  I32(-5),              I32(INT32_MAX)};
  std::vector<Bytes> logicals;
  for (char c : std::string("TtYy1FfNn0 ?\0x", 14)) logicals.push_back(Bytes{std::byte(c)});

  const std::vector<Pair> pairs = {
      {"text -> shorter text", text8, text5, true, texts8},
      {"ci text -> text cut by the layout", ciText4, text10Cut3, true,
       {Chars("ABCD"), Chars("  AB"), Chars("    "),
        Chars(std::string("A\0\0\0", 4)), Chars(std::string(4, '\0'))}},
      {"text -> longer text", text5, text8, true, {Chars("ABCDE"), Chars("A    "), Chars(std::string(5, '\0'))}},
      {"integer -> integer", integer, integer, true, integers},
      {"shortint -> shortint", shortInt, shortInt, true, shorts},
      {"shortint -> shortint bound as integer", shortIntAsInteger, shortIntAsInteger, true, shorts},
      {"integer -> autoinc", integer, autoInc, true, integers},
      {"shortint -> integer column bound as autoinc", shortInt, integerAsAutoInc, true, shorts},
      {"integer -> double", integer, dbl, true, integers},
      {"shortint -> curdouble", shortInt, curDouble, true, shorts},
      {"double -> double", dbl, dbl, true, doubles},
      {"curdouble -> double", curDouble, dbl, true, doubles},
      {"date -> date", date, date, true, dates},
      {"logical -> logical", logical, logical, true, logicals},
      // Left to the text rules.
      {"shortint -> integer", shortInt, integer, false, shorts},
      {"integer -> shortint", integer, shortIntAsInteger, false, integers},
      {"integer -> integer bound as smallint", integer, integerAsSmall, false, integers},
      {"autoinc -> integer", autoInc, integer, false, {I32(7), I32(-1)}},
      {"double -> money", dbl, money, false, doubles},
      {"money -> double", money, dbl, false, {Bits(12345), Bits(store::codec::kNullMoney)}},
      {"text -> integer", text8, integer, false, texts8},
      {"text -> double", text8, dbl, false, texts8},
      {"integer -> text", integer, text5, false, integers},
      {"double -> text", dbl, text8, false, doubles},
      {"date -> text", date, text8, false, dates},
      {"logical -> text", logical, text5, false, logicals},
  };

  const Col id{"ID", AdtType::kAutoInc, 4, FieldType::ftAutoInc};
  const Col kindCol{"K", AdtType::kCharacter, 3, FieldType::ftString, 3};
  for (const Pair& p : pairs) {
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      Case c;
      c.name = p.name + ", value " + std::to_string(i + 1);
      c.from = {p.from};
      c.to = {id, p.to, kindCol};
      if (p.to.type == AdtType::kAutoInc) c.to = {p.to, kindCol};
      const int v = p.to.type == AdtType::kAutoInc ? 1 : 2;
      c.assignments = {Source(v, 1), Text(v + 1, "ab")};
      c.rows = {{p.values[i]}, {p.values[i]}};
      c.compiled = p.moves ? 2 : 1;
      ExpectSame(c);
    }
  }
}

TEST_F(RecordTransferTest, TheFirstFailingAssignmentInOrderFailsAsWithTheTextRules) {
  const Col a{"A", AdtType::kDouble, 8, FieldType::ftFloat};
  const Col b{"B", AdtType::kCharacter, 4, FieldType::ftString, 4};
  const Col c{"C", AdtType::kDate, 4, FieldType::ftDate};
  const std::vector<Col> to = {{"X", AdtType::kDouble, 8, FieldType::ftFloat},
                               {"Y", AdtType::kInteger, 4, FieldType::ftInteger},
                               {"Z", AdtType::kDate, 4, FieldType::ftDate},
                               {"N", AdtType::kInteger, 4, FieldType::ftInteger},
                               {"L", AdtType::kLogical, 1, FieldType::ftBoolean},
                               {"T", AdtType::kCharacter, 5, FieldType::ftString, 5}};
  const Bytes nan = Bits(0x7ff8000000000000ULL);
  const Bytes badDay = Day(1, 1, 1, -1);
  // Y <- B, X <- A, Z <- C, then constants N, L and T; once more with a constant N refuses.
  const std::vector<Assignment> order = {Source(2, 2), Source(1, 1), Source(3, 3), Text(4, "12"),
                                         Logical(5, true), Text(6, "const")};
  std::vector<Assignment> badConstant = order;
  badConstant[3] = Text(4, "zz");
  const std::vector<Bytes> good = {F64(1.5), Chars("12  "), Day(2000, 1, 1)};
  const std::vector<Case> cases = {
      {"B fails before A and C", {a, b, c}, to, order, {good, {nan, Chars("x   "), badDay}}, 5},
      {"A (NaN) fails before C", {a, b, c}, to, order, {good, {nan, Chars("3   "), badDay}}, 5},
      {"C fails", {a, b, c}, to, order, {good, {F64(0.1), Chars("3   "), badDay}}, 5},
      {"no failure", {a, b, c}, to, order, {good, {F64(0.1), Chars("3   "), Day(1, 1, 1)}}, 5},
      {"B fails before the constant", {a, b, c}, to, badConstant, {{nan, Chars("x   "), badDay}}, 4},
      {"the constant fails on the first record", {a, b, c}, to, badConstant, {good, good}, 4},
      {"no record, no failure", {a, b, c}, to, badConstant, {}, 4},
  };
  for (const Case& k : cases) ExpectSame(k);
}

// Adjacent fields of the same widths on both sides are copied together and then fixed where they lie;
// a value the move cannot vouch for is assigned over the copied bytes by the text rules.
TEST_F(RecordTransferTest, AdjacentFieldsCopiedTogetherStoreWhatTheTextRulesStore) {
  const std::vector<Col> cols = {{"T1", AdtType::kCharacter, 8, FieldType::ftString, 8},
                                 {"T2", AdtType::kCICharacter, 8, FieldType::ftString, 8},
                                 {"D", AdtType::kDate, 4, FieldType::ftDate},
                                 {"F", AdtType::kDouble, 8, FieldType::ftFloat},
                                 {"L", AdtType::kLogical, 1, FieldType::ftBoolean},
                                 {"I", AdtType::kInteger, 4, FieldType::ftInteger},
                                 {"T3", AdtType::kCharacter, 3, FieldType::ftString, 3}};
  const std::vector<Bytes> texts = {
      Chars(std::string(8, '\0')), Chars("        "), Chars("ABC     "), Chars("  AB    "), Chars("ABCDEFGH"),
      Chars(std::string("AB\0\0\0\0\0\0", 8)), Chars(std::string("A\0B  \0  ", 8)), Chars(std::string("\0\0ABC   ", 8)),
      Chars(std::string("    \0   ", 8)),
      // The edges of an eight-byte word: one NUL, one blank or a character in its last byte.
      Chars(std::string("ABCDEFG\0", 8)), Chars("ABCDEFG "), Chars(std::string("ABCDEF\0 ", 8)),
      Chars(std::string("ABCDEF \0", 8)), Chars(std::string("\0BCDEFGH", 8))};
  const std::vector<Bytes> days = {I32(0), Day(1, 1, 1), Day(9999, 12, 31), Day(2024, 2, 29)};
  const std::vector<Bytes> doubles = {Bits(store::codec::kNullDoubleBits), F64(0.1), F64(1.0 / 3), F64(-0.0),
                                      F64(1e-310), F64(-12.5), F64(0.1 + 0.2), F64(1e300)};
  const std::vector<Bytes> logicals = {Bytes{std::byte('t')}, Bytes{std::byte('0')}, Bytes{std::byte('?')},
                                       Bytes{std::byte('T')}, Bytes{std::byte(' ')}};
  const std::vector<Bytes> whole = {I32(store::codec::kNullInt32), I32(INT32_MAX), I32(-1)};
  std::vector<std::vector<Bytes>> rows;
  for (std::size_t i = 0; i < 3 * texts.size() * texts.size(); ++i) {
    rows.push_back({texts[i % texts.size()], texts[(i / 3) % texts.size()], days[i % days.size()],
                    doubles[i % doubles.size()], logicals[i % logicals.size()], whole[i % whole.size()],
                    Chars(i % 2 ? std::string("x\0 ", 3) : std::string("   "))});
  }
  const std::vector<Assignment> all = {Source(1, 1), Source(2, 2), Source(3, 3), Source(4, 4),
                                       Source(5, 5), Source(6, 6), Source(7, 7)};
  ExpectSame({"every kind of value", cols, cols, all, rows, 7});
  // Neighbours in the source that the destination keeps apart: each lands where its own column lies.
  std::vector<Col> apart = cols;
  apart.insert(apart.begin() + 1, Col{"Gap", AdtType::kInteger, 4, FieldType::ftInteger});
  apart.insert(apart.begin() + 5, Col{"Gap2", AdtType::kCharacter, 2, FieldType::ftString, 2});
  const std::vector<Assignment> spread = {Source(1, 1), Source(3, 2), Source(4, 3), Source(5, 4),
                                          Source(7, 5), Source(8, 6), Source(9, 7)};
  ExpectSame({"adjacent in the source, apart in the destination", cols, apart, spread, rows, 7});
  std::vector<std::vector<Bytes>> failing = {rows[0], rows[1], rows[2]};
  failing[1][3] = Bits(0x7ff0000000000000ULL);
  ExpectSame({"infinity in the middle", cols, cols, all, failing, 7});
  failing[1][2] = Day(1, 1, 1, -1);
  ExpectSame({"a day before the range first", cols, cols, all, failing, 7});
}

// Text fields wider than a word are trimmed a word at a time from the end, then byte by byte: a NUL or a
// blank on either side of each word boundary, and in the bytes left over, inside a block.
TEST_F(RecordTransferTest, WideTextsCopiedTogetherStoreWhatTheTextRulesStore) {
  const std::vector<Col> cols = {{"W16", AdtType::kCharacter, 16, FieldType::ftString, 16},
                                 {"W9", AdtType::kCharacter, 9, FieldType::ftString, 9},
                                 {"W8", AdtType::kCICharacter, 8, FieldType::ftString, 8}};
  const std::vector<std::string> wide = {
      std::string("ABCDEFGHIJKLMNO\0", 16), std::string("ABCDEFG\0        ", 16),
      std::string("ABCDEFGH\0       ", 16), std::string("ABCDEFGH        ", 16),
      std::string("ABCDEFG \0\0\0\0\0\0\0\0", 16), std::string("A\0              ", 16),
      std::string(16, '\0'), std::string("ABCDEFGHIJKLMNOP", 16)};
  const std::vector<std::string> nine = {std::string("ABCDEFGH\0", 9), std::string("A\0       ", 9),
                                         std::string("ABCDEFGH ", 9),  std::string("\0BCDEFGHI", 9),
                                         std::string("        \0", 9), std::string(9, '\0')};
  const std::vector<std::string> eight = {std::string("ABCDEFG\0", 8), std::string("ABCDEFG ", 8),
                                          std::string("       \0", 8)};
  std::vector<std::vector<Bytes>> rows;
  for (const std::string& w : wide) {
    for (const std::string& n : nine) rows.push_back({Chars(w), Chars(n), Chars(eight[rows.size() % eight.size()])});
  }
  ExpectSame({"wide texts", cols, cols, {Source(1, 1), Source(2, 2), Source(3, 3)}, rows, 3});
}

// Doubles the byte move keeps (at most 15 significant digits, any exponent) and doubles it leaves to the
// text rules (random bit patterns, mostly 17 digits), many to a table.
TEST_F(RecordTransferTest, RandomDoublesStoreWhatTheTextRulesStore) {
  std::mt19937_64 random(20240615);
  std::vector<Bytes> values;
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t mantissa = random() % 1'000'000'000'000'000ULL;
    const int exponent = static_cast<int>(random() % 590) - 300;
    const std::string text = (i % 2 ? "-" : "") + std::to_string(mantissa) + "e" + std::to_string(exponent);
    values.push_back(F64(std::strtod(text.c_str(), nullptr)));
    // Amounts with up to five decimals, around the four the move checks without printing.
    const std::int64_t cents = static_cast<std::int64_t>(random() % 2'000'000'000'000ULL) - 1'000'000'000'000;
    values.push_back(F64(static_cast<double>(cents) / std::pow(10.0, static_cast<int>(random() % 6))));
    std::uint64_t bits = random();
    if (std::isnan(std::bit_cast<double>(bits)) || std::isinf(std::bit_cast<double>(bits))) bits = 0;
    values.push_back(Bits(bits));
  }
  // Three to a record (the moves test them two at a time, and one alone), each kind of value in each place.
  std::vector<std::vector<Bytes>> rows;
  for (std::size_t k = 0; k < values.size(); ++k) {
    rows.push_back({values[k], values[(k + 1) % values.size()], values[(k + 5) % values.size()]});
  }
  const std::vector<Col> from = {{"V1", AdtType::kDouble, 8, FieldType::ftFloat},
                                 {"V2", AdtType::kCurDouble, 8, FieldType::ftCurrency},
                                 {"V3", AdtType::kDouble, 8, FieldType::ftFloat}};
  const std::vector<Col> to = {{"V1", AdtType::kCurDouble, 8, FieldType::ftCurrency},
                               {"V2", AdtType::kDouble, 8, FieldType::ftFloat},
                               {"V3", AdtType::kDouble, 8, FieldType::ftFloat}};
  ExpectSame({"random doubles", from, to, {Source(1, 1), Source(2, 2), Source(3, 3)}, rows, 3});
}

// The date move relies on every day from 0001-01-01 to 9999-12-31 coming back from its text form: every
// day of the first and the last 400 years (a whole cycle of the calendar each), and both ends.
TEST(RecordTransferDates, EveryDayInTheRangeComesBackFromItsText) {
  std::string text;
  for (const auto& [from, to] : {std::pair{store::JulianDay(1, 1, 1), store::JulianDay(401, 1, 1)},
                                std::pair{store::JulianDay(9599, 12, 31), store::JulianDay(9999, 12, 31)}}) {
    for (std::int32_t day = from; day <= to; ++day) {
      text.clear();
      FormatDate(day, text);
      ASSERT_EQ(ParseText(FieldType::ftDate, 0, "D", text).julianDay, day) << text;
    }
  }
}

}  // namespace
}  // namespace shell
