// Writes a table with the store for the node_adt cross-check, then prints what the store reads back from
// it, one JSON object per record, for cross_check.js to compare with what node_adt reads.
//   node_adt_writer FOLDER   creates FOLDER/CROSS.ADT and prints the expected records on stdout

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "store/table.h"

namespace {

using store::AdtType;

// The types node_adt reads. It gives a Time column's raw bytes, and no value for CurDouble, Money and blobs,
// so those are left out.
const std::vector<store::ColumnSpec> kColumns = {
    {"Id", AdtType::kAutoInc},         {"At", AdtType::kTime},
    {"Name", AdtType::kCharacter, 20}, {"Code", AdtType::kCICharacter, 6}, {"Flag", AdtType::kLogical},
    {"Ratio", AdtType::kDouble},       {"Count", AdtType::kInteger},       {"Small", AdtType::kShortInt},
    {"Day", AdtType::kDate},           {"Stamp", AdtType::kTimeStamp},
};

struct Row {
  const char* name;
  const char* code;
  int flag;  // -1 NULL
  double ratio;
  std::int64_t count;
  std::int64_t small;
  int y, m, d;           // 0: NULL
  int ms;                // time of day of Stamp, on the same date
};

const Row kRows[] = {
    {"plain", "ab", 1, 0.5, 1, 1, 2024, 2, 29, 0},
    {"Gr\xFC\xDF" "e caf\xE9", "XYZ", 0, -1234.5678, -2147483647, -32767, 1970, 1, 1, 45296789},
    {"edge width 20 chars!", "ABCDEF", 1, 1e300, 2147483647, 32767, 1900, 1, 1, 86399000},
    {"", "", -1, 3.0, 0, 0, 0, 0, 0, 0},
};

std::string Json(std::string_view latin1) {
  std::string out = "\"";
  for (unsigned char c : latin1) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

std::string Date(std::int32_t jdn) {
  int y, m, d;
  store::CivilFromJulianDay(jdn, y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: node_adt_writer FOLDER\n";
    return 2;
  }
  std::filesystem::path folder = argv[1];
  try {
    store::Table::Create(folder / "CROSS.ADT", kColumns, store::FileSystem::System());
    {
      auto t = store::Table::Open(folder, "CROSS.ADT", store::OpenMode::kExclusive, "CROSS", store::FileSystem::System());
      for (const Row& r : kRows) {
        t->StartNew();
        if (r.y) t->SetTime(1, r.ms);
        t->SetText(2, r.name);
        t->SetText(3, r.code);
        if (r.flag >= 0) t->SetLogical(4, r.flag == 1);
        t->SetDouble(5, r.ratio);
        t->SetInteger(6, r.count);
        t->SetInteger(7, r.small);
        if (r.y) {
          t->SetDate(8, store::JulianDay(r.y, r.m, r.d));
          t->SetTimeStamp(9, store::JulianDay(r.y, r.m, r.d), r.ms);
        }
        t->Post();
      }
    }
    // What the store reads back is what node_adt must read too.
    auto t = store::Table::Open(folder, "CROSS.ADT", store::OpenMode::kShared, "CROSS", store::FileSystem::System());
    std::string columns = "{\"columns\":[";
    for (const auto& c : t->columns()) {
      if (columns.back() != '[') columns += ',';
      columns += "{\"name\":" + Json(c.name) + ",\"type\":" + std::to_string(static_cast<int>(c.type)) +
                 ",\"length\":" + std::to_string(c.length) + "}";
    }
    std::cout << columns << "]}\n";
    for (t->First(); !t->Eof(); t->Next()) {
      std::string line = "{";
      line += "\"Id\":" + std::to_string(t->GetInteger(0));
      line += ",\"At\":" + (t->IsNull(1) ? std::string("null") : std::to_string(t->GetTime(1)));
      line += ",\"Name\":" + (t->IsNull(2) ? std::string("null") : Json(t->GetText(2)));
      line += ",\"Code\":" + (t->IsNull(3) ? std::string("null") : Json(t->GetText(3)));
      line += ",\"Flag\":" + (t->IsNull(4) ? std::string("null") : t->GetLogical(4) ? "true" : "false");
      char number[64];
      std::snprintf(number, sizeof number, "%.17g", t->GetDouble(5));
      line += ",\"Ratio\":" + std::string(number);
      line += ",\"Count\":" + std::to_string(t->GetInteger(6));
      line += ",\"Small\":" + std::to_string(t->GetInteger(7));
      line += ",\"Day\":" + (t->IsNull(8) ? std::string("null") : "\"" + Date(t->GetDate(8)) + "\"");
      line += ",\"Stamp\":" + (t->IsNull(9) ? std::string("null")
                                             : "[\"" + Date(t->GetDate(9)) + "\"," + std::to_string(t->GetTime(9)) + "]");
      std::cout << line << "}\n";
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
