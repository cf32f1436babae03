// Workbooks saved by a real spreadsheet (LibreOffice Calc, scripts/make-workbook-fixtures.sh):
// each read exactly as Calc itself shows the sheet (the CSV it exported beside each), and the
// cells that matter named here once more.
#include <gtest/gtest.h>

#include <map>

#include "workbook/sheet_reader.h"

namespace tav1::test {

const std::map<std::string, std::string>& WorkbookFixtures();

namespace {

using Grid = std::vector<std::vector<std::string>>;

// The records of a CSV file as Calc writes it: comma, quotes doubled, LF or CR LF.
Grid ParseCsv(std::string_view text) {
  Grid rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  return rows;
}

// Without the empty cells at the ends of rows and the empty rows at the end.
Grid Trimmed(Grid grid) {
  for (auto& row : grid) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  while (!grid.empty() && grid.back().empty()) grid.pop_back();
  return grid;
}

Grid Read(const std::string& name) {
  const auto& fixtures = WorkbookFixtures();
  const auto file = fixtures.find(name);
  if (file == fixtures.end()) {
    ADD_FAILURE() << name << " is not among the fixtures";
    return {};
  }
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(file->second);
  EXPECT_FALSE(read.error) << name << ": " << *read.error;
  return read.sheet.rows;
}

TEST(CalcWorkbooks, EachReadsAsCalcShowsIt) {
  size_t compared = 0;
  for (const auto& [name, bytes] : WorkbookFixtures()) {
    if (!name.ends_with(".xlsx")) continue;
    SCOPED_TRACE(name);
    const std::string csvName = name.substr(0, name.size() - 5) + ".csv";
    ASSERT_TRUE(WorkbookFixtures().contains(csvName));
    EXPECT_EQ(Trimmed(Read(name)), Trimmed(ParseCsv(WorkbookFixtures().at(csvName))));
    ++compared;
  }
  EXPECT_EQ(compared, 5u);
}

TEST(CalcWorkbooks, CellsTypedByHand) {
  const Grid grid = Read("calc-cell-types.xlsx");
  ASSERT_EQ(grid.size(), 8u);
  EXPECT_EQ(grid[1],
            (std::vector<std::string>{"text", "図面 001", "001", "1-2", "=A1+1", "a \"q\", b"}));
  EXPECT_EQ(grid[2], (std::vector<std::string>{"general", "1", "12", "1.5", "0.3", "1000"}));
  EXPECT_EQ(grid[3][1], "2026/4/1");
  EXPECT_EQ(grid[3][2], "2026年4月1日");
  EXPECT_EQ(grid[3][3], "12:30");
  EXPECT_EQ(grid[4], std::vector<std::string>(6));  // the empty row in the middle
  EXPECT_EQ(grid[5][1], "2");                       // a formula: its cached value
  EXPECT_EQ(grid[5][2], "#VALUE!");
  EXPECT_EQ(grid[5][3], "1-12");
  EXPECT_EQ(grid[7],
            (std::vector<std::string>{"format", "1.50", "001", "13%", "1.00E+03", "-1,234.50"}));
  // Its second sheet is never read; moved in front, it is the first.
  EXPECT_EQ(Read("calc-sheets-reordered.xlsx"), (Grid{{"second sheet"}}));
}

TEST(CalcWorkbooks, TheProjectsTableKeepsEveryTextThroughCalc) {
  const Grid expected = {
      {"path", "line1", "line2"},
      {"図面/図1.jww", "001", "00012"},
      {"図面/図2.jww", "1-2", "2026/4/1"},
      {"図面/図3.jww", "=A1+1", "1.50"},
      {"図面/図4.jww", "1E3", "12:30"},
      {"図面/図5.jww", "髙﨑 図面", ""},
      {"図面/図6.jww", "a,b \"q\"", "'quoted"},
      {"図面/図7.jww", "", "TRUE"},
      {"図面/図8.jww", "0.1", "-5"},
  };
  EXPECT_EQ(Read("calc-memo-table.xlsx"), expected);
  Grid edited = expected;
  edited[1][1] = "002";
  edited[3][1] = "=A1+2";
  edited[5][1] = "髙﨑 図面 改訂B";
  EXPECT_EQ(Read("calc-memo-table-edited.xlsx"), edited);
}

// The CSV table opened with Calc's own column types: the values as Calc changed them.
TEST(CalcWorkbooks, ACsvTableOpenedByCalcShowsWhatCalcMadeOfIt) {
  const Grid grid = Read("calc-csv-import.xlsx");
  ASSERT_EQ(grid.size(), 9u);
  EXPECT_EQ(grid[1], (std::vector<std::string>{"図面/図1.jww", "1", "12"}));
  EXPECT_EQ(grid[3], (std::vector<std::string>{"図面/図3.jww", "#VALUE!", "1.5"}));
  EXPECT_EQ(grid[4], (std::vector<std::string>{"図面/図4.jww", "1.00E+03", "12:30:00 PM"}));
  EXPECT_EQ(grid[7], (std::vector<std::string>{"図面/図7.jww", "", "TRUE"}));
}

}  // namespace
}  // namespace tav1::test
