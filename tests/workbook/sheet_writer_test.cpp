// Workbooks the project writes: read back byte for byte, and what the writer puts into the
// sheet's XML looked at directly (every cell a string under the text format "@", the header
// frozen and filtered, columns sized).
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <regex>

#include "platform/env.h"
#include "platform/native_path.h"
#include "tests/support/temp_dir.h"
#include "tests/workbook/zip_bytes.h"
#include "workbook/file_kind.h"
#include "workbook/sheet_reader.h"
#include "workbook/sheet_writer.h"

namespace tav1::test {
namespace {

using workbook::TextTable;

// Texts that spreadsheets like to change, and texts at the edges of what a cell holds.
TextTable MemoTable() {
  TextTable table;
  table.header = {"path", "line1", "line2"};
  table.rows = {
      {"図面/図1.jww", "001", "1-2"},
      {"図面/図2.jww", "=A1+1", "1E3"},
      {"図面/図3.jww", "", "2026/4/1"},
      {"a \"quoted\" name.jww", "'leading apostrophe", "1.50"},
      {"C:\\図面\\髙﨑.jww", std::string(255, 'x'), "TRUE"},
      {" spaced ", "#VALUE!", "  "},
      {"control.jww", "cr\r lf\n tab\t nul" + std::string(1, '\0') + " \x1F", "_x0041_"},
      {"wide.jww", "😀 ＂＇ ∵ ～", "00012"},
      {"last.jww", "", "end"},
  };
  return table;
}

std::string WriteAndRead(const TextTable& table, const std::string& path) {
  const std::optional<std::string> failure =
      workbook::WriteWorkbook(platform::Env::Native(), path, table);
  EXPECT_FALSE(failure) << *failure;
  return TempDir::ReadBytes(path);
}

TEST(SheetWriter, EveryCellReadsBackByteForByte) {
  TempDir folder;
  const TextTable table = MemoTable();
  const std::string bytes = WriteAndRead(table, folder.PathOf("table.xlsx"));

  EXPECT_EQ(workbook::DetectFileKind(bytes), workbook::FileKind::excelWorkbook);
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(bytes);
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.name, "Sheet1");
  ASSERT_EQ(read.sheet.columns, 3u);
  ASSERT_EQ(read.sheet.rows.size(), table.rows.size() + 1);
  EXPECT_EQ(read.sheet.rows[0], table.header);
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(read.sheet.rows[r + 1][c], table.rows[r][c]) << "row " << r + 2 << " column " << c;
    }
  }
}

TEST(SheetWriter, ShortRowsAndAnEmptyTableKeepTheirShape) {
  TempDir folder;
  TextTable table;
  table.header = {"path", "line1", "line2"};
  table.rows = {{"a.jww"}, {"b.jww", "", "x"}};
  workbook::SheetReadResult read =
      workbook::ReadFirstSheet(WriteAndRead(table, folder.PathOf("short.xlsx")));
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.rows,
            (std::vector<std::vector<std::string>>{
                {"path", "line1", "line2"}, {"a.jww", "", ""}, {"b.jww", "", "x"}}));

  table.rows.clear();
  read = workbook::ReadFirstSheet(WriteAndRead(table, folder.PathOf("empty.xlsx")));
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.rows, (std::vector<std::vector<std::string>>{{"path", "line1", "line2"}}));
}

