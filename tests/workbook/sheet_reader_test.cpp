// The first sheet read from workbooks written out by hand: every kind of cell, number formats,
// gaps, the sheet the workbook lists first.
#include <gtest/gtest.h>

#include "tests/workbook/workbook_parts.h"
#include "tests/workbook/zip_bytes.h"
#include "workbook/sheet_reader.h"

namespace tav1::test {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// Everything stays in memory: the parts become XML files, the files an archive, and the archive's
// bytes go to the reader.
workbook::SheetReadResult Read(const WorkbookParts& parts) {
  return workbook::ReadFirstSheet(ZipOf(PartsOf(parts)));
}

// Also holds each row to the sheet's column count, so every grid compared below is a full
// rectangle with empty texts in its gaps.
Grid GridOf(const WorkbookParts& parts) {
  const workbook::SheetReadResult read = Read(parts);
  // The text after << is built when the check fails, which is when there is an error to read; on
  // success *read.error is not touched.
  EXPECT_FALSE(read.error) << *read.error;
  for (const auto& row : read.sheet.rows) EXPECT_EQ(row.size(), read.sheet.columns);
  return read.sheet.rows;
}

TEST(SheetReader, StringsOfEveryKindReadAsTheirText) {
  WorkbookParts parts;
  // Cells name these strings by position, counted from 0, so a new one belongs at the end. The
  // rich text is number 2 and the empty string number 4.
  parts.sharedStrings =
      "<si><t>path</t></si>"
      "<si><t>図面/図1.jww</t></si>"
      // Rich text: the runs joined; the phonetic guide (furigana) left out.
      "<si><r><rPr><b/></rPr><t>髙</t></r><r><t xml:space=\"preserve\"> 﨑 </t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>タカ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>cr_x000D_lf&#10;&lt;&amp;&gt;</t></si>"
      "<si><t/></si>";
  // The t attribute decides how <v> is read: "s" is a position in the shared strings, "b" is 1 or
  // 0, and "str", "e" and "d" are taken as they stand. "inlineStr" has its text in <is> instead.
  parts.sheetData =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>line1</t>"
      "</is></c><c r=\"C1\" t=\"inlineStr\"><is><r><t>li</t></r><r><t>ne2</t></r></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
      "<c r=\"C2\" t=\"s\"><v>3</v></c></row>"
      // A stray <is> in a boolean: its text belongs to no cell.
      "<row r=\"3\"><c r=\"A3\" t=\"b\"><is><t>stray</t></is><v>1</v></c><c r=\"B3\" t=\"b\"><v>0</v></c>"
      "<c r=\"C3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
      // Formulas: the value computed when the file was saved.
      "<row r=\"4\"><c r=\"A4\"><f>1+1</f><v>2</v></c><c r=\"B4\" t=\"str\"><f>A1&amp;\"x\"</f>"
      "<v>pathx</v></c><c r=\"C4\" t=\"e\"><v>#VALUE!</v></c></row>"
      "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>4</v></c><c r=\"B5\" "
      "t=\"d\"><v>2026-04-01T00:00:00</v></c>"
      "<c r=\"C5\" t=\"inlineStr\"><is><t>'001</t></is></c></row>";
  // The carriage return comes from the "_x000D_" escape and the line feed from XML's own "&#10;",
  // so both layers of decoding must run. The apostrophe of "'001" is part of the text and stays.
  EXPECT_EQ(GridOf(parts), (Grid{
                               {"path", "line1", "line2"},
                               {"図面/図1.jww", "髙 﨑 ", "cr\rlf\n<&>"},
                               {"TRUE", "FALSE", "#DIV/0!"},
                               {"2", "pathx", "#VALUE!"},
                               {"", "2026-04-01T00:00:00", "'001"},
                           }));
}

TEST(SheetReader, NumbersReadAsTheirFormatShowsThem) {
  WorkbookParts parts;
  // These ids are defined by the workbook itself; the built-in ones used below, such as 2 and 14,
  // need no entry here.
  parts.numFmts =
      "<numFmt numFmtId=\"164\" formatCode=\"000\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>";
  // Cell formats 0 to 6: General, 0.00, the built-in date 14, 000, @, 0.00E+00, a date.
  parts.cellXfs =
      "<xf numFmtId=\"0\"/><xf numFmtId=\"2\" applyNumberFormat=\"1\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"164\"/><xf numFmtId=\"49\"/><xf numFmtId=\"11\"/><xf numFmtId=\"165\"/>";
  // A cell's s is a position in cellXfs, which in turn gives the format's id: s="3" leads to 164
  // and so to "000", which shows 1 as 001. Without s the first entry applies. 99 is past the seven
  // entries and reads as General, and a value that is no number is kept as text.
  parts.sheetData =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"0\"><v>12</v></c>"
      "<c r=\"C1\"><v>1.5</v></c><c r=\"D1\"><v>0.30000000000000004</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1.5</v></c><c r=\"B2\" s=\"2\"><v>46113</v></c>"
      "<c r=\"C2\" s=\"3\"><v>1</v></c><c r=\"D2\" s=\"4\"><v>12</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"5\"><v>1000</v></c><c r=\"B3\" s=\"6\"><v>46113</v></c>"
      "<c r=\"C3\" s=\"99\"><v>1E3</v></c><c r=\"D3\"><v>not a number</v></c></row>";
  EXPECT_EQ(GridOf(parts), (Grid{
                               {"1", "12", "1.5", "0.3"},
                               {"1.50", "2026/4/1", "001", "12"},
                               {"1.00E+03", "2026年4月1日", "1000", "not a number"},
                           }));

  // The cell formats set above are still in parts, so s="2" is again the built-in date. The day
  // number differs from the earlier 46113, but the date shown must be the same.
  parts.workbookPr = "date1904=\"1\"";
  parts.sheetData = "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>44651</v></c></row>";
  EXPECT_EQ(GridOf(parts), (Grid{{"2026/4/1"}}));
}

TEST(SheetReader, CellsStandWhereTheirReferencesPutThem) {
  WorkbookParts parts;
  // The width comes from cells with content. D5 is the last of them, which makes four columns; Z3
  // has a format but no value and does not widen the grid to 26. Row 4 is not written at all and
  // still takes its place, so that later rows keep their numbers.
  parts.sheetData =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a1</t></is></c></row>"
      "<row r=\"2\"/>"                                                 // an empty row
      "<row r=\"3\"><c r=\"B3\" s=\"0\"/><c r=\"Z3\" s=\"0\"/></row>"  // formatted, empty
      "<row r=\"5\"><c r=\"C5\" t=\"inlineStr\"><is><t>c5</t></is></c>"
      // Without references: the next column, the next row.
      "<c t=\"inlineStr\"><is><t>d5</t></is></c></row>"
      "<row><c t=\"inlineStr\"><is><t>a6</t></is></c></row>";
  EXPECT_EQ(GridOf(parts), (Grid{
                               {"a1", "", "", ""},
                               {"", "", "", ""},
                               {"", "", "", ""},
                               {"", "", "", ""},
                               {"", "", "c5", "d5"},
                               {"a6", "", "", ""},
                           }));

  // An empty sheet is a good result with no rows and no columns, which callers must be able to
  // tell from a refusal.
  parts.sheetData = "";
  const workbook::SheetReadResult empty = Read(parts);
  ASSERT_FALSE(empty.error) << *empty.error;
  EXPECT_EQ(empty.sheet.columns, 0u);
  EXPECT_TRUE(empty.sheet.rows.empty());
}

TEST(SheetReader, TheFirstSheetIsTheOneTheWorkbookListsFirst) {
  // Each sheet's one cell holds the name of its part, so the grid shows which part was read.
  auto files =
      PartsOf({.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>sheet1.xml</t>"
                            "</is></c></row>"});
  for (auto& [name, data] : files) {
    // The new list puts rId7 first, although its sheetId is the higher and the other part has the
    // usual name. The reader has to go from the listed sheet through its r:id to the
    // relationship's target.
    if (name == "xl/workbook.xml") {
      data = Xml("<workbook xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" + kRelationshipsNamespace +
                 "\"><sheets><sheet name=\"一覧\" sheetId=\"2\" r:id=\"rId7\"/>"
                 "<sheet name=\"Memo\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    }
    if (name == "xl/_rels/workbook.xml.rels") {
      // The sheet's part named from the package's root.
      data.insert(data.find("</Relationships>"),
                  "<Relationship Id=\"rId7\" Type=\"" + kRelationshipType +
                      "worksheet\" Target=\"/xl/worksheets/list.xml\"/>");
    }
  }
  // Added after the loop, since growing the vector inside it would invalidate the references the
  // loop holds. The part is also last in the archive, so picking the first sheet found there would
  // give the wrong text.
  files.push_back({"xl/worksheets/list.xml",
                   SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>list.xml</t></is></c>"
                            "</row>")});
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(ZipOf(files));
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.sheet.name, "一覧");
  EXPECT_EQ(read.sheet.rows, (Grid{{"list.xml"}}));
}

TEST(SheetReader, NamespacePrefixesDoNotMatter) {
  auto files = PartsOf({});
  for (auto& [name, data] : files) {
    if (name == "xl/worksheets/sheet1.xml") {
      // Binds the main namespace to the prefix x, where the other tests have no prefix on their
      // elements. A reader that compared names as written would find no rows.
      data = Xml("<x:worksheet xmlns:x=\"" + kMainNamespace +
                 "\"><x:sheetData><x:row r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>b1</x:t>"
                 "</x:is></x:c></x:row></x:sheetData></x:worksheet>");
    }
  }
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(ZipOf(files));
  ASSERT_FALSE(read.error) << *read.error;
  // The cell stands in B1, so A1 is filled with an empty text: the reference is honoured under a
  // prefix too.
  EXPECT_EQ(read.sheet.rows, (Grid{{"", "b1"}}));
}

}  // namespace
}  // namespace tav1::test
