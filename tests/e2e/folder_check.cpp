/*
 * Gives the end-to-end tests their view of table folders and of a program run. ReadTable turns a
 * table into rows of Value that compare with ==, and Show puts such a value into words for a
 * failure message. FillWithOldRecords and MakeEmpty prepare folders before a run, writing through
 * the store and the layout tables. CommandLine runs a plan inside the test process and returns its
 * status with all it printed.
 */
#include "folder_check.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "layouts/v6.h"
#include "shell/console/command_line.h"
#include "tools/layout_tables.h"

namespace e2e {
namespace {

using store::AdtType;

Value ReadValue(const store::Table& t, int col, AdtType type, Reading reading) {
  // Blobs come before the general null test because a null blob and one of zero length both read
  // as no value.
  if (store::FamilyOf(type) == store::TypeFamily::kBlob) {
    std::string blob;
    if (!t.IsNull(col)) t.GetBlob(col, blob);
    return blob.empty() ? Value{} : Value{Value::kBlob, std::move(blob)};
  }
  if (t.IsNull(col)) return {};
  switch (type) {
    case AdtType::kCharacter:
    case AdtType::kCICharacter: {
      std::string text(t.GetText(col));
      // A text of no characters or of blanks only becomes no value when lenient. When strict it
      // stays a text, so it compares unequal to no value and a test can notice it.
      if (reading == Reading::kLenient && text.find_first_not_of(' ') == std::string::npos) return {};
      return Value::Text(std::move(text));
    }
    case AdtType::kInteger:
    case AdtType::kShortInt:
    case AdtType::kAutoInc: return Value::Whole(t.GetInteger(col));
    case AdtType::kDouble:
    case AdtType::kCurDouble:
    case AdtType::kMoney: return Value::Real(t.GetDouble(col));
    // The fields are filled by position: empty text, 0 and 0 stand for text, whole and real so
    // that the day number lands in date.
    case AdtType::kDate: return {Value::kDate, {}, 0, 0, t.GetDate(col)};
    case AdtType::kLogical: return Value::Logical(t.GetLogical(col));
    // A type not handled above yields a visible marker with its number, so it can't pass for a
    // missing value.
    default: return Value::Text("<type " + std::to_string(static_cast<int>(type)) + ">");
  }
}

}  // namespace

std::string Show(const Value& v) {
  std::ostringstream os;
  switch (v.kind) {
    case Value::kNull: os << "(no value)"; break;
    case Value::kText: os << '"' << v.text << '"'; break;
    case Value::kWhole: os << v.whole; break;
    // Seventeen digits tell any two different doubles apart, so 0.1 shows as 0.10000000000000001.
    // The suffix separates a real 7 from a whole 7, which are unequal as values.
    case Value::kReal: os.precision(17); os << v.real << " (real)"; break;
    case Value::kDate: os << "day " << v.date; break;
    case Value::kLogical: os << (v.logical ? "true" : "false"); break;
    case Value::kBlob: os << "blob of " << v.text.size() << " bytes"; break;
  }
  return os.str();
}

// GoogleTest finds this by its name and the namespace of Value, and uses it to print values in
// failed comparisons.
void PrintTo(const Value& v, std::ostream* os) { *os << Show(v); }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int TableRows::Find(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (SameName(columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

TableRows ReadTable(const fs::path& dir, std::string_view file, Reading reading) {
  auto t = store::Table::Open(dir, file, store::OpenMode::kShared, file, store::FileSystem::System());
  TableRows out;
  out.columns = t->columns();
  for (t->First(); !t->Eof(); t->Next()) {
    std::vector<Value> row;
    for (std::size_t c = 0; c < out.columns.size(); ++c) {
      // Values are pushed in column order, so an index from Find also serves as the index into
      // each row.
      row.push_back(ReadValue(*t, static_cast<int>(c), out.columns[c].type, reading));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

void FillWithOldRecords(const fs::path& dir, int count) {
  using layouts::FieldType;
  for (const layouts::TableLayout& table : layouts::v6::kTables) {
    auto t = store::Table::Open(dir, table.file, store::OpenMode::kExclusive, table.file, store::FileSystem::System());
    for (int r = 0; r < count; ++r) {
      t->StartNew();
      // The position in the layout is used as the column number in the table, so both must have
      // the same column order.
      for (std::size_t c = 0; c < table.layout.size(); ++c) {
        const layouts::Column& col = table.layout[c];
        const int i = static_cast<int>(c);
        switch (col.type) {
          case FieldType::ftString: {
            const std::string text = "old " + std::to_string(r) + " " + std::string(col.name);
            // A column of size 1 gets a single letter, a for record 0 and b for record 1, which
            // stays a letter for counts up to 26. Other texts carry the record number and column
            // name, such as "old 1 " followed by the name.
            t->SetText(i, col.size == 1 ? std::string(1, static_cast<char>('a' + r)) : text);
            break;
          }
          case FieldType::ftInteger: t->SetInteger(i, 700 + r); break;
          case FieldType::ftSmallint: t->SetInteger(i, 70 + r); break;
          case FieldType::ftAutoInc: break;
          case FieldType::ftFloat:
          // Numbers and dates shift with the record too: record 1 gets 701, 71, 8.25 and 4
          // February 2001.
          case FieldType::ftCurrency: t->SetDouble(i, 7.25 + r); break;
          case FieldType::ftDate: t->SetDate(i, store::JulianDay(2001, 2, 3) + r); break;
          case FieldType::ftBoolean: t->SetLogical(i, r % 2 == 0); break;
          case FieldType::ftBlob: t->SetBlob(i, "old blob " + std::to_string(r)); break;
        }
      }
      t->Post();
    }
    t->Flush();
  }
}

void MakeEmpty(const fs::path& dir, std::string_view file, layouts::Layout layout) {
  fs::path path = dir / std::string(file);
  fs::remove(path);
  // Both spellings are tried because they are different files where names heed case; removing a
  // missing file is no error. The extension is replaced on a temporary copy, since path is still
  // needed for the new table.
  for (const char* memo : {".ADM", ".adm"}) fs::remove(fs::path(path).replace_extension(memo));
  tools::CreateTable(path, layout);
}

namespace {

std::string Rewound(std::FILE* f) {
  std::string text;
  std::rewind(f);
  // An int is needed to tell the byte 0xFF from EOF. The rewind before it also permits reading
  // after writing on the same stream.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

}  // namespace

Printed CommandLine(const plans::Plan& plan, const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = shell::RunCommandLine(plan, args, {out, err, false}, store::FileSystem::System());
  // Rewound closes each stream, which deletes the temporary file, so neither can be used after
  // this.
  return {status, Rewound(out), Rewound(err)};
}

}  // namespace e2e
