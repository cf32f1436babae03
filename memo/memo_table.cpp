/*
 * Builds the memo table's CSV text field by field and judges a table's encoding from its bytes
 * alone.
 */
#include "memo/memo_table.h"

#include "memo/char_mapping.h"

namespace tav1 {

TableEncoding DetectTableEncoding(std::string_view bytes) {
  // For input shorter than the mark, substr just returns what there is.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return TableEncoding::utf8WithBom;
  return IsValidUtf8(bytes) ? TableEncoding::utf8 : TableEncoding::shiftJis;
}

std::string CsvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote inside is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvHeader() { return "path,line1,line2\r\n"; }

std::string CsvRecord(std::string_view path, std::string_view line1, std::string_view line2) {
  return CsvField(path) + "," + CsvField(line1) + "," + CsvField(line2) + "\r\n";
}

}  // namespace tav1
