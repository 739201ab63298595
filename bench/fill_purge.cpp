// bench_purge DIR DONOR_DIR
// Refills the purge tables of the 5.xx installation in DIR with the live bills of DONOR_DIR: prgh.adt from
// the donor's BOLH.ADT and prgd.adt from its BOLD.ADT (same columns; prgd's DLno is a plain integer). The
// sample generator keeps a tenth of the bills as purged ones; the benchmark wants the purge tables as large
// as the live ones, as in an installation that has purged for years.
#include <cstdio>
#include <exception>

#include "store/table.h"

namespace {

void Refill(const char* dir, const char* table, const char* donorDir, const char* donorTable) {
  auto source = store::Table::Open(donorDir, donorTable, store::OpenMode::kShared, donorTable, store::FileSystem::System());
  auto target = store::Table::Open(dir, table, store::OpenMode::kExclusive, table, store::FileSystem::System());
  target->Zap();
  target->AppendAllFrom(*source);
  target->Flush();
  std::printf("%-10s %10llu records\n", table, static_cast<unsigned long long>(target->LiveRecordCount()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_purge DIR DONOR_DIR\n");
    return 2;
  }
  try {
    Refill(argv[1], "prgh.adt", argv[2], "BOLH.ADT");
    Refill(argv[1], "prgd.adt", argv[2], "BOLD.ADT");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_purge: %s\n", e.what());
    return 1;
  }
  return 0;
}
