// Workbooks that are damaged, lie about their sizes, expand entities or point outside a sheet:
// each refused with a reason that says what is wrong, none read past its bounds.
#include <gtest/gtest.h>

#include "platform/env.h"
#include "tests/support/temp_dir.h"
#include "tests/workbook/workbook_parts.h"
#include "tests/workbook/zip_bytes.h"
#include "workbook/file_kind.h"
#include "workbook/sheet_reader.h"
#include "workbook/sheet_writer.h"

namespace tav1::test {
namespace {

using workbook::SheetFault;

// The parts of a small workbook with one part replaced.
std::vector<ZipMember> MembersWith(const std::string& name, const std::string& data,
                                   const WorkbookParts& parts = {}) {
  // The order of PartsOf is kept, so tests can reach the sheet's part as member 3. A name that
  // matches no part changes nothing and adds nothing: MembersWith("", "") is the whole workbook,
  // ready for a test to falsify a header field.
  std::vector<ZipMember> members;
  for (auto& [partName, partData] : PartsOf(parts)) {
    members.push_back({.name = partName, .data = partName == name ? data : partData});
  }
  return members;
}

// One damaged workbook and the refusal it must meet. The reason is matched as a substring, so a
// case can give just the words that tell its fault from the others.
struct Case {
  std::string label;
  std::string bytes;
  SheetFault fault;
  std::string reason;  // a part of the reason
};

// The cases of one call share the same limits; without an argument the reader's defaults apply.
void ExpectRefused(const std::vector<Case>& cases, const workbook::SheetLimits& limits = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const workbook::SheetReadResult read = workbook::ReadFirstSheet(c.bytes, limits);
    // Guards the *read.error below. A failed ASSERT leaves this helper, so the later cases of the
    // same call are skipped while the calling test goes on.
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_NE(read.error->find(c.reason), std::string::npos) << *read.error;
    // A refused workbook must not hand over the rows read before the fault was met.
    EXPECT_TRUE(read.sheet.rows.empty());
  }
}

std::string Cells(const std::string& row) { return SheetXml(row); }

TEST(HostileWorkbooks, BrokenArchivesAreRefusedAsDamaged) {
  const std::string good = ZipOf(PartsOf({}));
  std::vector<ZipMember> badCrc = MembersWith("", "");
  // Only the recorded checksum is wrong; the data still inflates, so the refusal has to come from
  // comparing the CRC-32.
  badCrc[3].crc = 0x12345678;  // the sheet's checksum
  std::vector<ZipMember> encrypted = MembersWith("", "");
  // Bit 0 of a ZIP member's flags marks it as encrypted. The data itself is left plain, so the
  // flag alone must cause the refusal.
  encrypted[3].flags = 1;
  std::vector<ZipMember> shorter = MembersWith("", "");
  // The header promises 10 bytes more than the data inflates to, which must be reported and not
  // filled up.
  shorter[3].declaredSize = static_cast<uint32_t>(shorter[3].data.size() + 10);
  // The last 22 bytes of an archive without a comment are its end record. Standing alone it points
  // to a directory that is not there, so finding the record is not enough to accept the file.
  ExpectRefused({
      {"truncated", good.substr(0, good.size() / 2), SheetFault::damaged, "not a ZIP archive"},
      {"end record only", good.substr(good.size() - 22), SheetFault::damaged, "not a ZIP archive"},
      {"bad checksum", ZipBytes(badCrc), SheetFault::damaged, "checksum (CRC-32) does not match"},
      {"encrypted", ZipBytes(encrypted), SheetFault::damaged, "is encrypted"},
      {"shorter than declared", ZipBytes(shorter), SheetFault::damaged, "not the"},
      {"no sheet part", ZipBytes([] {
         auto members = MembersWith("", "");
         members.erase(members.begin() + 3);
         return members;
       }()),
       SheetFault::damaged, "\"xl/worksheets/sheet1.xml\" is missing"},
      {"no relationship",
       ZipBytes(MembersWith("xl/_rels/workbook.xml.rels", Xml("<Relationships/>"))),
       SheetFault::damaged, "relationship \"rId1\" is missing"},
      {"no sheet listed", ZipBytes(MembersWith("xl/workbook.xml", Xml("<workbook/>"))),
       SheetFault::damaged, "lists no sheet"},
      {"not XML", ZipBytes(MembersWith("xl/worksheets/sheet1.xml", "<worksheet><row></worksheet>")),
       SheetFault::damaged,
       "\"xl/worksheets/sheet1.xml\" is not well-formed XML (line 1: mismatched tag)"},
      {"shared string out of range",
       ZipBytes(MembersWith("xl/worksheets/sheet1.xml",
                            Cells("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"))),
       SheetFault::damaged, "cell A1 names shared string \"0\", but the workbook has 0"},
  });
}

TEST(HostileWorkbooks, SizesBeyondTheLimitsAreRefusedBeforeTheyAreRead) {
  // A member that claims 4 GiB: refused from its header, nothing inflated.
  std::vector<ZipMember> huge = MembersWith("", "");
  // 0xFFFFFFF0 is 4294967280, the number in the expected reason. It stays below 0xFFFFFFFF, which
  // in a ZIP header means that the size is kept in a ZIP64 field.
  huge[3].declaredSize = 0xFFFFFFF0u;
  // A real bomb: 8 MiB of one letter deflate to 8 kilobytes; the limit here is 1 MiB.
  std::vector<ZipMember> bomb = MembersWith("xl/worksheets/sheet1.xml", std::string(8 << 20, 'a'));
  workbook::SheetLimits small;
  // 1 << 20 is 1048576 bytes, well under the bomb's 8388608, so the test needs no large data to
  // pass the limit.
  small.maxInflatedBytes = 1 << 20;
  // This one limit is met in three ways below: by the cells present, by the shared strings, and by
  // the rectangle the cells span. A1 and K10 are two cells, but they span 11 columns by 10 rows,
  // which makes 110.
  small.maxCells = 100;
  std::string manyCells, manyStrings;
  // 101 rows of one cell and 101 strings: each is one more than the limit of 100, so a check that
  // is off by one would show.
  for (int i = 1; i <= 101; ++i) {
    manyCells +=
        "<row r=\"" + std::to_string(i) + "\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
    manyStrings += "<si><t>s</t></si>";
  }
  // Runs under the default limits, unlike the next call, to show that they too refuse a claim of
  // this size.
  ExpectRefused({{"declared 4 GiB", ZipBytes(huge), SheetFault::tooLarge,
                  "would inflate to 4294967280 bytes, more than the"}});
  // The order of the cases matters. A braced list is evaluated from left to right, so "bomb" is
  // zipped with its true size before the lambda of the next case changes the same variable.
  // Swapped, both archives would claim 1000 bytes.
  ExpectRefused(
      {
          {"bomb", ZipBytes(bomb), SheetFault::tooLarge, "would inflate to 8388608 bytes"},
          // The same claiming 1000 bytes: no more than those are inflated.
          {"bomb that lies", ZipBytes([&] {
             // 1000 bytes pass the size limit, so this archive gets as far as inflating. The fault
             // is therefore damaged and not tooLarge.
             bomb[3].declaredSize = 1000;
             return bomb;
           }()),
           SheetFault::damaged, "\"xl/worksheets/sheet1.xml\""},
          {"cells", ZipBytes(MembersWith("xl/worksheets/sheet1.xml", Cells(manyCells))),
           SheetFault::tooLarge, "the sheet has more than 100 cells"},
          {"strings", ZipOf(PartsOf({.sharedStrings = manyStrings})), SheetFault::tooLarge,
           "holds more than 100 strings"},
          {"span",
           ZipBytes(MembersWith("xl/worksheets/sheet1.xml",
                                Cells("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c>"
                                      "<c r=\"K10\" t=\"b\"><v>1</v></c></row>"))),
           SheetFault::tooLarge, "the sheet's cells span A1:K10 (110 cells), more than 100"},
      },
      small);
  // Two cells at the corners of a worksheet: a grid of 2^34 cells, refused at once.
  ExpectRefused(
      {{"corners",
        ZipBytes(MembersWith("xl/worksheets/sheet1.xml",
                             Cells("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c></row>"
                                   "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"b\"><v>1</v>"
                                   "</c></row>"))),
        SheetFault::tooLarge, "A1:XFD1048576 (17179869184 cells)"}});
}

TEST(HostileWorkbooks, DocumentTypesAndEntitiesAreRefused) {
  // Each entity repeats the one before ten times: a is 10 letters, b 100, c 1000, d 10000 and e
  // 100000, so the cell would hold 300000. The expected reason is the declaration itself, so the
  // refusal does not depend on how far the text would grow.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;&e;&e;</t></is>"
      "</c></row></sheetData></worksheet>";
  // The declaration names a file outside the workbook. It stands in the shared strings to show
  // that this part is held to the same rule as the sheet.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet SYSTEM \"file:///etc/passwd\"><worksheet/>";
  std::string deep;
  // 2000 levels are twice the 1000 named in the reason. The elements are never closed, so the
  // depth has to be noticed while reading; at the end of the text the fault would be a missing end
  // tag.
  for (int i = 0; i < 2000; ++i) deep += "<x>";
  // The external DTD case passes a shared string as well, because MembersWith replaces a part that
  // exists and does not add one. "&lol;" has no declaration at all, so it fails as XML and not by
  // the rule on document types.
  ExpectRefused({
      {"entity expansion", ZipBytes(MembersWith("xl/worksheets/sheet1.xml", laughs)),
       SheetFault::damaged, "has a document type declaration, which no workbook has"},
      {"external DTD",
       ZipBytes(MembersWith("xl/sharedStrings.xml", external, {.sharedStrings = "<si/>"})),
       SheetFault::damaged, "\"xl/sharedStrings.xml\" has a document type declaration"},
      {"undefined entity",
       ZipBytes(MembersWith("xl/worksheets/sheet1.xml",
                            Cells("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol;</t></is>"
                                  "</c></row>"))),
       SheetFault::damaged, "undefined entity"},
      {"deep nesting", ZipBytes(MembersWith("xl/worksheets/sheet1.xml", deep)), SheetFault::damaged,
       "nests its elements deeper than 1000 levels"},
  });
}

TEST(HostileWorkbooks, ReferencesOutsideAWorksheetAreRefused) {
  // Puts the given rows into an otherwise good workbook, so the reference is the one thing that
  // can be refused.
  auto sheet = [](const std::string& rows) {
    return ZipBytes(MembersWith("xl/worksheets/sheet1.xml", Cells(rows)));
  };
  // A row's number and a cell's reference are checked separately. In "row 2000000" both are out of
  // range and the row is the one reported; in "cell row 2000000" the row is good and the cell's
  // reference alone must be caught.
  ExpectRefused({
      {"column XFE", sheet("<row r=\"1\"><c r=\"XFE1\" t=\"b\"><v>1</v></c></row>"),
       SheetFault::damaged,
       "the cell reference \"XFE1\" is not a cell of a worksheet (columns A to XFD, rows 1 to "
       "1048576)"},
      {"row 2000000", sheet("<row r=\"2000000\"><c r=\"A2000000\" t=\"b\"><v>1</v></c></row>"),
       SheetFault::damaged, "the row number \"2000000\" is not a row of a worksheet"},
      {"cell row 2000000", sheet("<row r=\"1\"><c r=\"A2000000\" t=\"b\"><v>1</v></c></row>"),
       SheetFault::damaged, "\"A2000000\" is not a cell of a worksheet"},
      {"garbage", sheet("<row r=\"1\"><c r=\"1A\"/></row>"), SheetFault::damaged,
       "\"1A\" is not a cell"},
  });
}

TEST(HostileWorkbooks, OtherFilesAreNamedForWhatTheyAre) {
  const std::string odsContent =
      "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:"
      "opendocument:xmlns:office:1.0\"/>";
  // OpenDocument wants the mimetype member first and stored without compression, so that the type
  // can be read from the file's first bytes. Hence the order and deflate = false.
  const std::string ods = ZipBytes({{.name = "mimetype",
                                     .data = "application/vnd.oasis.opendocument.spreadsheet",
                                     .deflate = false},
                                    {.name = "content.xml", .data = odsContent}});
  // This archive and the .xlsb one below have a content types part and nothing else, so that part
  // alone must tell the two apart.
  const std::string docx =
      ZipOf({{"[Content_Types].xml",
              ContentTypesXml("application/vnd.openxmlformats-officedocument.wordprocessingml."
                              "document.main+xml")}});
  const std::string xlsb =
      ZipOf({{"[Content_Types].xml",
              ContentTypesXml("application/vnd.ms-excel.sheet.binary.macroEnabled.main")}});
  // The eight bytes that open a compound file, filled up with 504 NULs to a block of 512. No
  // workbook stream is inside, so the signature decides the kind.
  const std::string xls =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
  // A table that Excel would open, but with a UTF-8 byte order mark and plain text; it falls under
  // the same kind as an empty file.
  const std::string csv = "\xEF\xBB\xBFpath,line1,line2\r\na.jww,x,y\r\n";

  // There is no fault field as in Case: these files are not damaged, and each must give
  // notWorkbook.
  struct KindCase {
    std::string label, bytes;
    workbook::FileKind kind;
    std::string reason;
  };
  const std::vector<KindCase> cases = {
      {"ods", ods, workbook::FileKind::openDocument,
       "an OpenDocument spreadsheet (.ods), which cannot be read: save it as an Excel workbook"},
      {"docx", docx, workbook::FileKind::otherZip, "a ZIP archive that holds no Excel workbook"},
      {"zip", ZipOf({{"notes.txt", "x"}}), workbook::FileKind::otherZip,
       "a ZIP archive that holds no Excel workbook"},
      {"xlsb", xlsb, workbook::FileKind::binaryWorkbook, "an Excel binary workbook (.xlsb)"},
      {"xls", xls, workbook::FileKind::compoundFile, "an Excel 97-2003 workbook (.xls)"},
      {"csv", csv, workbook::FileKind::other, "not an Excel workbook (.xlsx)"},
      {"empty", "", workbook::FileKind::other, "not an Excel workbook (.xlsx)"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.label);
    // DetectFileKind and the reader are asked separately and must agree, since a caller may use
    // either.
    EXPECT_EQ(workbook::DetectFileKind(c.bytes), c.kind);
    const workbook::SheetReadResult read = workbook::ReadFirstSheet(c.bytes);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.fault, SheetFault::notWorkbook);
    ASSERT_TRUE(read.error);
    EXPECT_NE(read.error->find(c.reason), std::string::npos) << *read.error;
  }
  // A good workbook is never refused for its kind, so its name appears in none of the reasons
  // above and is checked here directly.
  EXPECT_EQ(workbook::FileKindName(workbook::FileKind::excelWorkbook), "an Excel workbook");
  EXPECT_EQ(workbook::FileKindNameJa(workbook::FileKind::excelWorkbook), "Excel ブック");

