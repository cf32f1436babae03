/*
 * Builds a checked memo table one row at a time. The first row with content fixes which column
 * holds what; each later row with content is checked, gets its path chosen and is added under its
 * own number. The first problem is kept in the result and shuts TakeRow for the rows that follow.
 * Finish moves the result out, so a reader serves one table and Finish is its last call.
 */
#include "memo/table_cells.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tav1 {
namespace {

// A row with no cells at all also counts as empty, while a cell holding just a space does not.
bool IsEmptyRow(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return cell.empty(); });
}

// A header cell as it is compared: without spaces around it, ASCII letters in lower case.
std::string ColumnKey(std::string_view name) {
  // For "  Path " first is 2 and the last non-space is 5, so 5 - 2 + 1 = 4 characters stay and the
  // key is "path".
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

bool TableGridReader::Fail(TableProblem problem) {
  m_result.problem = std::move(problem);
  return false;
}

bool TableGridReader::TakeHeader(size_t number, const std::vector<std::string>& cells) {
  m_haveHeader = true;
  // The width counts nameless and ignored columns too, since data rows have cells under them as
  // well.
  m_width = cells.size();
  struct Column {
    std::string_view key;
    const char* name;
    std::optional<size_t>* position;
  };
  const std::array<Column, 4> columns{{{"path", "path", &m_path},
                                       {"pathhex", "pathHex", &m_pathHex},
                                       {"line1", "line1", &m_line1},
                                       {"line2", "line2", &m_line2}}};
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::string key = ColumnKey(cells[k]);
    if (key.empty()) continue;  // a column without a name: a spreadsheet's empty column
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](const Column& c) { return c.key == key; });
    // Unknown names are listed as written and compared that way, so "Note" and "note" are both
    // noted but a repeated "Note" is noted once.
    if (column == columns.end()) {
      std::vector<std::string>& ignored = m_result.ignoredColumns;
      if (std::find(ignored.begin(), ignored.end(), cells[k]) == ignored.end()) {
        ignored.push_back(cells[k]);
      }
      continue;
    }
    // Keys are compared in lower case, so "Path" and "path" collide here. path and pathHex fill
    // different members and may stand side by side.
    if (*column->position) {
      TableProblem problem;
      problem.kind = TableProblem::columnTwice;
      problem.row = number;
      problem.column = column->name;
      return Fail(std::move(problem));
    }
    *column->position = k;
  }
  if (!m_path && !m_pathHex) {
    TableProblem problem;
    problem.kind = TableProblem::noPathColumn;
    problem.row = number;
    return Fail(std::move(problem));
  }
  return true;
}

bool TableGridReader::TakeRow(size_t number, const std::vector<std::string>& cells) {
  // Keeps the first problem from being overwritten by a later row's.
  if (m_result.problem) return false;
  // Comes before the header and width checks, so blank rows above the header are not taken for it
  // and short blank rows are no error.
  if (IsEmptyRow(cells)) return true;
  if (!m_haveHeader) return TakeHeader(number, cells);

  if (m_options.rowsAsWideAsHeader) {
    const auto lastFilled = std::find_if(cells.rbegin(), cells.rend(),
                                         [](const std::string& cell) { return !cell.empty(); });
    // The position after the last filled cell: a, empty, b, empty, empty gives 3, which fits a
    // header of three columns although the row has five cells.
    const size_t filledWidth = static_cast<size_t>(cells.rend() - lastFilled);
    if (cells.size() < m_width || filledWidth > m_width) {
      TableProblem problem;
      problem.kind = TableProblem::fieldCount;
      problem.row = number;
      problem.count = cells.size();
      problem.expected = m_width;
      return Fail(std::move(problem));
    }
  }
  // No value means the header lacks the column, so the line is left alone; an empty view means the
  // cell is empty or beyond the row's end, so the line is emptied.
  const auto cell = [&](const std::optional<size_t>& column) -> std::optional<std::string_view> {
    if (!column) return std::nullopt;
    if (*column >= cells.size()) return std::string_view();
    return std::string_view(cells[*column]);
  };
  std::string_view path = cell(m_path).value_or(std::string_view());
  // Declared outside the if because path may become a view into it and is used until the row is
  // added.
  std::optional<std::string> hexPath;
  if (const std::optional<std::string_view> hex = cell(m_pathHex); hex && !hex->empty()) {
    hexPath = BytesFromHex(*hex);
    if (!hexPath) {
      TableProblem problem;
      problem.kind = TableProblem::badPathHex;
      problem.row = number;
      problem.column = "pathHex";
      return Fail(std::move(problem));
    }
    path = *hexPath;
  }
  const std::optional<std::string_view> line1 = cell(m_line1);
  const std::optional<std::string_view> line2 = cell(m_line2);
  if (std::optional<TableProblem> problem = CheckTableRow(number, path, line1, line2)) {
    return Fail(std::move(*problem));
  }
  m_result.rows.Add(number, path, line1, line2);
  return true;
}

TableReadResult TableGridReader::Finish() && {
  if (!m_result.problem && !m_haveHeader) {
    TableProblem problem;
    problem.kind = TableProblem::empty;
    m_result.problem = std::move(problem);
  }
  // Drops the rows read before the problem, so a caller gets a whole table or none of it.
  if (m_result.problem) m_result.rows = TableRows();
  return std::move(m_result);
}

TableReadResult TableFromCells(const std::vector<std::vector<std::string>>& cells,
                               TableGridOptions options) {
  TableGridReader reader(options);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!reader.TakeRow(i + 1, cells[i])) break;
  }
  return std::move(reader).Finish();
}

}  // namespace tav1
