/*
 * Checks how %% in memo lines is filled with running numbers, from one line up to a whole table. A
 * typed start is parsed into a rule holding the first number and a digit count, and NumberRows
 * walks the rows in order with either a bare start or such a rule. Rows are compared with their
 * marks, since a line that receives a number must also be marked changed. The smaller steps,
 * replacing, parsing and writing a number as text, are checked on their own as well.
 */
#include "memo/running_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memo_text_printers.h"

namespace tav1 {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;
constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

// Pairs are taken from the left without overlap, so "%%%" is one pair and a rest, and "%%%%" is
// two pairs. Searching by bytes cannot hit half a character, as the percent sign is 0x25 and
// second bytes in Shift_JIS start at 0x40.
TEST(RunningNumbersTest, ReplacesEveryPlaceholderOnce) {
  const struct {
    std::string line;
    std::string expected;
    bool replaced;
  } cases[] = {
      {"A%%", "A7", true},
      {"%%-%%", "7-7", true},  // twice, the same number
      {"%%%", "7%", true},     // the third percent sign stays
      {"%%%%", "77", true},
      {"%", "%", false},
      {"", "", false},
      {"no placeholder", "no placeholder", false},
      {"\x90\x7D%%\x94\xD4",
       "\x90\x7D"
       "7\x94\xD4",
       true},  // 図%%番 in Shift_JIS
  };
  for (const auto& c : cases) {
    SjisText line(c.line);
    EXPECT_EQ(ReplacePlaceholders(line, SjisText("7")), c.replaced) << c.line;
    EXPECT_EQ(line, SjisText(c.expected)) << c.line;
  }
  SjisText line("%%");
  // The result tells that a placeholder was found, not that the bytes differ: here it is true
  // although the line reads as before.
  EXPECT_TRUE(ReplacePlaceholders(line, SjisText("%%")));  // inserted text is not searched again
  EXPECT_EQ(line, SjisText("%%"));
}

// The strings are taken as Shift_JIS bytes. The callers pass ASCII only, which is the same in both
// encodings.
MemoEntry Row(std::string line1, std::string line2, Mark mark1, Mark mark2) {
  MemoEntry row;
  row.line1 = SjisText(std::move(line1));
  row.line2 = SjisText(std::move(line2));
  row.mark1 = mark1;
  row.mark2 = mark2;
  return row;
}

// A number belongs to the row's place in the table, not to the placeholder. With start 5, the row
// at index 3 gets 5 + 3 = 8 although the rows before it show no number. Marks are kept per line: a
// numbered line becomes changed even from done or failed, and the other line keeps its mark.
TEST(RunningNumbersTest, NumbersRowsFromTheStartAndMarksChangedLines) {
  const struct {
    const char* name;
    // The start is 32 bits wide but the count must not be: the row after 2147483647 gets
    // 2147483648.
    int32_t start;
    std::vector<MemoEntry> before;
    std::vector<MemoEntry> after;
  } cases[] = {
      {"three rows from 1",
       1,
       {Row("A%%", "x", kUnchanged, kUnchanged), Row("A%%", "y", kUnchanged, kDone),
        Row("A%%", "z", kDone, kChanged)},
       {Row("A1", "x", kChanged, kUnchanged), Row("A2", "y", kChanged, kDone),
        Row("A3", "z", kChanged, kChanged)}},
      {"every row uses its number; only line 2 of row 3 changes",
       5,
       {Row("a", "b", kUnchanged, kUnchanged), Row("a", "b", kUnchanged, kUnchanged),
        Row("a", "b", kUnchanged, kUnchanged), Row("a", "No.%%", kUnchanged, kUnchanged)},
       {Row("a", "b", kUnchanged, kUnchanged), Row("a", "b", kUnchanged, kUnchanged),
        Row("a", "b", kUnchanged, kUnchanged), Row("a", "No.8", kUnchanged, kChanged)}},
      {"negative start",
       -3,
       {Row("%%", "%%", kUnchanged, kUnchanged), Row("%%", "", kUnchanged, kUnchanged),
        Row("%%", "", kUnchanged, kUnchanged), Row("%%", "", kUnchanged, kUnchanged),
        Row("%%", "", kUnchanged, kUnchanged)},
       {Row("-3", "-3", kChanged, kChanged), Row("-2", "", kChanged, kUnchanged),
        Row("-1", "", kChanged, kUnchanged), Row("0", "", kChanged, kUnchanged),
        Row("1", "", kChanged, kUnchanged)}},
      {"a failed row is numbered and marked changed",
       0,
       {Row("%%", "b", kFailed, kUnchanged)},
       {Row("0", "b", kChanged, kUnchanged)}},
      {"numbers go on past the 32-bit range",
       2147483647,
       {Row("%%", "", kUnchanged, kUnchanged), Row("%%", "", kUnchanged, kUnchanged)},
       {Row("2147483647", "", kChanged, kUnchanged), Row("2147483648", "", kChanged, kUnchanged)}},
      {"empty table", 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MemoEntry> rows = c.before;
    NumberRows(rows, c.start);
    EXPECT_EQ(rows, c.after);
    // A second run finds no placeholder and changes nothing.
    std::vector<MemoEntry> again = rows;
    // Marks are set to done first, because the numbered lines are already marked changed and a
    // needless second marking would not show.
    for (MemoEntry& row : again) row.mark1 = row.mark2 = kDone;
    std::vector<MemoEntry> expectedAgain = again;
    NumberRows(again, c.start);
    EXPECT_EQ(again, expectedAgain);
  }
}

// The digit count is set only when a zero leads a longer number, and the sign is left out of it:
// "-05" gives 2, while "0" and "12" give 0, meaning no padding. The limit applies to the value, so
// zeros in front do not let 2147483648 through.
TEST(RunningNumbersTest, AStartWithZerosInFrontGivesEveryNumberThatManyDigits) {
  const struct {
    const char* text;
    std::optional<NumberingRule> rule;  // perFolder false
  } parsed[] = {
      {"001", NumberingRule{1, 3}},     {"0998", NumberingRule{998, 4}},
      {"12", NumberingRule{12, 0}},     {"0", NumberingRule{0, 0}},
      {"00", NumberingRule{0, 2}},      {"+007", NumberingRule{7, 3}},
      {"-05", NumberingRule{-5, 2}},    {"-3", NumberingRule{-3, 0}},
      {"-2147483648", NumberingRule{INT32_MIN, 0}},
      {"", std::nullopt},               {"-", std::nullopt},
      {"+-1", std::nullopt},            {"1a", std::nullopt},
      {" 1", std::nullopt},             {"１", std::nullopt},  // full-width
      {"2147483648", std::nullopt},     {"0002147483648", std::nullopt},
  };
  for (const auto& c : parsed) {
    SCOPED_TRACE(c.text);
    const std::optional<NumberingRule> rule = ParseStartNumber(c.text);
    // This has to stop the test on a mismatch, since both optionals are read below. Once it holds,
    // testing one of them is enough.
    ASSERT_EQ(rule.has_value(), c.rule.has_value());
    if (!rule) continue;
    EXPECT_EQ(rule->start, c.rule->start);
    EXPECT_EQ(rule->digits, c.rule->digits);
  }

  const struct {
    int64_t n;
    // A least width, not a limit: 1000 in 3 digits stays whole. The minus sign comes on top of it,
    // so -5 in 3 digits takes four characters.
    int digits;
    const char* text;
  } texts[] = {
      {1, 3, "001"},  {10, 3, "010"},  {999, 3, "999"}, {1000, 3, "1000"}, {0, 2, "00"},
      {-5, 3, "-005"}, {-12, 0, "-12"}, {7, 0, "7"},    {7, 1, "7"},       {2147483648, 4, "2147483648"},
  };
  for (const auto& c : texts) {
    EXPECT_EQ(NumberText(c.n, c.digits), c.text) << c.n << " in " << c.digits << " digits";
  }
}

MemoEntry RowIn(const char* folder, const char* line1) {
  MemoEntry row = Row(line1, "", kUnchanged, kUnchanged);
  row.folder = DrawingPath(folder);
  return row;
}

// Each folder string has its own count, so "a/b/" starts afresh and is not part of "a/". A count
// is kept while other folders come between: the row at index 4 is the third in "a/" and gets 003.
// The row "none" uses up the first number of "c/", which is why the next one there gets 002.
TEST(RunningNumbersTest, NumbersByTheRulePaddedAndCountedAgainInEachFolder) {
  // Folders as adding splits the paths: each row's folder ends with its separator.
  const std::vector<MemoEntry> rows = {RowIn("a/", "A-%%"), RowIn("a/", "A-%%"),
                                       RowIn("a/b/", "B-%%"), RowIn("c/", "none"),
                                       RowIn("a/", "A-%%"), RowIn("c/", "C-%%")};
  const struct {
    const char* name;
    NumberingRule rule;
    std::vector<std::string> lines;
  } cases[] = {
      {"one count", {1, 3, false}, {"A-001", "A-002", "B-003", "none", "A-005", "C-006"}},
      {"per folder", {1, 3, true}, {"A-001", "A-002", "B-001", "none", "A-003", "C-002"}},
      {"per folder without zeros", {9, 0, true}, {"A-9", "A-10", "B-9", "none", "A-11", "C-10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MemoEntry> numbered = rows;
    NumberRows(numbered, c.rule);
    for (size_t i = 0; i < numbered.size(); ++i) {
      EXPECT_EQ(numbered[i].line1, SjisText(c.lines[i])) << "row " << i;
      // A row without a placeholder takes a number from the count but keeps its mark, because its
      // text did not change.
      EXPECT_EQ(numbered[i].mark1, c.lines[i] == "none" ? kUnchanged : kChanged) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace tav1
