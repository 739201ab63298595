// The 5.xx upgrade as SQLite sees it, for the benchmark's comparison run. Generated from the same plan the
// program runs, so both sides do the same seventeen steps.
//
//   bench_sql load FROM_DIR   SQL on stdout: tables src_<name> with the 5.xx columns holding every record
//                             of FROM_DIR, and empty tables dst_<name> with the 6.xx columns
//   bench_sql convert         SQL on stdout: the upgrade in one transaction, one INSERT ... SELECT per step
//
// Types: text -> TEXT, whole numbers -> INTEGER, floating -> REAL, dates -> INTEGER (Julian Day), logical ->
// INTEGER 0/1, blob -> BLOB; a destination autoincrement column is the INTEGER PRIMARY KEY, so SQLite numbers
// it the way the store does. A record copy step casts where the types differ (CAST(DQty AS REAL)), writes its
// constants ('N', 'Y', '6.00', 0/1) and NULL for every column it does not assign; a bulk copy step is
// INSERT ... SELECT *.

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "layouts/layout.h"
#include "plans/plan.h"
#include "plans/plans.h"
#include "store/table.h"

namespace {

using layouts::FieldType;

std::string TableName(std::string_view prefix, std::string_view file) {
  std::string name(prefix);
  name += file.substr(0, file.find('.'));
  return name;
}

std::string Quoted(std::string_view name) {
  std::string s;
  s.append("\"").append(name).append("\"");
  return s;
}

std::string_view SqlType(FieldType t) {
  switch (t) {
    case FieldType::ftString: return "TEXT";
    case FieldType::ftFloat:
    case FieldType::ftCurrency: return "REAL";
    case FieldType::ftBlob: return "BLOB";
    default: return "INTEGER";
  }
}

bool Floating(FieldType t) { return t == FieldType::ftFloat || t == FieldType::ftCurrency; }
bool Whole(FieldType t) {
  return t == FieldType::ftInteger || t == FieldType::ftSmallint || t == FieldType::ftAutoInc;
}

std::string CreateTable(const std::string& name, layouts::Layout layout, bool destination) {
  std::string sql = "CREATE TABLE " + name + " (";
  for (const auto& c : layout) {
    if (c.number > 1) sql += ", ";
    sql += Quoted(c.name);
    sql += ' ';
    sql += (destination && c.type == FieldType::ftAutoInc) ? "INTEGER PRIMARY KEY" : SqlType(c.type);
  }
  return sql + ");\n";
}

void AppendText(std::string_view text, std::string& out) {
  out += '\'';
  for (char ch : text) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  out += '\'';
}

void AppendValue(const store::Table& table, int col, std::string& blob, std::string& out) {
  using T = store::AdtType;
  if (table.IsNull(col)) {
    out += "NULL";
    return;
  }
  char buf[40];
  switch (table.columns()[static_cast<std::size_t>(col)].type) {
    case T::kCharacter:
    case T::kCICharacter:
      AppendText(table.GetText(col), out);
      return;
    case T::kLogical:
      out += table.GetLogical(col) ? '1' : '0';
      return;
    case T::kDate:
      out += std::to_string(table.GetDate(col));
      return;
    case T::kDouble:
    case T::kCurDouble:
    case T::kMoney: {
      const double v = table.GetDouble(col);
      if (!std::isfinite(v)) {
        out += "NULL";
        return;
      }
      std::snprintf(buf, sizeof buf, "%.17g", v);
      out += buf;
      return;
    }
    case T::kMemo:
    case T::kBinary:
    case T::kImage: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      table.GetBlob(col, blob);
      if (blob.empty()) {
        out += "NULL";
        return;
      }
      out += "X'";
      for (unsigned char b : blob) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      out += '\'';
      return;
    }
    default:
      out += std::to_string(table.GetInteger(col));
      return;
  }
}