  // A chart sheet in front: named, not taken for the table.
  auto files = PartsOf({});
  for (auto& [name, data] : files) {
    if (name == "xl/_rels/workbook.xml.rels") {
      // The closing quote in the search text ties it to the end of the relationship's type;
      // "worksheets/" in a target path does not match. Nine characters are replaced, the word
      // without its quote, so the attribute stays closed.
      const size_t at = data.find("worksheet\"");
      data.replace(at, 9, "chartsheet");
    }
  }
  const workbook::SheetReadResult chart = workbook::ReadFirstSheet(ZipOf(files));
  ASSERT_TRUE(chart.error);
  EXPECT_EQ(chart.fault, SheetFault::notWorkbook);
  EXPECT_NE(
      chart.error->find("the workbook's first sheet (\"Memo\") is a chartsheet, not a worksheet"),
      std::string::npos)
      << *chart.error;
}

// Every cut of a real workbook and every byte flipped in its first kilobytes: a reason or a
// sheet, never a crash (the sanitizer build watches the reads).
TEST(HostileWorkbooks, EveryCutAndFlipGivesAReasonOrASheet) {
  TempDir folder;
  const std::string path = folder.PathOf("t.xlsx");
  // WriteWorkbook gives a value that tests true on failure. The loops below need the file, so the
  // test stops here without it.
  ASSERT_FALSE(workbook::WriteWorkbook(platform::Env::Native(), path,
                                       {{"path", "line1"}, {{"a.jww", "001"}, {"b.jww", "x"}}}));
  const std::string bytes = TempDir::ReadBytes(path);
  // Cuts are taken every 97 bytes, beginning with the empty file and always short of the full
  // length. A ZIP archive has its directory at the end, so no cut may read as a sheet.
  for (size_t cut = 0; cut < bytes.size(); cut += 97) {
    const workbook::SheetReadResult read = workbook::ReadFirstSheet(bytes.substr(0, cut));
    EXPECT_TRUE(read.error) << cut;
  }
  // One byte in seven is changed, through the whole file, each time in a fresh copy so that the
  // damage does not add up.
  for (size_t at = 0; at < bytes.size(); at += 7) {
    std::string flipped = bytes;
    // XOR with a value other than zero changes the byte whatever it was, so no round tests the
    // intact file by chance.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    const workbook::SheetReadResult result = workbook::ReadFirstSheet(flipped);
    // Either outcome is allowed, as a flip can hit a byte that the reader does not need. What must
    // hold is that the result agrees with itself: an error exactly when there are no rows and a
    // fault is set.
    EXPECT_EQ(result.error.has_value(),
              result.sheet.rows.empty() && result.fault != SheetFault::none)
        << at;
  }
}

}  // namespace
}  // namespace tav1::test
