// adtdump: prints an ADT table's columns and records, readably or as CSV (see adtdump_dump.h).
//   adtdump FILE          columns and live records
//   adtdump --csv FILE    the CSV form the tests compare against
// The table is opened for shared reading and never written. Exit status 1 on any failure.

#include <filesystem>
#include <iostream>
#include <string_view>

#include "entry/program_entry.h"
#include "store/utf8_path.h"
#include "adtdump_dump.h"
#include "store/table.h"

namespace {

constexpr const char* kUsage =
    "usage: adtdump [--csv] FILE.ADT\n"
    "  prints the table's columns, then its records (--csv: one line per record, as the tests compare)\n";

// Asked for: on stdout, exit status 0. After a wrong command line: on stderr, 2.
int Usage(bool asked = false) {
  (asked ? std::cout : std::cerr) << kUsage;
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  entry::PrepareConsole();
  const std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  bool csv = false;
  std::filesystem::path file;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      return Usage(true);
    } else if (arg == "--csv") {
      csv = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (file.empty()) {
      file = store::PathFromUtf8(arg);
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  try {
    auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    auto table = store::Table::Open(folder, store::Utf8(file.filename()), store::OpenMode::kShared, store::Utf8(file), store::FileSystem::System());
    std::ios::sync_with_stdio(false);
    if (csv) {
      adtdump::DumpCsv(*table, std::cout);
    } else {
      adtdump::DumpReadable(*table, std::cout);
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "adtdump: " << e.what() << '\n';
    return 1;
  }
}
