// The memo table as a file: one row per drawing with its path and its first two memo lines,
// written as CSV for a spreadsheet and read back from CSV (as a spreadsheet saves it) or from
// the JSON array that `jwwmemo show --json` prints. Text here is UTF-8; the callers convert
// Shift_JIS tables and memo lines with their own converters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav1 {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One row of a table read from a file; lines absent from the table are nullopt.
struct TableRow {
  size_t number = 0;  // for messages: the CSV record's number (the header is 1) or the
                      // JSON object's position from 1
  std::string path;
  std::optional<std::string> line1;
  std::optional<std::string> line2;
};

struct TableReadResult {
  std::vector<TableRow> rows;
  std::optional<std::string> error;  // the first fault, naming its row; rows is then empty
};

enum class TableEncoding { utf8WithBom, utf8, shiftJis };

// How a table file's bytes are encoded: a byte-order mark says UTF-8, so does text that is
// valid UTF-8; anything else is taken as Shift_JIS (code page 932), as a spreadsheet on
// Windows saves "CSV".
TableEncoding DetectTableEncoding(std::string_view bytes);

// Reads a table from its UTF-8 text (without a byte-order mark): a JSON array when the text
// starts with "[" (after white space), CSV with a header row otherwise. The header must name
// the column path and may name line1 and line2, in any order; other columns, a column named
// twice, or a record whose number of fields differs from the header's are faults. Records
// end at CR LF or LF; empty records are skipped. JSON: an array of objects with a string
// "path" and optional strings "line1" and "line2" (null counts as absent); other keys are
// ignored.
TableReadResult ReadMemoTable(std::string_view utf8);

// One CSV field: quoted when it holds a comma, a quote, CR or LF or starts or ends with a
// space, with each quote doubled.
std::string CsvField(std::string_view text);

// The CSV header and one record, each ending with CR LF.
std::string CsvHeader();
std::string CsvRecord(std::string_view path, std::string_view line1, std::string_view line2);

}  // namespace tav1
