// Memo tables as files: CSV written for a spreadsheet and read back, CSV and tab-separated text
// as spreadsheets save them, the JSON array of show --json (pathHex included), files that are
// no table named as what they are, the faults that name their row, a grid of cells from any
// source, and the encoding guess. The input-method character table is checked here too, as
// the tables use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/char_mapping.h"
#include "memo/memo_table.h"
#include "memo/table_cells.h"
#include "memo/table_file.h"
#include "memo/table_plan.h"

namespace tav1::test {
namespace {

using namespace std::string_literals;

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
      {"empty_cells", "d/b.jww", "", "", "d/b.jww,,\r\n"},
      {"leading_zeros_and_spaces", "d/c.jww", "007", " pad ", "d/c.jww,007,\" pad \"\r\n"},
      {"japanese", "図面/図1.jww", "図面Ａ", "二行目", "図面/図1.jww,図面Ａ,二行目\r\n"},
      {"comma_in_path", "d/a,b.jww", "x", "y", "\"d/a,b.jww\",x,y\r\n"},
      {"tab_in_line", "d/t.jww", "a\tb", "", "d/t.jww,a\tb,\r\n"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = CsvRecord(c.path, c.line1, c.line2);
    EXPECT_EQ(record, c.record);
    const TableReadResult table = ReadTableBytes(std::string(kUtf8Bom) + CsvHeader() + record + record);
    ASSERT_FALSE(table.problem) << TableProblemText(*table.problem);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].number, 2u);
    EXPECT_EQ(table.rows[1].number, 3u);
    for (size_t i = 0; i < table.rows.size(); ++i) {
      EXPECT_EQ(table.rows[i].path, c.path);
      EXPECT_EQ(table.rows[i].line1, c.line1);
      EXPECT_EQ(table.rows[i].line2, c.line2);
    }
    EXPECT_TRUE(table.ignoredColumns.empty());
  }
}

