// Number cells as a spreadsheet shows them: the value under its format code, General first.
#include <gtest/gtest.h>

#include "workbook/number_format.h"

namespace workbook {
namespace {

// An empty format is allowed and reads as General, as the 1000 in the first test shows.
struct Case {
  double value;
  const char* format;
  const char* shown;
};

// EXPECT lets the remaining cases run after a failure, and the message gives value and format
// because the line number is the same for all of them. date1904 holds for the whole list.
void ExpectShown(const std::vector<Case>& cases, bool date1904 = false) {
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.format, date1904), c.shown)
        << "value " << c.value << " format [" << c.format << "]";
  }
}

// Fifteen significant digits are kept: 0.1 + 0.2 is 0.30000000000000004 in binary and shows as
// 0.3. 123456789012345 still fits in full, while 1e15, one digit longer, turns to the exponent
// form.
TEST(NumberFormat, GeneralShowsTheNumberWithoutTrailingZerosOrFloatNoise) {
  ExpectShown({
      {1, "General", "1"},
      {12, "General", "12"},
      {1.5, "General", "1.5"},
      {0.1 + 0.2, "General", "0.3"},
      {1000, "", "1000"},  // "1E3" typed into a cell
      {-2.5, "General", "-2.5"},
      {-0.0, "General", "0"},
      {0.000001, "General", "0.000001"},
      {1e-10, "General", "1E-10"},
      {123456789012345, "General", "123456789012345"},
      {1e15, "General", "1E+15"},
      {1.5e20, "General", "1.5E+20"},
      {12345678901234567.0, "General", "1.23456789012346E+16"},
      {1.0 / 3, "General", "0.333333333333333"},
      {2.675, "general", "2.675"},  // the keyword in any letter case
  });
}

// Some cases turn on more than rounding. 9.999 under "0.0E+0" rounds to 10.0, so the exponent
// steps up and gives 1.0E+1. "##0.0E+0" has three whole-number places, which keeps the exponent a
// multiple of three: 12.3E+3. The comma at the end of "#,##0," divides by 1000, and a negative
// section shows the value without its own sign.
TEST(NumberFormat, DigitPlaceholdersRoundHalfUpOnTheShownDigits) {
  ExpectShown({
      {1.5, "0", "2"},
      {2.5, "0", "3"},
      {1.5, "0.00", "1.50"},
      {2.675, "0.00", "2.68"},  // 2.67499999... in binary, 2.675 as shown
      {1, "000", "001"},
      {12, "00000", "00012"},
      {1234567, "000-0000", "123-4567"},
      {1234567, "#,##0", "1,234,567"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {0, "#,##0", "0"},
      {1.5, "0.0#", "1.5"},
      {1.255, "0.0#", "1.26"},
      {0.5, "#.##", ".5"},
      {3, "0.0?", "3.0 "},
      {0.125, "0%", "13%"},
      {0.125, "0.00%", "12.50%"},
      {1000, "0.00E+00", "1.00E+03"},
      {0.00012, "0.00E+00", "1.20E-04"},
      {9.999, "0.0E+0", "1.0E+1"},
      {12345, "##0.0E+0", "12.3E+3"},
      {1234567, "#,##0,", "1,235"},
      {5, "\"No.\"0", "No.5"},
      {5, "0\"本\"", "5本"},
      {1234, "[$¥-411]#,##0", "¥1,234"},
      {-5, "#,##0;(#,##0)", "(5)"},
      {-5, "#,##0;[Red]\\-#,##0", "-5"},
      {0, "0;-0;\"zero\"", "zero"},
      {-3, "0", "-3"},
      {7, "@", "7"},
      {7, "General\" pcs\"", "7 pcs"},
      {0.5, "# ?/?", "0.5"},  // fractions: as General
  });
  // Taken literally, this format would pad the 5 to 2000 digits.
  EXPECT_EQ(FormatNumber(5, std::string(2000, '0')), "5");  // no spreadsheet's code: General
}

// The whole part counts days and the fraction is the time, so 0.75 is 6:00 PM. "m" means minutes
// beside hours or seconds and months elsewhere. "[h]" does not wrap at 24: 1.5 days are 36 hours.
TEST(NumberFormat, DatesAndTimesCountFromTheWorkbooksFirstDay) {
  ExpectShown({
      {46113, "yyyy/m/d", "2026/4/1"},
      {46113, "yyyy-mm-dd", "2026-04-01"},
      {46113, "m/d/yy", "4/1/26"},
      {46113, "d-mmm-yy", "1-Apr-26"},
      {46113, "mmmm d, yyyy (dddd)", "April 1, 2026 (Wednesday)"},
      {46113, "yyyy\"年\"m\"月\"d\"日\"(aaa)", "2026年4月1日(水)"},
      {46113.5, "yyyy/m/d h:mm", "2026/4/1 12:00"},
      {0.5, "h:mm:ss", "12:00:00"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {0.25, "h:mm a/p", "6:00 a"},
      {1.5, "[h]:mm:ss", "36:00:00"},
      {1.0 / 86400 / 10, "mm:ss.0", "00:00.1"},
      {0.999999, "h:mm:ss", "0:00:00"},  // rounds to the next day's midnight
      {46113, "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和8年4月1日"},
      {46113, "[$-411]ge.m.d", "R8.4.1"},
      {43585, "gge", "平31"},  // 2019-04-30, Heisei's last day
      {43586, "gge", "令1"},   // 2019-05-01
      {32515, "ge", "S64"},    // 1989-01-07
      {1, "yyyy/m/d", "1900/1/1"},
      {60, "yyyy/m/d", "1900/2/29"},  // the 1900 system's day that never was
      {61, "yyyy/m/d", "1900/3/1"},
      {-1, "yyyy/m/d", "-1"},  // no date: a spreadsheet shows ####
  });
  // The 1904 count starts at day 0 and runs 1462 days behind the other: 46113 - 1462 = 44651 is
  // the same 2026/4/1.
  ExpectShown({{44651, "yyyy/m/d", "2026/4/1"}, {0, "yyyy/m/d", "1904/1/1"}}, true);
}

// An id without a built-in form gives nullopt and not General, so a caller can tell the two apart.
TEST(NumberFormat, BuiltInIdsAreTheJapaneseForms) {
  EXPECT_EQ(BuiltinNumberFormat(0), "General");
  EXPECT_EQ(BuiltinNumberFormat(14), "yyyy/m/d");
  EXPECT_EQ(BuiltinNumberFormat(49), "@");
  EXPECT_EQ(BuiltinNumberFormat(23), std::nullopt);
  EXPECT_EQ(BuiltinNumberFormat(59), std::nullopt);
  // The forms are also run through FormatNumber, to show that the strings work as formats. 46113
  // has no fraction, hence 0:00.
  EXPECT_EQ(FormatNumber(46113, *BuiltinNumberFormat(22)), "2026/4/1 0:00");
  EXPECT_EQ(FormatNumber(46113, *BuiltinNumberFormat(31)), "2026年4月1日");
  EXPECT_EQ(FormatNumber(1234.5, *BuiltinNumberFormat(8)), "¥1,234.50");
  EXPECT_EQ(FormatNumber(-1234.5, *BuiltinNumberFormat(8)), "¥-1,234.50");
}

}  // namespace
}  // namespace workbook
