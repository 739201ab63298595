// --verify through the command line's own code: after each program's run on a generated folder every table
// is verified; each way of tampering with a converted folder is found and named with its table, record and
// column, without the comparison changing a byte; and a folder compared with another old folder fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "folder_check.h"
#include "plans/plans.h"
#include "shell/console/command_line.h"
#include "shell/console/verify_print.h"
#include "shell/verify/verify.h"
#include "store/coding.h"
#include "store/field_moves.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {


// Trailing newlines are skipped first, so the result is the last line that holds text, and a text
// of nothing but newlines gives an empty string. For "a\nbc\n" the end is found at 3 and the
// newline before it at 1, which returns the two characters "bc".
std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The report's lines about one 6.xx table, named by its file: its own line ("BOLH.ADT -> BOLH.ADT, record
// copy: ...") and the indented ones under it.
std::string TableBlock(const std::string& report, const std::string& file) {
  // The arrow before the name and the comma after it make this match only the destination side of
  // a table's own line; the same file name on the source side stands before the arrow and is not
  // taken.
  const std::size_t at = report.find(" -> " + file + ", ");
  if (at == std::string::npos) return {};
  const std::size_t lineStart = report.rfind('\n', at);
  std::size_t end = lineStart == std::string::npos ? 0 : lineStart + 1;
  // The loop below moves `end` from newline to newline for as long as the next line begins with a
  // blank, so the block closes before the first line that is not indented. The newline that ends
  // the block is left out, and a report without a closing newline is taken to its end.
  const std::size_t first = end;
  while ((end = report.find('\n', end)) != std::string::npos && end + 1 < report.size() && report[end + 1] == ' ') ++end;
  return report.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

// Binary mode matters: the callers work with offsets into the file, and a translation of line ends
// on Windows would shift them. A file that cannot be opened reads as an empty string.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are written
// out before the caller opens the folder again.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads the low byte first: 05 01 00 00 gives 0x0105, which is 261. The cast to unsigned char
// keeps a byte of 0x80 or more from being sign-extended over the bytes already gathered.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// Where the `record`-th record slot (from 1) starts in a table file: data offset and record length from
// the header (the 6.xx tables a run writes hold no deleted slots).
std::size_t RecordAt(const std::string& bytes, std::uint64_t record) {
  // With a data offset of 400 and a record length of 50, record 3 starts at 400 + 2 * 50 = 500.
  // Records count from 1, so 0 is not a valid argument.
  return U32(bytes, 32) + static_cast<std::size_t>(record - 1) * U32(bytes, 36);
}

// The match is made by SameName rather than by joining the path, so the caller gets the spelling
// the folder really uses. When nothing matches, the path comes back with the name as it was asked
// for.
fs::path FileNamed(const fs::path& dir, std::string_view name) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && SameName(entry.path().filename().string(), name)) return entry.path();
  }
  return dir / name;
}

// Changes the first character of a text column of one record in place: `column` names it, or, when
// empty, the first text column that holds a value there. Returns the column's name.
std::string ChangeText(const fs::path& dir, std::string_view file, std::uint64_t record, std::string column = {}) {
  // Zero stands for "no column found". It cannot be a real column's offset, since a record begins
  // with its prefix, the deleted flag at byte 0.
  std::size_t offset = 0;
  {
    // The table lives only in this inner block, so it is closed before the file's bytes are read
    // and rewritten below.
    auto table = store::Table::Open(dir, file, store::OpenMode::kShared, "test", store::FileSystem::System());
    table->First();
    for (std::uint64_t n = 1; n < record; ++n) table->Next();
    for (std::size_t i = 0; i < table->columns().size(); ++i) {
      const store::ColumnInfo& c = table->columns()[i];
      // Without a name, only a text column that is not NULL in this record qualifies; with a name,
      // the column is taken whatever its type or content.
      const bool named = column.empty() ? c.type == store::AdtType::kCharacter && !table->IsNull(static_cast<int>(i))
                                        : SameName(c.name, column);
      if (!named) continue;
      column = c.name;
      offset = c.offset;
      break;
    }
  }
  EXPECT_NE(offset, 0u) << "no text column to change in " << file;
  const fs::path path = FileNamed(dir, file);
  std::string bytes = FileBytes(path);
  char& first = bytes[RecordAt(bytes, record) + offset];
  // Two replacement characters are needed so that the byte changes in every case: a text that
  // already begins with '#' gets '%' instead.
  first = first == '#' ? '%' : '#';
  WriteBytes(path, bytes);
  return column;
}

// Changes bytes of a table file in place: `at` gives the offset from the file's bytes, `change` the bytes.
void PatchFile(const fs::path& dir, std::string_view file, const std::function<std::size_t(const std::string&)>& at,
               std::size_t length, const std::function<void(std::string& bytes)>& change) {
  const fs::path path = FileNamed(dir, file);
  std::string bytes = FileBytes(path);
  const std::size_t offset = at(bytes);
  std::string part = bytes.substr(offset, length);
  // `change` works on a copy of just these bytes and must keep their number. A longer or shorter
  // part would move everything behind it in the file, and the offsets taken from the header would
  // no longer fit.
  change(part);
  bytes.replace(offset, length, part);
  WriteBytes(path, bytes);
}

// The counterpart of U32, with the high byte first on request, as the memo file's header needs it.
// The value 130 is written as 82 00 00 00 by default and as 00 00 00 82 with `bigEndian` set.
void SetU32(std::string& bytes, std::size_t at, std::uint32_t v, bool bigEndian = false) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + (bigEndian ? 3 - i : i)] = static_cast<char>(v >> (8 * i));
}

