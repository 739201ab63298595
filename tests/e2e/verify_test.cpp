// --verify through the command line's own code: after each program's run on a generated folder every table
// is verified; each way of tampering with a converted folder is found and named with its table, record and
// column, without the comparison changing a byte; and a folder compared with another old folder fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "folder_check.h"
#include "plans/plans.h"
#include "shell/console/command_line.h"
#include "shell/run/verify.h"
#include "store/coding.h"
#include "store/field_moves.h"
#include "store/table.h"
#include "tools/gensample.h"
#include "tools/mkv6.h"

namespace e2e {
namespace {


std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The report's lines about one 6.xx table: its own line and the indented ones under it.
std::string TableBlock(const std::string& report, const std::string& component) {
  const std::size_t start = report.find("\n" + component + " (");
  if (start == std::string::npos && !report.starts_with(component + " (")) return {};
  std::size_t end = start == std::string::npos ? 0 : start + 1;
  const std::size_t first = end;
  while ((end = report.find('\n', end)) != std::string::npos && end + 1 < report.size() && report[end + 1] == ' ') ++end;
  return report.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// Where the `record`-th record slot (from 1) starts in a table file: data offset and record length from
// the header (the 6.xx tables a run writes hold no deleted slots).
std::size_t RecordAt(const std::string& bytes, std::uint64_t record) {
  return U32(bytes, 32) + static_cast<std::size_t>(record - 1) * U32(bytes, 36);
}

fs::path FileNamed(const fs::path& dir, std::string_view name) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && SameName(entry.path().filename().string(), name)) return entry.path();
  }
  return dir / name;
}