TEST(MemoTable, CsvAsSpreadsheetsSaveItIsRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> line1;
    std::optional<std::string> line2;
    size_t number;  // of the row of a.jww
    std::vector<std::string> ignored;
  };
  // 図面 in Shift_JIS is 90 7D 96 CA; "path\tline1\r\na.jww\t図面\r\n" in UTF-16LE with its mark.
  std::string utf16;
  for (const char16_t c : std::u16string(u"\uFEFFpath\tline1\r\na.jww\t図面\r\n")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const std::vector<Case> cases = {
      {"path_only", "path\na.jww\n", std::nullopt, std::nullopt, 2, {}},
      {"line2_first", "line2,path\r\nB,a.jww\r\n", std::nullopt, "B", 2, {}},
      {"line1_empty_cell", "path,line1\na.jww,\n", "", std::nullopt, 2, {}},
      {"no_final_line_break", "path,line1,line2\r\na.jww,A,B", "A", "B", 2, {}},
      {"quoted_header", "\"path\",\"line1\"\na.jww,\"A\"\n", "A", std::nullopt, 2, {}},
      {"header_in_other_case_with_spaces", "Path , LINE1\na.jww,A\n", "A", std::nullopt, 2, {}},
      // Blank rows anywhere, and the rows a spreadsheet writes for them, are skipped but
      // counted.
      {"blank_rows", "\r\npath,line1\r\n\r\n,\r\na.jww,A\r\n,\r\n,\r\n", "A", std::nullopt, 5, {}},
      {"unknown_columns_ignored", "memo,path,line1,備考,memo\r\nm,a.jww,x,y,z\r\n", "x",
       std::nullopt, 2, {"memo", "備考"}},
      {"unnamed_columns_ignored", "path,line1,,\r\na.jww,A,,\r\n", "A", std::nullopt, 2, {}},
      {"empty_cells_past_the_header", "path,line1\r\na.jww,A,,\r\n", "A", std::nullopt, 2, {}},
      {"tab_separated", "path\tline1\tline2\r\na.jww\tA, B\t\"q\"\r\n", "A, B", "q", 2, {}},
      {"tab_separated_with_a_comma_in_the_header", "path\tline1,x\r\na.jww\tA\r\n", std::nullopt,
       std::nullopt, 2, {"line1,x"}},
      {"shift_jis", "path,line1\r\na.jww,\x90\x7D\x96\xCA\r\n", "図面", std::nullopt, 2, {}},
      {"utf16_unicode_text", utf16, "図面", std::nullopt, 2, {}},
      {"lone_cr_line_ends", "path,line1\ra.jww,A\r", "A", std::nullopt, 2, {}},
      {"quoted_line_break_is_one_row", "path,line1\r\n\"x\r\ny.jww\",A\r\na.jww,B\r\n", "B",
       std::nullopt, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableReadResult table = ReadTableBytes(c.bytes);
    ASSERT_FALSE(table.problem) << TableProblemText(*table.problem);
    ASSERT_GE(table.rows.size(), 1u);
    const TableRow row = table.rows[table.rows.size() - 1];
    EXPECT_EQ(row.path, "a.jww");
    EXPECT_EQ(row.line1, c.line1);
    EXPECT_EQ(row.line2, c.line2);
    EXPECT_EQ(row.number, c.number);
    EXPECT_EQ(table.ignoredColumns, c.ignored);
  }
}

TEST(MemoTable, FaultsNameTheirRowAndGiveNoRows) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"path,line1,line1\na,b,c\n", "row 1: the column line1 is named twice"},
      {"line1,line2\nA,B\n", "row 1: no column path"},
      {"a.jww,A,B\nb.jww,C,D\n", "row 1: no column path; the first row must name the columns"},
      {"path,line1\na.jww,A\nb.jww\n", "row 3: 1 field where the header has 2"},
      {"path,line1\na.jww,A,extra\n", "row 2: 3 fields where the header has 2"},
      {"path,line1\na.jww,A\nb.jww,\"open\n", "row 3: a quoted field has no closing quote"},
      {"path,line1\na.jww,\"A\"x\n", "row 2: text after a quoted field's closing quote"},
      {"path,line1\n,A\n", "row 2: the path is empty"},
      {"path,line2\na.jww,\"two\r\nlines\"\n", "row 2: line2 holds a line break"},
      {"path,line1\na.jww,\"a\nb\"\n", "row 2: line1 holds a line break"},
      {"path,line1\na.jww,A\x00"s + "B\n", "row 2: line1 holds the control character U+0000"},
      {"path,line1\na.jww,A\x1B[2J\n", "row 2: line1 holds the control character U+001B"},
      {"path\na\x00.jww\n"s, "row 2: path holds the control character U+0000"},
      {"", "the table is empty"},
      {"\r\n,,\r\n", "the table is empty"},
      {"[{\"path\": \"a\"}, 3]", "row 2: not a JSON object"},
      {"[{\"path\": \"a\"}, [1]]", "row 2: not a JSON object"},
      {"[{\"line1\": \"a\"}]", "row 1: no string \"path\""},
      {"[{\"path\": \"a\", \"line2\": 5}]", "row 1: \"line2\" is not a string"},
      {"[{\"path\": \"a\", \"line1\": {\"x\": 1}}]", "row 1: \"line1\" is not a string"},
      {"[{\"path\": \"a\", \"line1\": \"x\\u0000\"}]", "row 1: line1 holds the control character U+0000"},
      {"[{\"pathHex\": \"2f7\"}]", "row 1: pathHex is not an even number of hexadecimal digits"},
      {"[{\"path\": ", "not valid JSON at byte"},
      // A JSON object is told as such, not as a CSV quoting fault.
      {"  {\"path\": \"a.jww\", \"line1\": \"x\"}", "a JSON object, not an array of rows"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    const TableReadResult table = ReadTableBytes(text);
    ASSERT_TRUE(table.problem);
    const std::string words = TableProblemText(*table.problem);
    EXPECT_NE(words.find(fault), std::string::npos) << words;
    EXPECT_TRUE(table.rows.empty());
    // The windows' words are Japanese: the row in Japanese, no English sentence leaks in.
    const std::string japanese = TableProblemTextJa(*table.problem);
    EXPECT_EQ(japanese.find("row "), std::string::npos) << japanese;
    EXPECT_EQ(japanese.find(" the "), std::string::npos) << japanese;
    if (table.problem->row != 0) {
      EXPECT_EQ(japanese.rfind(std::to_string(table.problem->row) + " 行目: ", 0), 0u) << japanese;
    }
  }
}

