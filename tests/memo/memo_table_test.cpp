// Memo tables as files: CSV written for a spreadsheet and read back, CSV as spreadsheets
// save it, the JSON array of show --json, the faults that name their row, and the encoding
// guess. The input-method character table is checked here too, as the tables use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/char_mapping.h"
#include "memo/memo_table.h"

namespace tav1::test {
namespace {

struct RoundTripCase {
  const char* name;
  std::string path;
  std::string line1;
  std::string line2;
  std::string record;  // as CsvRecord must write it
};

TEST(MemoTable, CsvRecordsReadBackAsWritten) {
  const std::vector<RoundTripCase> cases = {
      {"plain", "d/a.jww", "A1", "B", "d/a.jww,A1,B\r\n"},
      {"comma", "d/a.jww", "1,2", "", "d/a.jww,\"1,2\",\r\n"},
      {"quotes", "d/a.jww", "say \"hi\"", "\"", "d/a.jww,\"say \"\"hi\"\"\",\"\"\"\"\r\n"},
      {"cr_lf_in_cell", "d/a.jww", "x\r\ny", "z\n", "d/a.jww,\"x\r\ny\",\"z\n\"\r\n"},
      {"empty_cells", "d/b.jww", "", "", "d/b.jww,,\r\n"},
      {"leading_zeros_and_spaces", "d/c.jww", "007", " pad ", "d/c.jww,007,\" pad \"\r\n"},
      {"japanese", "図面/図1.jww", "図面Ａ", "二行目", "図面/図1.jww,図面Ａ,二行目\r\n"},
      {"comma_in_path", "d/a,b.jww", "x", "y", "\"d/a,b.jww\",x,y\r\n"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = CsvRecord(c.path, c.line1, c.line2);
    EXPECT_EQ(record, c.record);
    const TableReadResult table = ReadMemoTable(CsvHeader() + record + record);
    ASSERT_FALSE(table.error) << *table.error;
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].number, 2u);
    EXPECT_EQ(table.rows[1].number, 3u);  // a record is one row, whatever breaks its cells hold
    for (const TableRow& row : table.rows) {
      EXPECT_EQ(row.path, c.path);
      EXPECT_EQ(row.line1, c.line1);
      EXPECT_EQ(row.line2, c.line2);
    }
  }
}

TEST(MemoTable, ColumnsInAnyOrderAndAbsentColumnsLeaveTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> line1;
    std::optional<std::string> line2;
  };
  const std::vector<Case> cases = {
      {"path_only", "path\na.jww\n", std::nullopt, std::nullopt},
      {"line2_first", "line2,path\r\nB,a.jww\r\n", std::nullopt, "B"},
      {"line1_empty_cell", "path,line1\na.jww,\n", "", std::nullopt},
      {"no_final_line_break", "path,line1,line2\r\na.jww,A,B", "A", "B"},
      {"blank_lines_skipped", "path,line1\r\n\r\na.jww,A\r\n\r\n", "A", std::nullopt},
      {"quoted_header", "\"path\",\"line1\"\na.jww,\"A\"\n", "A", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableReadResult table = ReadMemoTable(c.text);
    ASSERT_FALSE(table.error) << *table.error;
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].path, "a.jww");
    EXPECT_EQ(table.rows[0].line1, c.line1);
    EXPECT_EQ(table.rows[0].line2, c.line2);
  }
}

TEST(MemoTable, FaultsNameTheirRowAndGiveNoRows) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"path,line3\na.jww,x\n", "row 1: unknown column \"line3\""},
      {"path,line1,line1\na,b,c\n", "row 1: the column line1 is named twice"},
      {"line1,line2\nA,B\n", "row 1: no column path"},
      {"path,line1\na.jww,A\nb.jww\n", "row 3: 1 fields where the header has 2"},
      {"path,line1\na.jww,A\nb.jww,\"open\n", "row 3: a quoted field has no closing quote"},
      {"path,line1\na.jww,\"A\"x\n", "row 2: text after a quoted field's closing quote"},
      {"", "the table is empty"},
      {"[{\"path\": \"a\"}, 3]", "row 2: not a JSON object"},
      {"[{\"line1\": \"a\"}]", "row 1: no string \"path\""},
      {"[{\"path\": \"a\", \"line2\": 5}]", "row 1: \"line2\" is not a string"},
      {"[{\"path\": ", "not valid JSON"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    const TableReadResult table = ReadMemoTable(text);
    ASSERT_TRUE(table.error);
    EXPECT_NE(table.error->find(fault), std::string::npos) << *table.error;
    EXPECT_TRUE(table.rows.empty());
  }
}

