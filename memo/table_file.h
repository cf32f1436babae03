// A memo table from a file's bytes, whatever the file holds: CSV or tab-separated text in
// UTF-8 (with or without a byte-order mark), UTF-16 with its byte-order mark (a spreadsheet's
// "Unicode text") or Shift_JIS (a spreadsheet's "CSV" on Windows), or the JSON array of
// `jwwmemo show --json`. A file that is no such text (a workbook, a drawing, any binary file)
// is named as what it is.
#pragma once

#include <string>
#include <string_view>

#include "memo/table_problem.h"
#include "memo/table_rows.h"

namespace tav1 {

// What the bytes are, from their first bytes: JSON by its first character ("[" or "{" after
// white space and a byte-order mark), a workbook, a ZIP, a drawing or a binary file by their
// signatures and by control characters that text does not hold; text otherwise.
TableFileKind SniffTableFile(std::string_view bytes);

// Reads the table in a file's bytes.
TableReadResult ReadTableBytes(std::string_view bytes);

}  // namespace tav1
