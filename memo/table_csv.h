// Memo tables as delimited text: CSV as spreadsheets save it (RFC 4180, records ending at
// CR LF, LF or CR) and tab-separated text, read record by record into the table's grid
// (memo/table_cells.h).
#pragma once

#include <string_view>

#include "memo/table_rows.h"

namespace tav1 {

// Reads the table from `text` (without a byte-order mark). Fields are separated by commas,
// or by tabs when the first line that is not empty is tab-separated (it holds tabs and no
// comma outside quotes, or only the tabs make it name the column path). With `shiftJis`
// every field is Shift_JIS and is read as UTF-8; no delimiter, quote or line end is ever part
// of a double-byte character, so the text can be split first.
TableReadResult ReadDelimitedTable(std::string_view text, bool shiftJis);

// The delimiter of the table in `text`: ',' or '\t'.
char TableDelimiter(std::string_view text);

}  // namespace tav1