TEST(MemoTable, JsonAsShowPrintsItTakesPathAndLinesOnly) {
  const TableReadResult table = ReadMemoTable(R"(  [
    {"path": "a.jww", "ok": true, "version": 600, "memo": "A\r\nB", "line1": "A", "line2": "B"},
    {"path": "b.jww", "ok": false, "line1": null, "line2": null, "error": "gone"},
    {"path": "c.jww", "line2": ""}
  ])");
  ASSERT_FALSE(table.error) << *table.error;
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].line1, "A");
  EXPECT_EQ(table.rows[0].line2, "B");
  EXPECT_EQ(table.rows[1].path, "b.jww");
  EXPECT_EQ(table.rows[1].line1, std::nullopt);
  EXPECT_EQ(table.rows[1].line2, std::nullopt);
  EXPECT_EQ(table.rows[2].line1, std::nullopt);
  EXPECT_EQ(table.rows[2].line2, "");
  EXPECT_EQ(table.rows[2].number, 3u);
}

TEST(MemoTable, EncodingIsGuessedFromMarkAndValidity) {
  // 図面 in Shift_JIS (90 7D 96 CA) is not valid UTF-8; in UTF-8 it is E5 9B B3 E9 9D A2.
  EXPECT_EQ(DetectTableEncoding("\xEF\xBB\xBFpath\r\n"), TableEncoding::utf8WithBom);
  EXPECT_EQ(DetectTableEncoding("path\r\n\xE5\x9B\xB3\xE9\x9D\xA2,x\r\n"), TableEncoding::utf8);
  EXPECT_EQ(DetectTableEncoding("path\r\n\x90\x7D\x96\xCA,x\r\n"), TableEncoding::shiftJis);
  EXPECT_EQ(DetectTableEncoding("path\r\na.jww\r\n"), TableEncoding::utf8);  // ASCII is both
  // Overlong forms and surrogates are not UTF-8.
  EXPECT_EQ(DetectTableEncoding("\xC0\xAF"), TableEncoding::shiftJis);
  EXPECT_EQ(DetectTableEncoding("\xED\xA0\x80"), TableEncoding::shiftJis);
}

TEST(CharMapping, InputMethodFormsBecomeTheCodePagesForms) {
  // Each character as UTF-8 bytes written out by hand, and its code page 932 form.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // 〜 U+301C -> ～ U+FF5E
      {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // − U+2212 -> － U+FF0D
      {"\xE2\x80\x96", "\xE2\x88\xA5"},  // ‖ U+2016 -> ∥ U+2225
      {"\xC2\xA2", "\xEF\xBF\xA0"},      // ¢ -> ￠
      {"\xC2\xA3", "\xEF\xBF\xA1"},      // £ -> ￡
      {"\xC2\xAC", "\xEF\xBF\xA2"},      // ¬ -> ￢
      {"\xE2\x80\x94", "\xE2\x80\x95"},  // — U+2014 -> ― U+2015
  };
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(from);
    EXPECT_EQ(MapInputCharacters("a" + from + "b" + from), "a" + to + "b" + to);
    EXPECT_EQ(MapInputCharacters(to), to);  // the code page's form stays
  }
  EXPECT_EQ(kInputCharMappings.size(), cases.size());
  // Other text, and bytes that are not UTF-8, pass unchanged.
  EXPECT_EQ(MapInputCharacters("図面 A-1 ~ \x90\x7D"), "図面 A-1 ~ \x90\x7D");
  EXPECT_EQ(MapInputCharacter(U'\u301C'), U'\uFF5E');
  EXPECT_EQ(MapInputCharacter(U'x'), U'x');
}

}  // namespace
}  // namespace tav1::test
