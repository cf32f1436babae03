// A memo table from a grid of cells (UTF-8 text), whatever gave the grid: a CSV or
// tab-separated file, or a spreadsheet's sheet. The one place where the header is resolved,
// empty rows are skipped, columns that are not read are noted and every row's cells are
// checked, so that every format reads a table the same way.
//
// The header is the first row that is not empty. It names the column path (or pathHex: the
// path's bytes in hexadecimal, as show --json gives a name that is not UTF-8) and may name
// line1 and line2, in any order, in any letter case, with spaces around; a column it leaves
// out leaves that line as it is, an empty cell empties it. Columns with other names are not
// read (TableReadResult::ignoredColumns names them), nor are columns with no name. A row
// whose every cell is empty is skipped, as spreadsheets write blank rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "memo/table_rows.h"

namespace tav1 {

struct TableGridOptions {
  // Every row has as many cells as the header (CSV, where a record with fields missing is
  // broken; further cells must be empty). Otherwise a row's missing cells are empty, as a
  // sheet leaves out the empty cells at a row's end.
  bool rowsAsWideAsHeader = false;
};

// Reads a grid row by row, so that a large table need not be held twice.
class TableGridReader {
 public:
  explicit TableGridReader(TableGridOptions options = {}) : m_options(options) {}

  // Room for about `rows` rows of `textBytes` bytes of text.
  void Reserve(size_t rows, size_t textBytes) { m_result.rows.Reserve(rows, textBytes); }
  // Takes the row numbered `number` (as a spreadsheet numbers rows, from 1). False once the
  // table has a problem: the rows after it are not needed.
  bool TakeRow(size_t number, const std::vector<std::string>& cells);
  // The table, after its last row.
  TableReadResult Finish() &&;

 private:
  bool TakeHeader(size_t number, const std::vector<std::string>& cells);
  bool Fail(TableProblem problem);

  TableGridOptions m_options;
  bool m_haveHeader = false;
  size_t m_width = 0;
  std::optional<size_t> m_path;
  std::optional<size_t> m_pathHex;
  std::optional<size_t> m_line1;
  std::optional<size_t> m_line2;
  TableReadResult m_result;
};

// A whole grid at once: cells[i] is row i + 1.
TableReadResult TableFromCells(const std::vector<std::vector<std::string>>& cells,
                               TableGridOptions options = {});

}  // namespace tav1
