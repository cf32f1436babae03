// The rows of a memo table as read from a file, before they are checked against the disk:
// each row's number, its drawing's path and the lines it asks for (UTF-8). Kept compact (all
// text in one buffer, a small record per row), so that a table of a million rows takes little
// more memory than its file. The checks every row passes, whatever the table's format, live
// here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memo/table_problem.h"

namespace tav1 {

// One row, viewing the text its TableRows holds.
struct TableRow {
  size_t number = 0;      // as a spreadsheet counts rows (the header is 1), or the JSON
                          // object's position from 1
  std::string_view path;  // as the table gives it: UTF-8 text, or pathHex's bytes
  std::optional<std::string_view> line1;  // nullopt: the table leaves the line as it is
  std::optional<std::string_view> line2;
};

class TableRows {
 public:
  void Add(size_t number, std::string_view path, std::optional<std::string_view> line1,
           std::optional<std::string_view> line2);
  // Room for `rows` rows holding `textBytes` bytes of text, when they can be foreseen.
  void Reserve(size_t rows, size_t textBytes);

  size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }
  TableRow operator[](size_t i) const;

 private:
  static constexpr uint32_t kAbsent = UINT32_MAX;
  struct Record {
    uint64_t start;  // of the path in m_text; line1 and line2 follow it
    uint32_t number;
    uint32_t pathLength;
    uint32_t line1Length;  // kAbsent when the table leaves the line
    uint32_t line2Length;
  };
  std::string m_text;
  std::vector<Record> m_rows;
};

// What reading a table found: its rows, or the first problem (then no rows).
struct TableReadResult {
  TableRows rows;
  // Columns of the header that the table's reader does not use, named as the header names
  // them: told once as a warning, and their cells are not read.
  std::vector<std::string> ignoredColumns;
  std::optional<TableProblem> problem;
};

// The checks of one row's cells (UTF-8), whatever the table's format: a path (a NUL cannot be
// in one), and lines without line breaks or other control characters (TAB is text). Nothing
// when the row is sound.
std::optional<TableProblem> CheckTableRow(size_t number, std::string_view path,
                                          const std::optional<std::string_view>& line1,
                                          const std::optional<std::string_view>& line2);

// The bytes that pathHex ("2f746d70") stands for; nothing when it is not an even number of
// hexadecimal digits.
std::optional<std::string> BytesFromHex(std::string_view hex);

}  // namespace tav1
