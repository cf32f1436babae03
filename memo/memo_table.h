// The memo table as a file: one row per drawing with its path and its first two memo lines,
// written as CSV for a spreadsheet (`jwwmemo show --csv`, the window's export), and the
// encoding of a table file that comes back. Reading a table is memo/table_file.h. Text here is
// UTF-8; the callers convert Shift_JIS tables and memo lines with their own converters.
#pragma once

#include <string>
#include <string_view>

namespace tav1 {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class TableEncoding { utf8WithBom, utf8, shiftJis };

// How a table file's bytes are encoded: a byte-order mark says UTF-8, so does text that is
// valid UTF-8; anything else is taken as Shift_JIS (code page 932), as a spreadsheet on
// Windows saves "CSV".
TableEncoding DetectTableEncoding(std::string_view bytes);

// One CSV field: quoted when it holds a comma, a quote, CR or LF or starts or ends with a
// space, with each quote doubled.
std::string CsvField(std::string_view text);

// The CSV header and one record, each ending with CR LF.
std::string CsvHeader();
std::string CsvRecord(std::string_view path, std::string_view line1, std::string_view line2);

}  // namespace tav1