// The first field of a table, from record `from` on, that `fits` takes: (record, column).
std::pair<std::uint64_t, store::ColumnInfo> FieldWhere(
    const fs::path& dir, std::string_view file, std::uint64_t from,
    const std::function<bool(const store::ColumnInfo&, std::string_view field)>& fits) {
  auto table = store::Table::Open(dir, file, store::OpenMode::kShared, "test", store::FileSystem::System());
  // Counted alongside Next() so that the number can be handed to RecordAt, which finds the same
  // record in the raw file as long as no deleted slot lies before it.
  std::uint64_t record = 1;
  for (table->First(); !table->Eof(); table->Next(), ++record) {
    if (record < from) continue;
    const std::span<const std::byte> bytes = table->RecordBytes();
    for (const store::ColumnInfo& c : table->columns()) {
      // `fits` sees the stored bytes, not a decoded value, which lets a case ask for NUL padding
      // or a particular bit pattern. The view points into the table's current record, so it must
      // not be kept after the call.
      if (fits(c, {reinterpret_cast<const char*>(bytes.data()) + c.offset, c.length})) return {record, c};
    }
  }
  ADD_FAILURE() << "no field of " << file << " fits";
  return {};
}

// Changes the field `fits` finds first; returns the report's name for its column.
std::string ChangeField(const fs::path& dir, std::string_view file, std::uint64_t from,
                        const std::function<bool(const store::ColumnInfo&, std::string_view field)>& fits,
                        const std::function<void(std::string& field)>& change, std::uint64_t* record = nullptr) {
  // The search opens and closes the table by itself before PatchFile touches the file. The
  // column's offset counts from the start of the record, prefix included, so it is simply added to
  // RecordAt.
  const auto [at, column] = FieldWhere(dir, file, from, fits);
  if (record != nullptr) *record = at;
  PatchFile(dir, file, [&](const std::string& bytes) { return RecordAt(bytes, at) + column.offset; }, column.length, change);
  // Quotes and colon are included because the report writes a column this way; the tampering test
  // searches for a result that begins with a quote as it stands.
  return "'" + column.name + "': ";
}

// The eight bytes are turned into a double bit for bit, with no rounding through text, so a change
// of the last bit or of the sign of zero survives the way through DoubleIn and SetDouble. The
// field must be eight bytes long.
double DoubleIn(std::string_view field) {
  return store::coding::DoubleFromBits(store::coding::DecodeFixed64(std::as_bytes(std::span(field))));
}
void SetDouble(std::string& field, double v) {
  store::coding::EncodeFixed64(std::as_writable_bytes(std::span(field)), store::coding::DoubleBits(v));
}
// Both column types hold the same eight-byte double, so the cases that look for a double may land
// on either.
bool IsDouble(const store::ColumnInfo& c) { return c.type == store::AdtType::kDouble || c.type == store::AdtType::kCurDouble; }