// Every record of one source table as multi-row INSERTs.
void DumpRecords(const std::filesystem::path& folder, const plans::TableComponent& source, const std::string& name) {
  auto table = store::Table::Open(folder, source.file, store::OpenMode::kShared, source.name, store::FileSystem::System());
  std::vector<int> disk;
  for (const auto& c : source.layout) disk.push_back(table->FindColumn(c.name));
  constexpr int kRowsPerStatement = 200;
  std::string out;
  std::string blob;
  int rows = 0;
  for (table->First(); !table->Eof(); table->Next()) {
    out += rows == 0 ? "INSERT INTO " + name + " VALUES\n(" : ",\n(";
    for (std::size_t i = 0; i < disk.size(); ++i) {
      if (i > 0) out += ',';
      if (disk[i] < 0) {
        out += "NULL";
      } else {
        AppendValue(*table, disk[i], blob, out);
      }
    }
    out += ')';
    if (++rows == kRowsPerStatement) {
      out += ";\n";
      rows = 0;
    }
    if (out.size() > (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  if (rows > 0) out += ";\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Load(const plans::Plan& plan, const std::filesystem::path& folder) {
  std::printf("PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\nBEGIN;\n");
  std::set<std::string> done;
  for (const auto& step : plan.steps) {
    const std::string src = TableName("src_", step.source->file);
    const std::string dst = TableName("dst_", step.destination->file);
    if (!done.insert(src).second) continue;
    std::fputs(CreateTable(src, step.source->layout, false).c_str(), stdout);
    std::fputs(CreateTable(dst, step.destination->layout, true).c_str(), stdout);
    DumpRecords(folder, *step.source, src);
  }
  std::printf("COMMIT;\n");
  return 0;
}

std::string ValueExpression(const plans::AssignRun& run, int dest, const layouts::Column& to,
                            layouts::Layout from) {
  switch (run.kind) {
    case plans::AssignRun::kNotAssigned:
      return "NULL";
    case plans::AssignRun::kLogical:
      return run.logical ? "1" : "0";
    case plans::AssignRun::kText: {
      std::string text;
      if (run.text.empty()) return "NULL";
      AppendText(run.text, text);
      return text;
    }
    case plans::AssignRun::kSource:
      break;
  }
  const auto& c = from[static_cast<std::size_t>(run.SourceOf(dest) - 1)];
  const std::string column = Quoted(c.name);
  std::string sql;
  if (Floating(to.type) && !Floating(c.type)) {
    sql.append("CAST(").append(column).append(" AS REAL)");
  } else if (Whole(to.type) && !Whole(c.type)) {
    sql.append("CAST(").append(column).append(" AS INTEGER)");
  } else if (to.type == FieldType::ftString && c.type == FieldType::ftString && to.size < c.size) {
    sql.append("substr(").append(column).append(", 1, ").append(std::to_string(to.size)).append(")");
  } else {
    sql = column;
  }
  return sql;
}

int Convert(const plans::Plan& plan) {
  // One transaction per step: like the programs, a step is final when its table is on the device.
  std::string sql;
  for (const auto& step : plan.steps) {
    const std::string src = TableName("src_", step.source->file);
    const std::string dst = TableName("dst_", step.destination->file);
    sql.append("BEGIN;\nDELETE FROM ").append(dst).append(";\n");
    if (step.kind == plans::StepKind::kBulkCopy) {
      sql.append("INSERT INTO ").append(dst).append(" SELECT * FROM ").append(src).append(";\nCOMMIT;\n");
      continue;
    }
    std::string names, values;
    for (const auto& run : step.assignments) {
      for (int d = run.destFirst; d <= run.destLast; ++d) {
        const auto& to = step.destination->layout[static_cast<std::size_t>(d - 1)];
        if (!names.empty()) {
          names += ", ";
          values += ", ";
        }
        names += Quoted(to.name);
        values += ValueExpression(run, d, to, step.source->layout);
      }
    }
    sql.append("INSERT INTO ").append(dst).append(" (").append(names).append(")\nSELECT ").append(values);
    sql.append("\nFROM ").append(src).append(";\nCOMMIT;\n");
  }
  std::fputs(sql.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const plans::Plan& plan = plans::Plan5x();
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "load" && argc == 3) return Load(plan, argv[2]);
    if (command == "convert" && argc == 2) return Convert(plan);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sql: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: bench_sql load FROM_DIR | bench_sql convert\n");
  return 2;
}
