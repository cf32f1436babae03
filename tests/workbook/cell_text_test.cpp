// Cell references within a worksheet's bounds, and the "_xHHHH_" escapes of Office strings.
#include <gtest/gtest.h>

#include "workbook/cell_text.h"

namespace workbook {
namespace {

// Each reference is parsed to a zero-based row and column and then written back by CellName.
// "AA10" becomes row 10 - 1 = 9 and column 1 * 26 + 1 - 1 = 26.
TEST(CellText, ReferencesInsideAWorksheetAreRowAndColumnFromZero) {
  struct Case {
    const char* reference;
    uint32_t row, column;
  };
  for (const Case& c : std::vector<Case>{{"A1", 0, 0},
                                         {"C5", 4, 2},
                                         {"c5", 4, 2},
                                         {"Z1", 0, 25},
                                         {"AA10", 9, 26},
                                         {"XFD1048576", 1048575, 16383}}) {
    const auto position = ParseCellReference(c.reference);
    ASSERT_TRUE(position) << c.reference;
    EXPECT_EQ(position->row, c.row) << c.reference;
    EXPECT_EQ(position->column, c.column) << c.reference;
    // "c5" is the one case that does not come back as given: lower case is accepted on reading,
    // but the name is written in capitals.
    EXPECT_EQ(CellName(*position), std::string(c.reference) == "c5" ? "C5" : c.reference);
  }
  // "XFE1" and "A1048577" are one past the last column and the last row. Most of the others fail
  // by their form: a leading zero, a missing half, "$" signs, a range, a trailing space.
  for (const char* outside : {"XFE1", "A1048577", "A2000000", "A0", "A01", "1A", "", "A", "AAAA1",
                              "$A$1", "A1:B2", "A-1", "A1 "}) {
    EXPECT_FALSE(ParseCellReference(outside)) << outside;
  }
  EXPECT_EQ(ColumnName(0), "A");
  // There are 26 one-letter and 676 two-letter names, so 701 is the last of those 702 and 702
  // starts the three-letter ones.
  EXPECT_EQ(ColumnName(701), "ZZ");
  EXPECT_EQ(ColumnName(702), "AAA");
}

TEST(CellText, EscapesKeepEveryTextThroughTheWorkbook) {
  struct Case {
    std::string text;
    std::string stored;
  };
  // The explicit length of 7 keeps the text behind the NUL, where a plain literal would end.
  const std::vector<Case> cases = {
      {"plain 図面", "plain 図面"},
      {"tab\tand\nline feed stay", "tab\tand\nline feed stay"},
      {"cr\r", "cr_x000D_"},
      {std::string("nul\0end", 7), "nul_x0000_end"},
      {"\x1F", "_x001F_"},
      {"\xEF\xBF\xBF", "_xFFFF_"},   // U+FFFF, which XML cannot hold
      {"_x0041_", "_x005F_x0041_"},  // reads like an escape: its "_" escaped
      {"_x004_ _xZZZZ_ _x", "_x004_ _xZZZZ_ _x"},
      {"😀", "😀"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeCellString(c.text), c.stored) << c.stored;
    EXPECT_EQ(DecodeCellString(c.stored), c.text) << c.stored;
  }
  EXPECT_FALSE(EncodeCellString("\xFF\xFE"));                // not UTF-8
  EXPECT_FALSE(EncodeCellString("\xED\xA0\x80"));            // a surrogate
  EXPECT_EQ(DecodeCellString("_x000d_"), "\r");              // any letter case
  EXPECT_EQ(DecodeCellString("_xD83D__xDE00_"), "😀");        // a surrogate pair
  EXPECT_EQ(DecodeCellString("_xD83D_x"), "\xEF\xBF\xBDx");  // a lone surrogate: U+FFFD
}

}  // namespace
}  // namespace workbook
