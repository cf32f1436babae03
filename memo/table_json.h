// Memo tables as JSON: the array of objects that `jwwmemo show --json` prints, read object by
// object as the parser meets them (no document is built, so a large table takes little more
// memory than its rows). Each object gives "path" (or "pathHex", the bytes of a name that is
// not UTF-8, which then counts) and optionally "line1" and "line2", as strings; null counts
// as absent, and every other key is ignored.
#pragma once

#include <string_view>

#include "memo/table_rows.h"

namespace tav1 {

// Reads the table from `text` (UTF-8, without a byte-order mark), which starts with "[" after
// white space. Rows are numbered by their object's position from 1.
TableReadResult ReadJsonTable(std::string_view text);

}  // namespace tav1