// The report as printed, with the moved columns compared as bytes first or every column read as text.
std::string PrintedReport(const plans::Plan& plan, const fs::path& old, const fs::path& fresh, bool byteMoves) {
  // The report goes through a real file because PrintVerifyReport writes to a FILE. The position
  // after printing gives the size of the buffer, and the count fread returns then trims it to what
  // was really read.
  std::FILE* out = std::tmpfile();
  shell::PrintVerifyReport(shell::VerifyFolders(plan, old.string(), fresh.string(), store::FileSystem::System(), byteMoves), out);
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

// Fixture that gives each test an empty root folder, a way to produce a converted folder, and a
// verification through the command line. Converted has to run before Verify, which needs both the
// old and the new folder in place.
class VerifyTest : public ::testing::Test {
 protected:
  // The process number keeps test programs that run at the same time apart. The folder is removed
  // here as well as in TearDown, in case a run that was broken off left one under the same number.
  void SetUp() override {
    root = fs::temp_directory_path() / ("upgrade-verify-" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // A generated old folder of the plan's release converted into a 6.xx folder that held records before.
  // `prepare` changes the old folder before the run.
  void Converted(const plans::Plan& plan, const fs::path& old, const fs::path& fresh, std::uint64_t seed = 4,
                 std::uint64_t bills = 30, const std::function<void(const fs::path&)>& prepare = {}) {
    // The program's name carries the release behind its first seven characters, so the sample is
    // generated for the release this plan converts. A name whose rest is no release stops the
    // helper at the assertion below.
    const auto release = tools::ParseRelease(std::string_view(plan.program).substr(7));
    ASSERT_TRUE(release.has_value()) << plan.program;
    // The order of the steps counts: the sample must exist before `prepare` can change it, and the
    // 6.xx folder must hold its old records before the run, because one tampering case later
    // brings those older tables back.
    tools::GenerateSample(old, {.release = *release, .bills = bills, .seed = seed});
    if (prepare) prepare(old);
    tools::MakeV6Folder(fresh);
    FillWithOldRecords(fresh, 2);
    const Printed run = CommandLine(plan, {"--from", old.string(), "--to", fresh.string()});
    // ASSERT needs a function that returns void, which is why the helper reports nothing back. A
    // failure leaves only this helper, not the test that called it.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // A completed run ends by printing the command that verifies it, and that line is checked here
    // for its options.
    EXPECT_NE(LastLine(run.out).find(" --verify --from "), std::string::npos) << run.out;
  }

  // Running through the command line puts the exit status and the whole printed output under test,
  // where PrintedReport calls the comparison directly and sees the report alone.
  Printed Verify(const plans::Plan& plan, const fs::path& old, const fs::path& fresh) {
    return CommandLine(plan, {"--verify", "--from", old.string(), "--to", fresh.string()});
  }

  fs::path root;
};

TEST_F(VerifyTest, EveryProgramsRunIsVerified) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    SCOPED_TRACE(plan->program);
    // Each plan gets folders of its own under the root, so no conversion finds tables another plan
    // left behind.
    const fs::path old = root / plan->program / "old", fresh = root / plan->program / "new";
    Converted(*plan, old, fresh);
    const auto before = ReadFolder(fresh);
    const Printed verified = Verify(*plan, old, fresh);
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(LastLine(verified.out), "every table verified") << verified.out;
    std::size_t tables = 0;
    // Stepping on by one after each hit keeps find from returning the same place forever. One ":
    // verified: " is expected for each step of the plan.
    for (std::size_t at = 0; (at = verified.out.find(": verified: ", at)) != std::string::npos; ++at) ++tables;
    EXPECT_EQ(tables, plan->steps.size()) << verified.out;
    // Texts the moves cut (31x and 30x cut some) are counted as the text rules count them.
    const std::string byTextRules = PrintedReport(*plan, old, fresh, false);
    // The command line's output may hold other lines before the report, so only its end is
    // compared. Here the bytes-first comparison must print exactly what the slower reading as text
    // prints.
    EXPECT_TRUE(verified.out.ends_with(byTextRules)) << verified.out << "\nby the text rules:\n" << byTextRules;
    EXPECT_TRUE(ReadFolder(fresh) == before) << "the comparison changed the 6.xx folder";
  }
}

// The first assignment of a constant text to a text column of a record copy: (file, column name).
std::pair<std::string, std::string> ConstantTextColumn(const plans::Plan& plan) {
  for (const plans::Step& step : plan.steps) {
    if (step.kind != plans::StepKind::kRecordCopy) continue;
    for (const plans::AssignRun& run : step.assignments) {
      // Destination columns are numbered from 1 in a plan, hence the subtraction. Only the first
      // column of a run is looked at, and an empty pair is returned when no step has such a
      // column, which the caller checks before using it.
      const layouts::Column& c = step.destination->layout[static_cast<std::size_t>(run.destFirst - 1)];
      if (run.kind == plans::AssignRun::kText && !run.text.empty() && c.type == layouts::FieldType::ftString) {
        return {std::string(step.destination->file), std::string(c.name)};
      }
    }
  }
  return {};
}

// The folder is converted once and copied afresh for each case, so every tampering is judged
// alone. A case passes when the report names the right table, place and problem, all the other
// tables still verify, and the comparison itself has changed nothing.
TEST_F(VerifyTest, EveryTamperingIsFoundAndNamed) {
  const plans::Plan& plan = plans::Plan5x();
  const fs::path old = root / "old", pristine = root / "converted";
  // More than 1 000 bills, a second control record with a logo of its own, and the first bill's numbers 0.0.
  Converted(plan, old, pristine, 4, 1010, [](const fs::path& folder) {
    // The tables are opened exclusively and closed again inside the callback, since the conversion
    // opens the same files right after it.
    auto control = store::Table::Open(folder, "ctrl.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    control->StartNew();
    // The second record exists for the case in which two records share a memo block: it needs a
    // second blob field to point at the first one's block.
    control->SetBlob(control->FindColumn("CoLogo"), std::string(100, 'L') + "a second logo");
    control->Post();
    control->Close();
    auto bills = store::Table::Open(folder, "BOLH.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    bills->EditFirst();
    for (std::size_t i = 0; i < bills->columns().size(); ++i) {
      // A stored 0.0 is eight NUL bytes. The case that turns 0.0 into -0.0 searches for just that
      // pattern and finds it in the first bill.
      if (IsDouble(bills->columns()[i])) bills->SetDouble(static_cast<int>(i), 0.0);
    }
    bills->Post();
    bills->Close();
  });
  // Taken from the untouched folder, because the generator decides how many detail lines there
  // are. The expected texts of several cases are built from it: with N lines the next
  // autoincrement number should be N + 1.
  std::uint64_t detailLines = 0;
  {
    auto table = store::Table::Open(pristine, "BOLD.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
    detailLines = table->LiveRecordCount();
  }
  const auto [constantFile, constantColumn] = ConstantTextColumn(plan);
  ASSERT_FALSE(constantFile.empty());

  // `tamper` both changes the folder and returns what to look for. An empty `component` stands for
  // the table of the constant column, which is known only from the plan, and `problem` is searched
  // for in that table's lines only.
  struct Case {
    std::string name;
    std::string component;  // the 6.xx table the report must name, by its file
    // Returns what the report must name: a column's name, "the record count", or the line's beginning.
    std::function<std::string(const fs::path&)> tamper;
    std::uint64_t record;   // the record it must name (0: none, or a field found by its content)
    std::string problem;    // what else the table's lines must say
  };
  const std::vector<Case> cases = {
      {"one value changed", "BOLH.ADT", [](const fs::path& d) { return ChangeText(d, "BOLH.ADT", 3); }, 3, ": 1 difference in"},
      {"one value of a bulk copy changed", "clas.ADT", [](const fs::path& d) { return ChangeText(d, "clas.ADT", 2); }, 2,
       ": 1 difference in"},
      {"a constant column changed", "",
       [&](const fs::path& d) { return ChangeText(d, constantFile, 1, constantColumn); }, 1, ": 1 difference in"},
      {"a record removed", "BOLD.ADT",
       [](const fs::path& d) {
         const fs::path path = FileNamed(d, "BOLD.ADT");
         std::string bytes = FileBytes(path);
         // Only the flag changes; the slot stays in the file, and a live record has 04 here. With
         // N lines expected and N - 1 live, record N is the first without a counterpart, so the
         // report names that one and not record 5.
         bytes[RecordAt(bytes, 5)] = '\x05';  // the deleted flag
         WriteBytes(path, bytes);
         return std::string("the record count");
       },
       detailLines, "the record count: 1 difference"},
      {"a record added", "BOLD.ADT",
       [](const fs::path& d) {
         // The empty record is added through the store, not by patching bytes. It follows the N
         // converted ones, so the report names record N + 1.
         auto table = store::Table::Open(d, "BOLD.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
         table->StartNew();
         table->Post();
         table->Close();
         return std::string("the record count");
       },
       detailLines + 1, "record count: 1 difference"},
      {"a blob byte changed", "ctrl.ADT",
       [](const fs::path& d) {
         std::string logo;
         {
           // The logo is read through the table so that its bytes can be searched for in the memo
           // file, which saves working out its block. The inner block closes the table before the
           // memo file is rewritten.
           auto table = store::Table::Open(d, "ctrl.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
           table->First();
           table->GetBlob(table->FindColumn("CoLogo"), logo);
         }
         EXPECT_GT(logo.size(), 8u);
         const fs::path memo = FileNamed(d, "ctrl.ADM");
         std::string bytes = FileBytes(memo);
         const std::size_t at = bytes.find(logo);
         EXPECT_NE(at, std::string::npos);
         // Flipping the lowest bit changes the byte whatever its value and leaves the length
         // alone, so only a comparison of the blob's content can notice it.
         bytes[at + logo.size() / 2] ^= 1;
         WriteBytes(memo, bytes);
         return std::string("CoLogo");
       },
       1, ": 1 difference in"},
      {"the next autoincrement number set back to 1", "BOLD.ADT",
       [](const fs::path& d) {
         // The four bytes at offset 80 hold the next autoincrement number. Set to 1, it lies below
         // every number already given out, which is what the expected message spells out as 1 to
         // N.
         PatchFile(d, "BOLD.ADT", [](const std::string&) { return 80; }, 4, [](std::string& b) { SetU32(b, 0, 1); });
         return std::string("    the header's next autoincrement number: ");
       },
       0, "the 6.xx application would hand out the numbers 1 to " + std::to_string(detailLines) + " again"},
      {"the next autoincrement number moved on by 5", "BOLD.ADT",
       [](const fs::path& d) {
         // The correct value is N + 1, so adding 5 gives the N + 6 the report must show as found.
         PatchFile(d, "BOLD.ADT", [](const std::string&) { return 80; }, 4,
                   [](std::string& b) { SetU32(b, 0, U32(b, 0) + 5); });
         return std::string("    the header's next autoincrement number: ");
       },
       0, "expected " + std::to_string(detailLines + 1) + ", found " + std::to_string(detailLines + 6)},
      {"the memo file's next free block set back into the blocks in use", "ctrl.ADT",
       [](const fs::path& d) {
         // The first blob starts at block 1024 / 8.
         PatchFile(d, "ctrl.ADM", [](const std::string&) { return 0; }, 4, [](std::string& b) { SetU32(b, 0, 130, true); });
         // Blocks are 8 bytes long, so the first blob starts at block 128 and block 130 is byte
         // 1040, inside the blob of record 1. The report must therefore name that record.
         return std::string("    the memo file's next free block: ");
       },
       0, "the next blob the 6.xx application stores would overwrite the blob of record 1"},
      {"a NULL text stored as blanks", "BOLH.ADT",
       [](const fs::path& d) {
         return ChangeField(
             d, "BOLH.ADT", 1,
             [](const store::ColumnInfo& c, std::string_view f) {
               // A text of only NUL bytes is NULL, while one of only blanks is a stored empty
               // text. Read as text the two are easily taken for the same, so the difference has
               // to show in the stored bytes, from byte 0 on.
               return c.type == store::AdtType::kCharacter && f.find_first_not_of('\0') == std::string_view::npos;
             },
             [](std::string& f) { f.assign(f.size(), ' '); });
       },
       0, "stored bytes differ from byte 0 of"},
      {"trailing blanks stored as NULs", "BOLH.ADT",
       [](const fs::path& d) {
         return ChangeField(
             d, "BOLH.ADT", 1,
             [](const store::ColumnInfo& c, std::string_view f) {
               // The first byte rules out NULL texts and the last one guarantees at least one
               // trailing blank to change.
               return c.type == store::AdtType::kCharacter && f.front() != '\0' && f.back() == ' ';
             },
             [](std::string& f) {
               // Walks back from the end and stops at the first character that is not a blank.
               // "AB" with three blanks becomes "AB" with three NULs and differs from byte 2 on;
               // the byte depends on the text, so the expected message leaves its number open.
               for (std::size_t i = f.size(); i > 0 && f[i - 1] == ' '; --i) f[i - 1] = '\0';
             });
       },
       0, "stored bytes differ from byte"},
      {"a record prefix byte set to 7", "BOLH.ADT",
       [](const fs::path& d) {
         // Byte 0 of the record is the deleted flag, so adding 1 reaches the first of the four
         // prefix bytes behind it, shown in the report as 04 followed by 00 00 00 00.
         PatchFile(d, "BOLH.ADT", [](const std::string& b) { return RecordAt(b, 4) + 1; }, 1, [](std::string& b) { b[0] = 7; });
         return std::string("    the record prefix: ");
       },
       4, "stored bytes differ from byte 1 of 5: expected 04 [00 00 00 00], found 04 [07 00 00 00]"},
      {"a double off by its last bit", "BOLH.ADT",
       [](const fs::path& d) {
         // Asking for a value above 1 passes over zero and negative numbers. The low byte of the
         // double is stored first, so flipping bit 0 of byte 0 moves the value by one unit in its
         // last place, which the report must place at byte 0 of 8.
         return ChangeField(
             d, "BOLH.ADT", 1, [](const store::ColumnInfo& c, std::string_view f) { return IsDouble(c) && DoubleIn(f) > 1; },
             [](std::string& f) { f[0] = static_cast<char>(f[0] ^ 1); });
       },
       0, "stored bytes differ from byte 0 of 8"},
      {"a double off in its 16th digit", "BOLH.ADT",
       [](const fs::path& d) {
         return ChangeField(
             d, "BOLH.ADT", 1, [](const store::ColumnInfo& c, std::string_view f) { return IsDouble(c) && DoubleIn(f) > 1; },
             [](std::string& f) {
               const double v = DoubleIn(f);
               // Adds one unit in the 16th significant digit. For 250.5 the logarithm rounds down
               // to 2, so 10 to the power of 2 - 15, or 1e-13, is added.
               SetDouble(f, v + std::pow(10.0, std::floor(std::log10(v)) - 15));
             });
       },
       0, "stored bytes differ from byte"},
      {"0.0 stored as -0.0", "BOLH.ADT",
       [](const fs::path& d) {
         return ChangeField(
             d, "BOLH.ADT", 1,
             [](const store::ColumnInfo& c, std::string_view f) {
               // Eight NUL bytes are 0.0. Negative zero differs only in the sign bit, which turns
               // byte 7 into 80, and the two compare equal as numbers, so only the stored bytes
               // can tell them apart.
               return IsDouble(c) && f.find_first_not_of('\0') == std::string_view::npos;
             },
             [](std::string& f) { SetDouble(f, -0.0); });
       },
       0, "stored bytes differ from byte 7 of 8: expected ... 00 00 [00], found ... 00 00 [80]"},
      {"a blob's length", "ctrl.ADT",
       [](const fs::path& d) {
         // Any blob field will do, so the first record's is taken. The first four bytes of the
         // field hold the block number and byte 4 begins the length, which is why the report must
         // point at byte 4 of 9.
         return ChangeField(
             d, "ctrl.ADT", 1, [](const store::ColumnInfo& c, std::string_view) { return c.name == "CoLogo"; },
             [](std::string& f) { f[4] = static_cast<char>(f[4] - 1); });
       },
       1, "stored bytes differ from byte 4 of 9"},
      {"a memo block shared by two records", "ctrl.ADT",
       [](const fs::path& d) {
         const auto [record, logo] =
             FieldWhere(d, "ctrl.ADT", 1, [](const store::ColumnInfo& c, std::string_view) { return c.name == "CoLogo"; });
         const fs::path path = FileNamed(d, "ctrl.ADT");
         std::string bytes = FileBytes(path);
         // Only the block number is copied from record 1 to record 2; record 2 keeps its own
         // length. Both blob fields then start at the same block, and the report must say that two
         // records share it.
         bytes.replace(RecordAt(bytes, 2) + logo.offset, 4, bytes.substr(RecordAt(bytes, 1) + logo.offset, 4));
         WriteBytes(path, bytes);
         return std::string("    memo block");
       },
       0, "two records share these blocks"},
      {"the header's record count", "BOLH.ADT",
       [](const fs::path& d) {
         // The records themselves stay in the file and only the count at offset 24 drops by one,
         // so the last record is present but beyond what the header announces.
         PatchFile(d, "BOLH.ADT", [](const std::string&) { return 24; }, 4, [](std::string& b) { SetU32(b, 0, U32(b, 0) - 1); });
         return std::string("    the header's record count: ");
       },
       0, "the 6.xx application would not see the last 1 record"},
      {"a table's last column", "BOLD.ADT",
       [](const fs::path& d) {
         std::string last;
         {
           // The name is read from the table rather than written out here, so the case keeps
           // testing the last column, whichever that is. A comparison that stopped one column
           // short would miss this change.
           auto table = store::Table::Open(d, "BOLD.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
           last = table->columns().back().name;
         }
         return ChangeField(
             d, "BOLD.ADT", 2, [&](const store::ColumnInfo& c, std::string_view) { return c.name == last; },
             [](std::string& f) { f[0] = f[0] == 'T' ? 'F' : f[0] == 'F' ? 'T' : static_cast<char>(f[0] ^ 1); });
       },
       2, ": 1 difference in"},
      {"a record past the 1000th", "BOLH.ADT", [](const fs::path& d) { return ChangeText(d, "BOLH.ADT", 1005); }, 1005,
       ": 1 difference in"},
      {"a record removed from a bulk-copied table", "clas.ADT",
       [](const fs::path& d) {
         const fs::path path = FileNamed(d, "clas.ADT");
         std::string bytes = FileBytes(path);
         // Here the header and the file shrink together: the count drops by one and the file is
         // cut where the last slot starts. With 10 records the count becomes 9 and the bytes end
         // at the start of record 10, so nothing is left over to betray the loss.
         const std::uint32_t count = U32(bytes, 24);
         SetU32(bytes, 24, count - 1);
         bytes.resize(RecordAt(bytes, count));
         WriteBytes(path, bytes);
         return std::string("the record count");
       },
       0, "    the header's record count: 1 difference"},
      {"a logical", "BOLH.ADT",
       [](const fs::path& d) {
         // The condition ignores the content, so the first logical of record 3 is taken. Anything
         // that is not 'T' becomes 'T', which changes the field in either state.
         return ChangeField(
             d, "BOLH.ADT", 3, [](const store::ColumnInfo& c, std::string_view) { return c.type == store::AdtType::kLogical; },
             [](std::string& f) { f[0] = f[0] == 'T' ? 'F' : 'T'; });
       },
       3, ": 1 difference in"},
      {"a table replaced by an older one", "BOLH.ADT",
       [](const fs::path& d) {
         for (const auto& entry : fs::directory_iterator(d)) {
           if (!entry.is_directory() || !entry.path().filename().string().starts_with("before-")) continue;
           for (const auto& file : fs::directory_iterator(entry.path())) {
             // Comparing the name without its extension brings back every file the older table
             // consists of, so they stay consistent with each other. The older table holds fewer
             // bills than were converted, and record 3 is the first one missing after the two it
             // was filled with.
             if (SameName(file.path().stem().string(), "BOLH")) {
               // Removed first: the Windows runtime's copy refuses to overwrite, whatever the options say.
               const fs::path older = FileNamed(d, file.path().filename().string());
               fs::remove(older);
               fs::copy_file(file.path(), older);
             }
           }
         }
         return std::string("the record count");
       },
       3, "records compared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path fresh = root / "tampered";
    fs::remove_all(fresh);
    // The copy has to be recursive, because the last case takes its older tables from a subfolder
    // of the converted folder.
    fs::copy(pristine, fresh, fs::copy_options::recursive);
    const std::string named = c.tamper(fresh);
    // Taken after the tampering and before the verification, so a difference at the end can only
    // come from the verification itself.
    const auto before = ReadFolder(fresh);
    const Printed verified = Verify(plan, old, fresh);
    EXPECT_EQ(verified.status, 1) << verified.out;
    EXPECT_TRUE(LastLine(verified.out).ends_with(" difference") || LastLine(verified.out).ends_with(" differences"))
        << verified.out;
    std::string component = c.component;
    if (component.empty()) {
      for (const plans::Step& step : plan.steps) {
        if (SameName(step.destination->file, constantFile)) component = step.destination->file;
      }
    }
    const std::string block = TableBlock(verified.out, component);
    // Three kinds of answer are told apart: the record count has a line of its own, a text
    // beginning with a quote or four blanks is already in the report's form, and anything else is
    // a bare column name that still needs its quotes and colon.
    const std::string needle = named == "the record count"                        ? "    the record count: "
                               : named.starts_with("'") || named.starts_with("    ") ? named
                                                                                      : "'" + named + "': ";
    EXPECT_NE(block.find(needle), std::string::npos) << verified.out;
    if (c.record != 0) {
      // Six blanks are the indentation of a single difference under its column, so a record number
      // mentioned elsewhere in the block does not count.
      EXPECT_NE(block.find("      record " + std::to_string(c.record) + ": expected"), std::string::npos) << verified.out;
    }
    EXPECT_NE(block.find(c.problem), std::string::npos) << verified.out;
    // Every other table still verifies.
    std::size_t verifiedTables = 0;
    for (std::size_t at = 0; (at = verified.out.find(": verified: ", at)) != std::string::npos; ++at) ++verifiedTables;
    EXPECT_EQ(verifiedTables, plan.steps.size() - 1) << verified.out;
    EXPECT_TRUE(ReadFolder(fresh) == before) << "the comparison changed the 6.xx folder";
  }

  // A table that is not there is one that could not be verified, with its reason.
  const fs::path fresh = root / "tampered";
  // The folder is still the one the last case left, with the older bill table in it. That is why
  // the final line is expected to list the unverified table after a comma, behind the differences.
  fs::remove(FileNamed(fresh, "plac.adt"));
  const Printed missing = Verify(plan, old, fresh);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(TableBlock(missing.out, "plac.adt").find("could not verify: plac.adt (6.xx folder): the table 'plac.adt' does not exist"), std::string::npos) << missing.out;
  EXPECT_TRUE(LastLine(missing.out).ends_with(", 1 table could not be verified")) << missing.out;
}

// A destination field of a record copy that the store's byte move of `move` fills, holding a value in
// record 2 whose bytes `fits` takes: (file, column).
std::pair<std::string, store::ColumnInfo> MovedField(const plans::Plan& plan, const fs::path& old,
                                                     const fs::path& fresh, store::FieldMoves::Move move,
                                                     const std::function<bool(std::string_view)>& fits) {
  for (const plans::Step& step : plan.steps) {
    if (step.kind != plans::StepKind::kRecordCopy) continue;
    // The source table is needed only for its column types, since the kind of move follows from
    // the pair of source and destination types.
    auto source = store::Table::Open(old, step.source->file, store::OpenMode::kShared, "test", store::FileSystem::System());
    auto destination = store::Table::Open(fresh, step.destination->file, store::OpenMode::kShared, "test", store::FileSystem::System());
    // The test changes record 2, so a table with fewer than two records cannot serve.
    if (destination->LiveRecordCount() < 2) continue;
    destination->First();
    destination->Next();
    for (const plans::AssignRun& run : step.assignments) {
      if (run.kind != plans::AssignRun::kSource) continue;
      for (int d = run.destFirst; d <= run.destLast; ++d) {
        const store::ColumnInfo& to = destination->columns()[static_cast<std::size_t>(d - 1)];
        // Both sides count columns from 1. SourceOf gives the source column that belongs to
        // destination column `d` of the run.
        const store::ColumnInfo& from = source->columns()[static_cast<std::size_t>(run.SourceOf(d) - 1)];
        const std::span<const std::byte> field = destination->RecordBytes().subspan(to.offset, to.length);
        // A NULL field is passed over before `fits` is asked, because the cases change an existing
        // value. The first field that matches all three conditions is returned, and an empty file
        // name tells the caller that there is none.
        if (store::FieldMoves::MoveFor(from.type, to.type) == move && !destination->IsNull(d - 1) &&
            fits({reinterpret_cast<const char*>(field.data()), field.size()})) {
          return {std::string(step.destination->file), to};
        }
      }
    }
  }
  return {};
}

// Records are built as the run builds them, with its byte moves or (the reference) by the text rules alone,
// and set beside the stored ones byte for byte: a field of each kind of move a plan makes (no old layout
// holds a logical) changed to another value, or to other bytes of the same value, is found and printed
// alike both ways, with its value as text.
TEST_F(VerifyTest, MovedFieldsAreComparedAsTheTextRulesCompareThem) {
  // The same damaged folder is reported twice, once with the byte moves and once by the text
  // rules, and the two reports must agree to the letter. That is what allows the quicker
  // comparison to stand in for the other.
  const plans::Plan& plan = plans::Plan5x();
  const fs::path old = root / "old", pristine = root / "converted";
  Converted(plan, old, pristine);
  using Move = store::FieldMoves::Move;
  namespace coding = store::coding;
  // The span covers the string's own storage, so encoding into it changes the field in place and
  // keeps its length.
  const auto bytesOf = [](std::string& field) { return std::span(reinterpret_cast<std::byte*>(field.data()), field.size()); };
  const auto any = [](std::string_view) { return true; };
  struct Case {
    std::string name;
    Move move;
    std::function<bool(std::string_view field)> fits;
    std::function<void(std::string& field)> change;
  };
  const std::vector<Case> cases = {
      {"a text", Move::kText, any, [](std::string& f) { f[0] = f[0] == '#' ? '%' : '#'; }},
      {"a text padded with NULs instead of blanks", Move::kText, [](std::string_view f) { return f.back() == ' '; },
       [](std::string& f) { f.back() = '\0'; }},
      {"a whole number", Move::kBytes, any,
       [&](std::string& f) { coding::EncodeFixed32(bytesOf(f), coding::DecodeFixed32(bytesOf(f)) + 1); }},
      {"a whole number widened to a double", Move::kWholeToDouble, any,
       [&](std::string& f) {
         const double v = coding::DoubleFromBits(coding::DecodeFixed64(bytesOf(f)));
         coding::EncodeFixed64(bytesOf(f), coding::DoubleBits(v + 1));
       }},
      {"a double", Move::kDouble, any,
       [&](std::string& f) {
         const double v = coding::DoubleFromBits(coding::DecodeFixed64(bytesOf(f)));
         coding::EncodeFixed64(bytesOf(f), coding::DoubleBits(v + 0.25));
       }},
      {"a date", Move::kDate, any,
       [&](std::string& f) { coding::EncodeFixed32(bytesOf(f), coding::DecodeFixed32(bytesOf(f)) + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [file, column] = MovedField(plan, old, pristine, c.move, c.fits);
    ASSERT_FALSE(file.empty()) << "no record copy moves such a field";
    const fs::path fresh = root / "tampered";
    fs::remove_all(fresh);
    fs::copy(pristine, fresh, fs::copy_options::recursive);
    const fs::path path = FileNamed(fresh, file);
    std::string bytes = FileBytes(path);
    // Record 2 is fixed here because MovedField looks only at that record; the two must be changed
    // together.
    std::string field = bytes.substr(RecordAt(bytes, 2) + column.offset, column.length);
    c.change(field);
    bytes.replace(RecordAt(bytes, 2) + column.offset, column.length, field);
    WriteBytes(path, bytes);

    const std::string byBytes = PrintedReport(plan, old, fresh, true);
    EXPECT_EQ(byBytes, PrintedReport(plan, old, fresh, false));
    // The expected value must be printed as text in quotes, even where the difference was found in
    // the bytes.
    EXPECT_NE(byBytes.find("'" + column.name + "': 1 difference\n      record 2: expected '"), std::string::npos)
        << byBytes;
    EXPECT_EQ(LastLine(byBytes), "1 difference") << byBytes;
  }
}

// Where a bulk copy joins two layouts, the store copies the columns by name and the comparison compares their
// values: a double one unit in its last place off is a difference.
TEST_F(VerifyTest, ABulkCopyByNameComparesEveryDigit) {
  const fs::path old = root / "old", fresh = root / "new";
  fs::create_directories(old);
  fs::create_directories(fresh);
  using T = store::AdtType;
  const std::vector<store::ColumnSpec> from = {{"Name", T::kCharacter, 10}, {"Amount", T::kDouble}};
  // The second layout differs in order, in the width of the name and by an extra column, so
  // records cannot be taken over whole and the copy has to go by column name.
  const std::vector<store::ColumnSpec> to = {{"Amount", T::kDouble}, {"Name", T::kCharacter, 12}, {"Extra", T::kInteger}};
  store::Table::Create(old / "pair.ADT", from, store::FileSystem::System());
  store::Table::Create(fresh / "pair.ADT", to, store::FileSystem::System());
  {
    auto source = store::Table::Open(old, "pair.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    for (int i = 1; i <= 3; ++i) {
      source->StartNew();
      source->SetText(0, "name " + std::to_string(i));
      // Gives 12.1, 12.2 and 12.3. Record 2 with its 12.2 is the one changed further down.
      source->SetDouble(1, 12.0 + i / 10.0);
      source->Post();
    }
    // The source is closed and opened again in shared mode, so the copy reads records that were
    // really stored. Both tables are closed before the comparison opens them.
    source->Close();
    auto copy = store::Table::Open(old, "pair.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
    auto destination = store::Table::Open(fresh, "pair.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
    // Makes sure the copy by name is what gets tested; were the records taken whole, the rest of
    // the test would prove nothing about it.
    ASSERT_FALSE(destination->TakesRecordsWhole(*copy));
    destination->AppendAllFrom(*copy);
    destination->Close();
  }
  // Static, because the step keeps pointers to these components, and a constant expression may
  // hold only addresses of static objects.
  static constexpr plans::TableComponent kFrom{"FromPair", plans::Side::kSource, "pair.ADT", {}};
  static constexpr plans::TableComponent kTo{"ToPair", plans::Side::kDestination, "pair.ADT", {}};
  static constexpr plans::Step kSteps[] = {{&kFrom, &kTo, plans::StepKind::kBulkCopy, {}, "Pair File Converted", 50}};
  // A copy of the plan gets the one step, so the shared plan the other tests use stays as it is.
  plans::Plan plan = plans::Plan5x();
  plan.steps = kSteps;
  EXPECT_EQ(LastLine(PrintedReport(plan, old, fresh, true)), "every table verified");

  // Moves the amount to the next double above it. From 12.2 that is a value which needs 17 digits
  // to be told apart, hence the 12.200000000000001 in the report.
  ChangeField(fresh, "pair.ADT", 2, [](const store::ColumnInfo& c, std::string_view) { return c.name == "Amount"; },
              [](std::string& f) { SetDouble(f, std::nextafter(DoubleIn(f), 100.0)); });
  const std::string report = PrintedReport(plan, old, fresh, true);
  EXPECT_NE(report.find("'Amount': 1 difference\n      record 2: expected '=12.2', found '=12.200000000000001'\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(LastLine(report), "1 difference") << report;
}

TEST_F(VerifyTest, AFolderComparedWithAnotherOldFolderFails) {
  const plans::Plan& plan = plans::Plan5x();
  Converted(plan, root / "old", root / "new");
  // Same release and same number of bills as the converted folder, whose seed was 4, so the tables
  // have the right layout and only their content differs.
  tools::GenerateSample(root / "other", {.release = tools::Release::k5x, .bills = 30, .seed = 5});
  const Printed verified = Verify(plan, root / "other", root / "new");
  EXPECT_EQ(verified.status, 1);
  EXPECT_TRUE(LastLine(verified.out).ends_with(" differences")) << verified.out;
  EXPECT_NE(TableBlock(verified.out, "BOLH.ADT").find("      record 1: expected"), std::string::npos) << verified.out;
  // The record count's difference is the gap between the counts, and no column differs in more records
  // than were compared.
  const std::regex table(R"(in (\d+) records compared)"), column(R"(^    destination column .*: (\d+) difference)"),
      count(R"(^    the record count: (\d+) difference)"), counts(R"(expected '(\d+) records', found '(\d+) records')");
  // These carry a value from one line of the report to a later one: a table's line sets `compared`
  // for the column lines under it, and the record count's line sets `countGap` for the line that
  // gives both counts.
  std::uint64_t compared = 0, countGap = 0, countsSeen = 0;
  std::istringstream lines(verified.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, table)) compared = std::stoull(m[1]);
    if (std::regex_search(line, m, column)) {
      EXPECT_LE(std::stoull(m[1]), compared) << line << "\n" << verified.out;
    }
    if (std::regex_search(line, m, count)) countGap = std::stoull(m[1]);
    if (std::regex_search(line, m, counts)) {
      const std::uint64_t expected = std::stoull(m[1]), found = std::stoull(m[2]);
      // The smaller count is taken from the larger, because the numbers are unsigned and would
      // wrap round otherwise. Counts of 88 expected and 93 found must go with a reported
      // difference of 5.
      EXPECT_EQ(countGap, expected > found ? expected - found : found - expected) << line << "\n" << verified.out;
      ++countsSeen;
    }
  }
  // Without this the check inside the loop could pass by never being reached, for instance if the
  // wording of the counts changed.
  EXPECT_GT(countsSeen, 0u) << "the two old folders hold tables of different sizes";
  // Differences in nearly every field and record, the record count's among them, reported as the text
  // rules report them.
  EXPECT_EQ(PrintedReport(plan, root / "other", root / "new", true), PrintedReport(plan, root / "other", root / "new", false));
}

}  // namespace
}  // namespace e2e
