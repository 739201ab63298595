#pragma once
// What adtdump prints, as functions the tests call directly.
//
// CSV form (one line per row, "\n" line ends):
//   header  #<number>:<name>:type<code>:len<bytes>, joined by commas
//   rows    one per live record in natural order; <NULL> for no value; text converted from the table's
//           code page (Windows-1252) to UTF-8; integers in decimal; floating values as printf "%.17g";
//           dates yyyy-mm-dd; logical T/F; times <ms>ms; timestamps yyyy-mm-dd hh:mm:ss[.mmm];
//           blobs <blob len=N sha256=first 16 hex digits>. A field is quoted only when it holds a comma,
//           a quote or a line break.

#include <ostream>
#include <string>
#include <string_view>

#include "store/table.h"

namespace adtdump {

// Windows-1252 bytes to UTF-8 (the five unassigned codes keep their Latin-1 meaning).
std::string Cp1252ToUtf8(std::string_view bytes);

// The current record's value of column `col` as the CSV shows it, before quoting.
std::string FieldText(const store::Table& table, int col);

void DumpCsv(store::Table& table, std::ostream& out);
void DumpReadable(store::Table& table, std::ostream& out);

}  // namespace adtdump