TEST(MemoTable, FilesThatAreNoTableAreNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    TableFileKind kind;
    std::string english;
    std::string japanese;
  };
  // Local file headers written by hand: signature, version, flags, method, time, date, CRC,
  // sizes (all zero here), name length, extra length, then the name.
  const auto zipEntry = [](const std::string& name, const std::string& data) {
    std::string entry("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
    entry += std::string(16, '\0');
    entry += static_cast<char>(name.size());
    entry += std::string(3, '\0');
    return entry + name + data;
  };
  const std::vector<Case> cases = {
      {"xlsx", zipEntry("[Content_Types].xml", "<Types/>") + zipEntry("xl/workbook.xml", "<w/>"),
       TableFileKind::excelWorkbook, "not a CSV file: an Excel workbook",
       "このファイルは Excel ブックです"},
      {"ods", zipEntry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
       TableFileKind::odsSpreadsheet, "not a CSV file: an OpenDocument spreadsheet (ODS)",
       "このファイルは OpenDocument の表計算ファイル(ODS)です"},
      {"zip", zipEntry("a.txt", "x"), TableFileKind::zipArchive, "not a CSV file: a ZIP archive",
       "ZIP ファイル"},
      {"zip_cut_short", "PK\x03\x04", TableFileKind::zipArchive, "not a CSV file: a ZIP archive",
       "ZIP ファイル"},
      {"xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'),
       TableFileKind::excel97Workbook, "not a CSV file: an Excel 97-2003 workbook", "Excel 97-2003"},
      {"drawing", std::string("JwwData.\x58\x02\x00\x00", 12), TableFileKind::jwwDrawing,
       "not a CSV file: a JWW drawing", "JWW 図面"},
      {"png", std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x01\x00", 20),
       TableFileKind::binary, "not a CSV file: a binary file", "テキストではないファイル"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SniffTableFile(c.bytes), c.kind);
    const TableReadResult table = ReadTableBytes(c.bytes);
    ASSERT_TRUE(table.problem);
    EXPECT_EQ(table.problem->kind, TableProblem::notATable);
    EXPECT_NE(TableProblemText(*table.problem).find(c.english), std::string::npos)
        << TableProblemText(*table.problem);
    EXPECT_NE(TableProblemTextJa(*table.problem).find(c.japanese), std::string::npos)
        << TableProblemTextJa(*table.problem);
  }
  // A table with one control character in a cell is still text, and told by its row.
  EXPECT_EQ(SniffTableFile("path\r\na\x00\x01.jww\r\n"s), TableFileKind::text);
  EXPECT_EQ(SniffTableFile(" \r\n[{}]"), TableFileKind::json);
  EXPECT_EQ(SniffTableFile("\xEF\xBB\xBF{}"), TableFileKind::json);
}

TEST(MemoTable, JsonAsShowPrintsItTakesPathAndLinesOnly) {
  const TableReadResult table = ReadTableBytes(R"(  [
    {"path": "a.jww", "ok": true, "version": 600, "memo": "A\r\nB", "line1": "A", "line2": "B"},
    {"path": "b.jww", "ok": false, "line1": null, "line2": null, "error": "gone",
     "nested": {"line1": "not this", "deeper": [1, {"path": "nor this"}]}},
    {"path": "c.jww", "line2": ""},
    {"path": "caf\u00e9.jww", "pathHex": "636166e92e6a7777", "line1": "x"}
  ])");
  ASSERT_FALSE(table.problem) << TableProblemText(*table.problem);
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.rows[0].line1, "A");
  EXPECT_EQ(table.rows[0].line2, "B");
  EXPECT_EQ(table.rows[1].path, "b.jww");
  EXPECT_EQ(table.rows[1].line1, std::nullopt);
  EXPECT_EQ(table.rows[1].line2, std::nullopt);
  EXPECT_EQ(table.rows[2].line1, std::nullopt);
  EXPECT_EQ(table.rows[2].line2, "");
  EXPECT_EQ(table.rows[2].number, 3u);
  // pathHex gives the name's own bytes (Latin-1 "café.jww", not UTF-8), ahead of "path".
  EXPECT_EQ(table.rows[3].path, "caf\xE9.jww");
  EXPECT_TRUE(table.ignoredColumns.empty());

  // An empty array is an empty table, which is no fault.
  const TableReadResult empty = ReadTableBytes("[]");
  EXPECT_FALSE(empty.problem);
  EXPECT_TRUE(empty.rows.empty());
}

