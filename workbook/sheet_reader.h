// Reads the first sheet of an Excel workbook (.xlsx) from its bytes into a grid of UTF-8 cell
// texts, each cell as the spreadsheet shows it: strings (shared or inline, rich text runs
// joined, phonetic guides left out), TRUE and FALSE, error values (#VALUE!), a formula's
// cached value, and numbers under their number format (General 1, 1.5, 12; dates as their
// format writes them). The first sheet is the one the workbook lists first, found through
// its relationships. Bounded: the parts read may inflate to at most a limit, and the grid may
// hold at most a number of cells; a workbook beyond them is refused with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/file_kind.h"

namespace workbook {

struct SheetLimits {
  uint64_t maxInflatedBytes = uint64_t{256} << 20;  // every part read, uncompressed
  size_t maxCells = size_t{1} << 23;                // the grid's rows x columns; shared strings
};

struct Sheet {
  std::string name;    // as the workbook lists it
  size_t columns = 0;  // every row has this many cells
  // From A1 to the last row and column that hold a text; a cell with nothing, an empty row
  // or column between them, is an empty text.
  std::vector<std::vector<std::string>> rows;
};

enum class SheetFault {
  none,
  notWorkbook,  // not an Excel workbook at all (see `kind`)
  tooLarge,     // beyond the limits
  damaged,      // a workbook whose parts cannot be read
};

struct SheetReadResult {
  Sheet sheet;
  FileKind kind = FileKind::other;  // what the bytes are
  SheetFault fault = SheetFault::none;
  std::optional<std::string> error;  // why the sheet could not be read; rows are then empty
};

SheetReadResult ReadFirstSheet(std::string_view bytes, const SheetLimits& limits = {});

}  // namespace workbook
