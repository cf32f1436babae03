// Memo tables on arbitrary bytes: reading a table file (CSV, tab-separated text, UTF-16, JSON,
// or bytes that are no table) never fails other than by its problem, rows read from delimited
// text come back unchanged through the CSV writer, and the mapping of input-method characters
// keeps valid UTF-8 valid and maps nothing twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memo/char_mapping.h"
#include "memo/memo_table.h"
#include "memo/table_file.h"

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

  const tav1::TableReadResult table = tav1::ReadTableBytes(text);
  Require(!table.problem || table.rows.empty(), "a problem gives no rows");
  if (table.problem) {
    Require(!tav1::TableProblemText(*table.problem).empty(), "a problem has words");
    Require(!tav1::TableProblemTextJa(*table.problem).empty(), "a problem has Japanese words");
    return 0;
  }
  if (tav1::SniffTableFile(text) != tav1::TableFileKind::text) return 0;

  std::string written(tav1::kUtf8Bom);
  written += tav1::CsvHeader();
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const tav1::TableRow row = table.rows[i];
    written += tav1::CsvRecord(row.path, row.line1.value_or(""), row.line2.value_or(""));
  }
  const tav1::TableReadResult again = tav1::ReadTableBytes(written);
  Require(!again.problem, "written CSV reads back");
  Require(again.rows.size() == table.rows.size(), "written CSV keeps every row");
  for (size_t i = 0; i < table.rows.size(); ++i) {
    Require(again.rows[i].path == table.rows[i].path, "path survives the round trip");
    Require(again.rows[i].line1 == table.rows[i].line1.value_or(""), "line1 survives");
    Require(again.rows[i].line2 == table.rows[i].line2.value_or(""), "line2 survives");
  }
  return 0;
}
