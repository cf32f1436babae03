// Memo tables on arbitrary bytes: reading a CSV or JSON table never fails other than by its
// error, rows read from CSV come back unchanged through the CSV writer, and the mapping of
// input-method characters keeps valid UTF-8 valid and maps nothing twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memo/char_mapping.h"
#include "memo/memo_table.h"

namespace {

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string mapped = tav1::MapInputCharacters(text);
  Require(tav1::MapInputCharacters(mapped) == mapped, "mapping twice changes nothing more");
  Require(!tav1::IsValidUtf8(text) || tav1::IsValidUtf8(mapped), "mapping keeps UTF-8 valid");
  (void)tav1::DetectTableEncoding(text);

  const tav1::TableReadResult table = tav1::ReadMemoTable(text);
  Require(!table.error || table.rows.empty(), "a fault gives no rows");
  if (table.error) return 0;
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '[') return 0;

  std::string written = tav1::CsvHeader();
  for (const tav1::TableRow& row : table.rows) {
    written += tav1::CsvRecord(row.path, row.line1.value_or(""), row.line2.value_or(""));
  }
  const tav1::TableReadResult again = tav1::ReadMemoTable(written);
  Require(!again.error, "written CSV reads back");
  Require(again.rows.size() == table.rows.size(), "written CSV keeps every row");
  for (size_t i = 0; i < table.rows.size(); ++i) {
    Require(again.rows[i].path == table.rows[i].path, "path survives the round trip");
    Require(again.rows[i].line1 == table.rows[i].line1.value_or(""), "line1 survives");
    Require(again.rows[i].line2 == table.rows[i].line2.value_or(""), "line2 survives");
  }
  return 0;
}