TEST(MemoTable, AGridOfCellsFromAnySourceReadsAsTheCsvDoes) {
  // A sheet leaves out empty cells at a row's end and holds blank rows.
  const std::vector<std::vector<std::string>> sheet = {
      {},
      {"path", "line1", "line2", "備考"},
      {"a.jww", "001"},
      {"", "", ""},
      {"b.jww", "", "B", "note"},
      {"", "", "", "", "", "stray"},
  };
  const TableReadResult table = TableFromCells(sheet);
  ASSERT_TRUE(table.problem);  // the stray cell's row has no path
  EXPECT_EQ(TableProblemText(*table.problem), "row 6: the path is empty");

  std::vector<std::vector<std::string>> fixed = sheet;
  fixed.pop_back();
  const TableReadResult read = TableFromCells(fixed);
  ASSERT_FALSE(read.problem) << TableProblemText(*read.problem);
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].number, 3u);
  EXPECT_EQ(read.rows[0].line1, "001");
  EXPECT_EQ(read.rows[0].line2, "");  // left out by the sheet: an empty cell
  EXPECT_EQ(read.rows[1].number, 5u);
  EXPECT_EQ(read.rows[1].line2, "B");
  EXPECT_EQ(read.ignoredColumns, std::vector<std::string>{"備考"});

  // The same table as CSV reads to the same rows.
  const TableReadResult csv =
      ReadTableBytes("\r\npath,line1,line2,備考\r\na.jww,001,,\r\n,,,\r\nb.jww,,B,note\r\n");
  ASSERT_FALSE(csv.problem);
  ASSERT_EQ(csv.rows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(csv.rows[i].number, read.rows[i].number);
    EXPECT_EQ(csv.rows[i].path, read.rows[i].path);
    EXPECT_EQ(csv.rows[i].line1, read.rows[i].line1);
    EXPECT_EQ(csv.rows[i].line2, read.rows[i].line2);
  }

  // pathHex in a column counts where it is given.
  const TableReadResult hex = TableFromCells({{"path", "pathHex"}, {"x", "2f612e6a7777"}, {"y.jww", ""}});
  ASSERT_FALSE(hex.problem);
  EXPECT_EQ(hex.rows[0].path, "/a.jww");
  EXPECT_EQ(hex.rows[1].path, "y.jww");
}

TEST(MemoTable, RelativePathsAreTakenFromTheTablesFolder) {
#ifdef _WIN32
  EXPECT_EQ(TableFolderOf("C:\\data\\table.csv"), DrawingPath("C:\\data\\"));
  EXPECT_EQ(ResolveTablePath("sub\\a.jww", DrawingPath("C:\\data\\")),
            DrawingPath("C:\\data\\sub\\a.jww"));
  EXPECT_EQ(ResolveTablePath("..\\b\\a.jww", DrawingPath("C:\\data\\t\\")),
            DrawingPath("C:\\data\\b\\a.jww"));
  // The separators stay as the folder and the table wrote them.
  EXPECT_EQ(ResolveTablePath("..\\a.jww", DrawingPath("C:/data/t/")),
            DrawingPath("C:/data/a.jww"));
  EXPECT_EQ(ResolveTablePath("..\\a.jww", DrawingPath("C:\\")), DrawingPath("C:\\..\\a.jww"));
  EXPECT_EQ(ResolveTablePath("D:\\a.jww", DrawingPath("C:\\data\\")), DrawingPath("D:\\a.jww"));
  EXPECT_EQ(ResolveTablePath("\\a.jww", DrawingPath("C:\\data\\")), DrawingPath("\\a.jww"));
  EXPECT_EQ(ResolveTablePath("//server/share/a.jww", DrawingPath("C:\\data\\")),
            DrawingPath("//server/share/a.jww"));
#else
  EXPECT_EQ(TableFolderOf("/data/tables/table.csv"), DrawingPath("/data/tables/"));
  EXPECT_EQ(ResolveTablePath("../図面/a.jww", DrawingPath("/data/tables/")),
            DrawingPath("/data/図面/a.jww"));
  EXPECT_EQ(ResolveTablePath("./a.jww", DrawingPath("/data/")), DrawingPath("/data/a.jww"));
  EXPECT_EQ(ResolveTablePath("../../a.jww", DrawingPath("/data/")), DrawingPath("/../a.jww"));
  EXPECT_EQ(ResolveTablePath("sub/../a.jww", DrawingPath("/data/")),
            DrawingPath("/data/sub/../a.jww"));
  EXPECT_EQ(ResolveTablePath("../a.jww", DrawingPath("tables/")), DrawingPath("a.jww"));
  EXPECT_EQ(ResolveTablePath("../a.jww", DrawingPath("../")), DrawingPath("../../a.jww"));
  EXPECT_EQ(ResolveTablePath("/abs/a.jww", DrawingPath("/data/tables/")), DrawingPath("/abs/a.jww"));
#endif
  // A table in the current folder, or read from standard input: the current folder.
  EXPECT_EQ(TableFolderOf("table.csv"), DrawingPath());
  EXPECT_EQ(ResolveTablePath("a.jww", DrawingPath()), DrawingPath("a.jww"));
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