TEST(SheetWriter, CellsAreStringsUnderTheTextFormatWithTheHeaderFrozenAndFiltered) {
  TempDir folder;
  const std::string bytes = WriteAndRead(MemoTable(), folder.PathOf("table.xlsx"));
  const std::string sheet = MemberOf(bytes, "xl/worksheets/sheet1.xml");
  const std::string styles = MemberOf(bytes, "xl/styles.xml");

  // The cell formats, in order: the text format "@" is built-in format 49.
  std::vector<std::string> formats;
  const std::string cellXfs = sheet.empty() ? "" : styles.substr(styles.find("<cellXfs"));
  const std::regex xf(R"re(<xf numFmtId="(\d+)")re");
  for (auto it =
           std::sregex_iterator(cellXfs.begin(), cellXfs.begin() + cellXfs.find("</cellXfs>"), xf);
       it != std::sregex_iterator(); ++it) {
    formats.push_back((*it)[1]);
  }
  ASSERT_FALSE(formats.empty()) << styles;

  // Every cell: a string (inline) or, when empty, a blank cell; each under format 49.
  const std::regex cell(R"re(<c r="([A-Z]+\d+)"([^>]*?)(/>|>([\s\S]*?)</c>))re");
  size_t cells = 0;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell);
       it != std::sregex_iterator(); ++it) {
    ++cells;
    const std::string reference = (*it)[1];
    const std::string attributes = (*it)[2];
    std::smatch style;
    ASSERT_TRUE(std::regex_search(attributes, style, std::regex(R"re( s="(\d+)")re"))) << reference;
    EXPECT_EQ(formats.at(std::stoul(style[1])), "49") << reference;
    if ((*it)[3] != "/>") {
      EXPECT_NE(attributes.find(R"(t="inlineStr")"), std::string::npos) << reference;
      EXPECT_EQ((*it)[4].str().find("<f>"), std::string::npos) << reference;
      EXPECT_EQ((*it)[4].str().rfind("<is><t", 0), 0u) << reference;
    }
  }
  EXPECT_EQ(cells, 10u * 3u);
  EXPECT_NE(sheet.find(R"(<c r="B2" s=")"), std::string::npos);
  EXPECT_NE(sheet.find("<t>001</t>"), std::string::npos);
  EXPECT_NE(sheet.find("<t>=A1+1</t>"), std::string::npos);
  EXPECT_NE(sheet.find("cr_x000D_ lf\n tab\t nul_x0000_ _x001F_"), std::string::npos);
  EXPECT_NE(sheet.find("<t>_x005F_x0041_</t>"), std::string::npos);
  EXPECT_NE(sheet.find(R"(<t xml:space="preserve"> spaced </t>)"), std::string::npos);

  // The header row frozen, the filter over the whole table, the columns' own format "@".
  EXPECT_NE(
      sheet.find(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"),
      std::string::npos)
      << sheet.substr(0, 800);
  EXPECT_NE(sheet.find(R"(<autoFilter ref="A1:C10"/>)"), std::string::npos);
  const std::regex column(R"re(<col min="(\d)" max="\d" width="([\d.]+)" style="(\d+)")re");
  std::vector<double> widths;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), column);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(formats.at(std::stoul((*it)[3])), "49");
    widths.push_back(std::stod((*it)[2]));
  }
  ASSERT_EQ(widths.size(), 3u);
  // Sized to the texts, two more than the widest (kanji count two): the paths 19, the
  // 255-character line capped at 80, line2 8 ("2026/4/1"). The library adds a little for
  // the font's padding.
  EXPECT_GE(widths[0], 21);
  EXPECT_LT(widths[0], 22);
  EXPECT_GE(widths[1], 80);
  EXPECT_LT(widths[1], 81);
  EXPECT_GE(widths[2], 10);
  EXPECT_LT(widths[2], 11);
  EXPECT_NE(MemberOf(bytes, "xl/workbook.xml").find("_xlnm._FilterDatabase"), std::string::npos);
}

TEST(SheetWriter, ReplacesAnOldWorkbookWholeAndWritesUnderAnyName) {
  TempDir folder;
  platform::Env& env = platform::Env::Native();
  const std::string japanese = folder.PathOf("表 一覧");
  ASSERT_TRUE(env.MakeFolder(japanese).IsOk());
  const std::string path = japanese + "/メモ①.xlsx";
  TextTable table = MemoTable();
  WriteAndRead(table, path);
  table.rows.resize(1);
  const std::string bytes = WriteAndRead(table, path);
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(bytes);
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.rows.size(), 2u);
  // Nothing else is left in the folder: the new file took the name.
  const platform::Result<std::vector<std::string>> names = env.List(japanese);
  ASSERT_TRUE(names.IsOk()) << names.GetStatus().Message();
  EXPECT_EQ(*names, (std::vector<std::string>{"メモ①.xlsx"}));
  // A file of the user's, made as the user's other programs make files: readable by whom the
  // umask lets read it (on Windows: not hidden).
  const platform::Result<platform::FileInfo> info = env.Info(path);
  ASSERT_TRUE(info.IsOk());
#ifdef _WIN32
  EXPECT_EQ(::GetFileAttributesW(platform::NativePath(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
#else
  const mode_t umask = ::umask(0);
  ::umask(umask);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~umask);
#endif
}

TEST(SheetWriter, RefusesTextsNoSpreadsheetCanHoldAndLeavesNoFile) {
  TempDir folder;
  platform::Env& env = platform::Env::Native();
  struct Case {
    TextTable table;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{{"path"}, {{"ok"}, {"bad \xFF byte"}}}, "row 3, column A is not UTF-8 text"},
      {{{"path", std::string(32768, 'x')}, {}},
       "row 1, column B holds more than the 32767 characters a spreadsheet cell can"},
      {{{"path"}, {{std::string(40000, 'x')}}},
       "row 2, column A holds more than the 32767 characters a spreadsheet cell can"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workbook::WriteWorkbook(env, folder.PathOf("bad.xlsx"), c.table), c.reason);
  }
  EXPECT_TRUE(workbook::WriteWorkbook(env, folder.PathOf("no such folder/x.xlsx"), MemoTable()));
  EXPECT_TRUE(TempDir::NamesIn(folder.Folder()).empty());
  // A cell of exactly 32767 characters (kanji: 3 bytes each) is written.
  TextTable full{{"path"}, {{std::string() + [] {
                   std::string text;
                   for (int i = 0; i < 32767; ++i) text += "字";
                   return text;
                 }()}}};
  const workbook::SheetReadResult read =
      workbook::ReadFirstSheet(WriteAndRead(full, folder.PathOf("full.xlsx")));
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.rows.at(1).at(0), full.rows[0][0]);
}

}  // namespace
}  // namespace tav1::test
