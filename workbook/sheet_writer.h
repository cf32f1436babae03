// Writes a table of UTF-8 texts as an Excel workbook (.xlsx, libxlsxwriter): one sheet, the
// header row bold, frozen and filtered, columns as wide as their texts (within bounds), and
// every cell a string under the text number format "@", so that no spreadsheet takes 001 for
// 1, 1-2 for a date or =A1+1 for a formula, also once the cell is edited. Characters XML
// cannot hold are stored as the escapes spreadsheets read back ("_x000D_").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace workbook {

struct TextTable {
  std::vector<std::string> header;
  // A row shorter than the widest leaves its last cells empty.
  std::vector<std::vector<std::string>> rows;
};

// Writes `table` as the workbook `path` (UTF-8, any characters on every system): first into
// a new file beside it, flushed, which then takes the name in one step, so that a workbook
// already there stays whole until the new one is. Returns why the workbook was not written
// (a cell that is not UTF-8 or too long for a spreadsheet, a file that cannot be made), or
// nothing.
std::optional<std::string> WriteWorkbook(platform::Env& env, const std::string& path,
                                         const TextTable& table,
                                         const std::string& sheetName = "Sheet1");

}  // namespace workbook