// Changes the first character of a text column of one record in place: `column` names it, or, when
// empty, the first text column that holds a value there. Returns the column's name.
std::string ChangeText(const fs::path& dir, std::string_view file, std::uint64_t record, std::string column = {}) {
  std::size_t offset = 0;
  {
    auto table = store::Table::Open(dir, file, store::OpenMode::kShared, "test", store::FileSystem::System());
    table->First();
    for (std::uint64_t n = 1; n < record; ++n) table->Next();
    for (std::size_t i = 0; i < table->columns().size(); ++i) {
      const store::ColumnInfo& c = table->columns()[i];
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
  first = first == '#' ? '%' : '#';
  WriteBytes(path, bytes);
  return column;
}

// The report as printed, with the moved columns compared as bytes first or every column read as text.
std::string PrintedReport(const plans::Plan& plan, const fs::path& old, const fs::path& fresh, bool byteMoves) {
  std::FILE* out = std::tmpfile();
  shell::PrintVerifyReport(shell::VerifyFolders(plan, old.string(), fresh.string(), store::FileSystem::System(), byteMoves), out);
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("upgrade-verify-" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // A generated old folder of the plan's release converted into a 6.xx folder that held records before.
  void Converted(const plans::Plan& plan, const fs::path& old, const fs::path& fresh, std::uint64_t seed = 4) {
    const auto release = tools::ParseRelease(std::string_view(plan.program).substr(7));
    ASSERT_TRUE(release.has_value()) << plan.program;
    tools::GenerateSample(old, {.release = *release, .bills = 30, .seed = seed});
    tools::MakeV6Folder(fresh);
    FillWithOldRecords(fresh, 2);
    const Printed run = CommandLine(plan, {"--from", old.string(), "--to", fresh.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(LastLine(run.out).find(" --verify --from "), std::string::npos) << run.out;
  }

  Printed Verify(const plans::Plan& plan, const fs::path& old, const fs::path& fresh) {
    return CommandLine(plan, {"--verify", "--from", old.string(), "--to", fresh.string()});
  }

  fs::path root;
};

TEST_F(VerifyTest, EveryProgramsRunIsVerified) {
  for (const plans::Plan* plan : plans::AllPlans()) {
    SCOPED_TRACE(plan->program);
    const fs::path old = root / plan->program / "old", fresh = root / plan->program / "new";
    Converted(*plan, old, fresh);
    const auto before = ReadFolder(fresh);
    const Printed verified = Verify(*plan, old, fresh);
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(LastLine(verified.out), "every table verified") << verified.out;
    std::size_t tables = 0;
    for (std::size_t at = 0; (at = verified.out.find(": verified: ", at)) != std::string::npos; ++at) ++tables;
    EXPECT_EQ(tables, plan->steps.size()) << verified.out;
    // Texts the moves cut (31x and 30x cut some) are counted as the text rules count them.
    const std::string byTextRules = PrintedReport(*plan, old, fresh, false);
    EXPECT_TRUE(verified.out.ends_with(byTextRules)) << verified.out << "\nby the text rules:\n" << byTextRules;
    EXPECT_TRUE(ReadFolder(fresh) == before) << "the comparison changed the 6.xx folder";
  }
}

// The first assignment of a constant text to a text column of a record copy: (file, column name).
std::pair<std::string, std::string> ConstantTextColumn(const plans::Plan& plan) {
  for (const plans::Step& step : plan.steps) {
    if (step.kind != plans::StepKind::kRecordCopy) continue;
    for (const plans::AssignRun& run : step.assignments) {
      const layouts::Column& c = step.destination->layout[static_cast<std::size_t>(run.destFirst - 1)];
      if (run.kind == plans::AssignRun::kText && !run.text.empty() && c.type == layouts::FieldType::ftString) {
        return {std::string(step.destination->file), std::string(c.name)};
      }
    }
  }
  return {};
}

TEST_F(VerifyTest, EveryTamperingIsFoundAndNamed) {
  const plans::Plan& plan = plans::Plan5x();
  const fs::path old = root / "old", pristine = root / "converted";
  Converted(plan, old, pristine);
  std::uint64_t detailLines = 0;
  {
    auto table = store::Table::Open(pristine, "BOLD.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
    detailLines = table->LiveRecordCount();
  }
  const auto [constantFile, constantColumn] = ConstantTextColumn(plan);
  ASSERT_FALSE(constantFile.empty());

  struct Case {
    std::string name;
    std::string component;  // the 6.xx table the report must name
    std::function<std::string(const fs::path&)> tamper;  // returns the column the report must name
    std::uint64_t record;   // the record it must name
    std::string problem;    // what else the table's lines must say
  };
  const std::vector<Case> cases = {
      {"one value changed", "ToBOLH", [](const fs::path& d) { return ChangeText(d, "BOLH.ADT", 3); }, 3, ": 1 difference in"},
      {"one value of a bulk copy changed", "toclas", [](const fs::path& d) { return ChangeText(d, "clas.ADT", 2); }, 2,
       ": 1 difference in"},
      {"a constant column changed", "",
       [&](const fs::path& d) { return ChangeText(d, constantFile, 1, constantColumn); }, 1, ": 1 difference in"},
      {"a record removed", "ToBOLD",
       [](const fs::path& d) {
         const fs::path path = FileNamed(d, "BOLD.ADT");
         std::string bytes = FileBytes(path);
         bytes[RecordAt(bytes, 5)] = '\x05';  // the deleted flag
         WriteBytes(path, bytes);
         return std::string("the record count");
       },
       detailLines, "the record count: 1 difference"},
      {"a record added", "ToBOLD",
       [](const fs::path& d) {
         auto table = store::Table::Open(d, "BOLD.ADT", store::OpenMode::kExclusive, "test", store::FileSystem::System());
         table->StartNew();
         table->Post();
         table->Close();
         return std::string("the record count");
       },
       detailLines + 1, "record count: 1 difference"},
      {"a blob byte changed", "toctrl",
       [](const fs::path& d) {
         std::string logo;
         {
           auto table = store::Table::Open(d, "ctrl.ADT", store::OpenMode::kShared, "test", store::FileSystem::System());
           table->First();
           table->GetBlob(table->FindColumn("CoLogo"), logo);
         }
         EXPECT_GT(logo.size(), 8u);
         const fs::path memo = FileNamed(d, "ctrl.ADM");
         std::string bytes = FileBytes(memo);
         const std::size_t at = bytes.find(logo);
         EXPECT_NE(at, std::string::npos);
         bytes[at + logo.size() / 2] ^= 1;
         WriteBytes(memo, bytes);
         return std::string("CoLogo");
       },
       1, ": 1 difference in"},
      {"a table replaced by an older one", "ToBOLH",
       [](const fs::path& d) {
         for (const auto& entry : fs::directory_iterator(d)) {
           if (!entry.is_directory() || !entry.path().filename().string().starts_with("before-")) continue;
           for (const auto& file : fs::directory_iterator(entry.path())) {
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
    fs::copy(pristine, fresh, fs::copy_options::recursive);
    const std::string column = c.tamper(fresh);
    const auto before = ReadFolder(fresh);
    const Printed verified = Verify(plan, old, fresh);
    EXPECT_EQ(verified.status, 1) << verified.out;
    EXPECT_TRUE(LastLine(verified.out).ends_with(" difference") || LastLine(verified.out).ends_with(" differences"))
        << verified.out;
    std::string component = c.component;
    if (component.empty()) {
      for (const plans::Step& step : plan.steps) {
        if (SameName(step.destination->file, constantFile)) component = step.destination->name;
      }
    }
    const std::string block = TableBlock(verified.out, component);
    EXPECT_NE(block.find(column == "the record count" ? "    the record count: " : "'" + column + "': "), std::string::npos)
        << verified.out;
    EXPECT_NE(block.find("      record " + std::to_string(c.record) + ": expected"), std::string::npos) << verified.out;
    EXPECT_NE(block.find(c.problem), std::string::npos) << verified.out;
    // Every other table still verifies.
    std::size_t verifiedTables = 0;
    for (std::size_t at = 0; (at = verified.out.find(": verified: ", at)) != std::string::npos; ++at) ++verifiedTables;
    EXPECT_EQ(verifiedTables, plan.steps.size() - 1) << verified.out;
    EXPECT_TRUE(ReadFolder(fresh) == before) << "the comparison changed the 6.xx folder";
  }

  // A table that is not there is one that could not be verified, with its reason.
  const fs::path fresh = root / "tampered";
  fs::remove(FileNamed(fresh, "plac.adt"));
  const Printed missing = Verify(plan, old, fresh);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(TableBlock(missing.out, "toplac").find("could not verify: missing"), std::string::npos) << missing.out;
  EXPECT_TRUE(LastLine(missing.out).ends_with(", 1 table could not be verified")) << missing.out;
}

// A destination field of a record copy that the store's byte move of `move` fills, holding a value in
// record 2 whose bytes `fits` takes: (file, column).
std::pair<std::string, store::ColumnInfo> MovedField(const plans::Plan& plan, const fs::path& old,
                                                     const fs::path& fresh, store::FieldMoves::Move move,
                                                     const std::function<bool(std::string_view)>& fits) {
  for (const plans::Step& step : plan.steps) {
    if (step.kind != plans::StepKind::kRecordCopy) continue;
    auto source = store::Table::Open(old, step.source->file, store::OpenMode::kShared, "test", store::FileSystem::System());
    auto destination = store::Table::Open(fresh, step.destination->file, store::OpenMode::kShared, "test", store::FileSystem::System());
    if (destination->LiveRecordCount() < 2) continue;
    destination->First();
    destination->Next();
    for (const plans::AssignRun& run : step.assignments) {
      if (run.kind != plans::AssignRun::kSource) continue;
      for (int d = run.destFirst; d <= run.destLast; ++d) {
        const store::ColumnInfo& to = destination->columns()[static_cast<std::size_t>(d - 1)];
        const store::ColumnInfo& from = source->columns()[static_cast<std::size_t>(run.SourceOf(d) - 1)];
        const std::span<const std::byte> field = destination->RecordBytes().subspan(to.offset, to.length);
        if (store::FieldMoves::MoveFor(from.type, to.type) == move && !destination->IsNull(d - 1) &&
            fits({reinterpret_cast<const char*>(field.data()), field.size()})) {
          return {std::string(step.destination->file), to};
        }
      }
    }
  }
  return {};
}

// Where the run moves bytes, the comparison sets bytes side by side and reads the field as text only when
// they differ: a field of each kind of move a plan makes (no old layout holds a logical) changed to another
// value is found and printed as the text rules print it, and one changed to other bytes of the same value
// is no difference, as with the text rules.
TEST_F(VerifyTest, MovedFieldsAreComparedAsTheTextRulesCompareThem) {
  const plans::Plan& plan = plans::Plan5x();
  const fs::path old = root / "old", pristine = root / "converted";
  Converted(plan, old, pristine);
  using Move = store::FieldMoves::Move;
  namespace coding = store::coding;
  const auto bytesOf = [](std::string& field) { return std::span(reinterpret_cast<std::byte*>(field.data()), field.size()); };
  const auto any = [](std::string_view) { return true; };
  struct Case {
    std::string name;
    Move move;
    std::function<bool(std::string_view field)> fits;
    std::function<void(std::string& field)> change;
    bool differs;
  };
  const std::vector<Case> cases = {
      {"a text", Move::kText, any, [](std::string& f) { f[0] = f[0] == '#' ? '%' : '#'; }, true},
      {"a text padded with NULs instead of blanks", Move::kText, [](std::string_view f) { return f.back() == ' '; },
       [](std::string& f) { f.back() = '\0'; }, false},
      {"a whole number", Move::kBytes, any,
       [&](std::string& f) { coding::EncodeFixed32(bytesOf(f), coding::DecodeFixed32(bytesOf(f)) + 1); }, true},
      {"a whole number widened to a double", Move::kWholeToDouble, any,
       [&](std::string& f) {
         const double v = coding::DoubleFromBits(coding::DecodeFixed64(bytesOf(f)));
         coding::EncodeFixed64(bytesOf(f), coding::DoubleBits(v + 1));
       },
       true},
      {"a double", Move::kDouble, any,
       [&](std::string& f) {
         const double v = coding::DoubleFromBits(coding::DecodeFixed64(bytesOf(f)));
         coding::EncodeFixed64(bytesOf(f), coding::DoubleBits(v + 0.25));
       },
       true},
      {"a date", Move::kDate, any,
       [&](std::string& f) { coding::EncodeFixed32(bytesOf(f), coding::DecodeFixed32(bytesOf(f)) + 1); }, true},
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
    std::string field = bytes.substr(RecordAt(bytes, 2) + column.offset, column.length);
    c.change(field);
    bytes.replace(RecordAt(bytes, 2) + column.offset, column.length, field);
    WriteBytes(path, bytes);

    const std::string byBytes = PrintedReport(plan, old, fresh, true);
    EXPECT_EQ(byBytes, PrintedReport(plan, old, fresh, false));
    if (c.differs) {
      EXPECT_NE(byBytes.find("'" + column.name + "': 1 difference\n      record 2: expected '"), std::string::npos)
          << byBytes;
      EXPECT_EQ(LastLine(byBytes), "1 difference") << byBytes;
    } else {
      EXPECT_EQ(LastLine(byBytes), "every table verified") << byBytes;
    }
  }
}

TEST_F(VerifyTest, AFolderComparedWithAnotherOldFolderFails) {
  const plans::Plan& plan = plans::Plan5x();
  Converted(plan, root / "old", root / "new");
  tools::GenerateSample(root / "other", {.release = tools::Release::k5x, .bills = 30, .seed = 5});
  const Printed verified = Verify(plan, root / "other", root / "new");
  EXPECT_EQ(verified.status, 1);
  EXPECT_TRUE(LastLine(verified.out).ends_with(" differences")) << verified.out;
  EXPECT_NE(TableBlock(verified.out, "ToBOLH").find("      record 1: expected"), std::string::npos) << verified.out;
  // The record count's difference is the gap between the counts, and no column differs in more records
  // than were compared.
  const std::regex table(R"(in (\d+) records compared)"), column(R"(^    destination column .*: (\d+) difference)"),
      count(R"(^    the record count: (\d+) difference)"), counts(R"(expected '(\d+) records', found '(\d+) records')");
  std::uint64_t compared = 0, countGap = 0, countsSeen = 0;
  std::istringstream lines(verified.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, table)) compared = std::stoull(m[1]);
    if (std::regex_search(line, m, column)) EXPECT_LE(std::stoull(m[1]), compared) << line << "\n" << verified.out;
    if (std::regex_search(line, m, count)) countGap = std::stoull(m[1]);
    if (std::regex_search(line, m, counts)) {
      const std::uint64_t expected = std::stoull(m[1]), found = std::stoull(m[2]);
      EXPECT_EQ(countGap, expected > found ? expected - found : found - expected) << line << "\n" << verified.out;
      ++countsSeen;
    }
  }
  EXPECT_GT(countsSeen, 0u) << "the two old folders hold tables of different sizes";
  // Differences in nearly every field and record, the record count's among them, reported as the text
  // rules report them.
  EXPECT_EQ(PrintedReport(plan, root / "other", root / "new", true), PrintedReport(plan, root / "other", root / "new", false));
}

}  // namespace
}  // namespace e2e
