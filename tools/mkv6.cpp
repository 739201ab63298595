/*
 * Makes the folder, then one empty table per kTables entry; a throw midway leaves the earlier
 * tables in place.
 */
#include "tools/mkv6.h"

#include "layouts/v6.h"
#include "tools/layout_tables.h"

namespace tools {

void MakeV6Folder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  for (const layouts::TableLayout& table : layouts::v6::kTables) {
    CreateTable(dir / std::string(table.file), table.layout);
  }
}

}  // namespace tools
