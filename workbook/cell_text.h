// The small texts of a sheet: cell references ("C5") and the escapes that Office strings use
// for characters XML cannot carry ("_x000D_" for CR).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workbook {

// A worksheet's bounds: columns A to XFD, rows 1 to 1048576.
inline constexpr uint32_t kMaxColumns = 16384;
inline constexpr uint32_t kMaxRows = 1048576;

struct CellPosition {
  uint32_t row = 0;     // from 0 (row 1)
  uint32_t column = 0;  // from 0 (column A)
};

// "C5" as row 4, column 2; nothing for a text that is no reference to a cell inside a
// worksheet's bounds ("XFE1", "A1048577", "A0", "5C", "$C$5" is no cell reference here).
std::optional<CellPosition> ParseCellReference(std::string_view reference);
// The row part alone ("5" as row 4), with the same bounds.
std::optional<uint32_t> ParseRowNumber(std::string_view number);

// "A", "Z", "AA", ... "XFD" for column 0, 25, 26, ... 16383.
std::string ColumnName(uint32_t column);
std::string CellName(CellPosition position);

// A string as the workbook stores it: each character that XML cannot hold or would change
// (control characters other than TAB and LF, CR, U+FFFE, U+FFFF) as "_xHHHH_", and a text
// that reads like such an escape kept by escaping its "_" ("_x005F_"). Nothing when the text
// is not well-formed UTF-8.
std::optional<std::string> EncodeCellString(std::string_view utf8);
// The reverse: each "_xHHHH_" (any letter case) as its character; a surrogate pair of two
// escapes as one character, a lone surrogate as U+FFFD.
std::string DecodeCellString(std::string_view stored);

}  // namespace workbook
