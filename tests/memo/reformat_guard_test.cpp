// The guard against what spreadsheets do to values: every form a spreadsheet gives a line it
// took for a number, a date or a formula is refused, and the edits users make are not, and a
// refused row is left whole while its words name what came back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/reformat_guard.h"
#include "memo/table_lines.h"

namespace tav1::test {
namespace {

struct GuardCase {
  const char* was;
  const char* cameBack;
  Reformat expected;
};

TEST(ReformatGuard, SpreadsheetsFormsOfALineAreRefused) {
  const std::vector<GuardCase> cases = {
      // Found by LibreOffice Calc with its default column types, and by Excel.
      {"001", "1", Reformat::leadingZerosDropped},
      {"00012", "12", Reformat::leadingZerosDropped},
      {"0.50", "0.5", Reformat::trailingZerosDropped},
      {"007.50", "7.5", Reformat::leadingZerosDropped},
      {"1.50", "1.5", Reformat::trailingZerosDropped},
      {"2.0", "2", Reformat::trailingZerosDropped},
      {"-03", "-3", Reformat::leadingZerosDropped},
      {"1E3", "1.00E+03", Reformat::exponentForm},
      {"1e3", "1000", Reformat::exponentRead},
      {"123456789012", "1.23457E+11", Reformat::exponentForm},
      {"0123456789012345678", "1.23457E+17", Reformat::exponentForm},
      {"1234567890123456789", "1234567890123460000", Reformat::digitsLost},
      {"1-2", "Jan 02", Reformat::dateForm},
      {"1-2", "2-Jan", Reformat::dateForm},
      {"1/2", "1月2日", Reformat::dateForm},
      {"1-2", "1/2/2026", Reformat::dateForm},
      {"2026/4/1", "Apr 01", Reformat::dateForm},
      {"2026/4/1", "04/01/26", Reformat::dateForm},
      {"2026/4/1", "2026-04-01", Reformat::dateForm},
      {"2026/4/1", "2026/04/01", Reformat::dateForm},
      {"2026/4/1", "April 1, 2026", Reformat::dateForm},
      {"2026/9/1", "1-Sept-2026", Reformat::dateForm},
      {"2026/4/1", "46113", Reformat::dateForm},
      {"4月1日", "04-01", Reformat::dateForm},
      {"=A1+1", "#VALUE!", Reformat::errorValue},
      {"=1/0", "#DIV/0!", Reformat::errorValue},
      {"=x", "#NAME?", Reformat::errorValue},
      {"=A1", "#REF!", Reformat::errorValue},
      {"未定", "#N/A", Reformat::errorValue},
      {"=A1+1", "Err:502", Reformat::errorValue},
      {"=1+1", "2", Reformat::formulaResult},
      {"=A1=A1", "TRUE", Reformat::formulaResult},
      {"+81-3-1234", "-1156", Reformat::formulaResult},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(std::string(c.was) + " -> " + c.cameBack);
    EXPECT_EQ(FindReformat(c.was, c.cameBack), c.expected);
    EXPECT_FALSE(ReformatText(c.expected).empty());
    EXPECT_FALSE(ReformatTextJa(c.expected).empty());
  }
}

TEST(ReformatGuard, EditsUsersMakeAreTaken) {
  const std::vector<GuardCase> cases = {
      {"A-1", "A-2", Reformat::none},
      {"A-001", "A-1", Reformat::none},  // text a spreadsheet keeps as it is
      {"No.001", "No.1", Reformat::none},
      {"001", "002", Reformat::none},
      {"001", "2", Reformat::none},
      {"1", "001", Reformat::none},
      {"1.5", "1.50", Reformat::none},
      {"1.5", "1.6", Reformat::none},
      {"12", "1.00E+03", Reformat::none},
      {"1-2", "1-3", Reformat::none},
      {"1-2", "2-1", Reformat::none},
      {"1-2", "1/2", Reformat::none},
      {"1-2", "01-02", Reformat::none},
      {"1-2", "Jan 03", Reformat::none},
      {"1-2", "Marker 1-2", Reformat::none},
      {"1-2", "Mar 1-2", Reformat::none},
      {"2026/4/1", "2026/1/4", Reformat::none},
      {"2026/4/1", "2026/4/2", Reformat::none},
      {"13-45", "Jan 13", Reformat::none},  // no date a spreadsheet would read
      {"1.2", "Jan 02", Reformat::none},    // a decimal number, not a date
      {"==== 注意 ====", "---- 注意 ----", Reformat::none},
      {"=A1+1", "=A1+2", Reformat::none},
      {"=A1+1", "", Reformat::none},
      {"-5", "5", Reformat::none},
      {"12345678901234567", "12345678901234568", Reformat::none},
      {"図面", "", Reformat::none},
      {"", "001", Reformat::none},
      {"same", "same", Reformat::none},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(std::string(c.was) + " -> " + c.cameBack);
    EXPECT_EQ(FindReformat(c.was, c.cameBack), c.expected);
  }
}

TEST(ReformatGuard, ARefusedRowIsLeftWholeUnlessAccepted) {
  MemoEntry row;
  row.line1 = SjisText("001");
  row.line2 = SjisText("A-1");
  row.mark1 = Mark::unchanged;
  row.mark2 = Mark::unchanged;
  TableLines wanted;
  wanted.line1 = SjisText("1");
  wanted.line2 = SjisText("A-2");

  MemoEntry refusedRow = row;
  const TableLinesResult refused = ApplyTableLines(refusedRow, wanted, false);
  EXPECT_FALSE(refused.changed);
  ASSERT_EQ(refused.refused.size(), 1u);
  EXPECT_EQ(refused.refused[0].line, 1);
  EXPECT_EQ(refusedRow, row);  // line 2's edit waits with line 1
  EXPECT_EQ(RefusedLinesText(refused.refused),
            "line1 \"001\" came back as \"1\" (leading zeros dropped)");
  EXPECT_EQ(RefusedLinesTextJa(refused.refused), "1行目「001」→「1」(先頭の0が消えています)");

  MemoEntry accepted = row;
  const TableLinesResult taken = ApplyTableLines(accepted, wanted, true);
  EXPECT_TRUE(taken.changed);
  EXPECT_TRUE(taken.refused.empty());
  EXPECT_EQ(accepted.line1, SjisText("1"));
  EXPECT_EQ(accepted.line2, SjisText("A-2"));
  EXPECT_EQ(accepted.mark1, Mark::changed);
  EXPECT_EQ(accepted.mark2, Mark::changed);

  // The same text in other bytes (髙 as the NEC-selected EE E0 and as FB FC) is no
  // change: the row keeps its bytes and its marks.
  MemoEntry nec = row;
  nec.line1 = SjisText("\xEE\xE0");
  TableLines same;
  same.line1 = SjisText("\xFB\xFC");
  const TableLinesResult unchanged = ApplyTableLines(nec, same, false);
  EXPECT_FALSE(unchanged.changed);
  EXPECT_EQ(nec.line1, SjisText("\xEE\xE0"));
  EXPECT_EQ(nec.mark1, Mark::unchanged);
}

}  // namespace
}  // namespace tav1::test
