#include "memo/running_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memo_text_printers.h"

namespace tav1 {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;
constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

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
  EXPECT_TRUE(ReplacePlaceholders(line, SjisText("%%")));  // inserted text is not searched again
  EXPECT_EQ(line, SjisText("%%"));
}

MemoEntry Row(std::string line1, std::string line2, Mark mark1, Mark mark2) {
  MemoEntry row;
  row.line1 = SjisText(std::move(line1));
  row.line2 = SjisText(std::move(line2));
  row.mark1 = mark1;
  row.mark2 = mark2;
  return row;
}

TEST(RunningNumbersTest, NumbersRowsFromTheStartAndMarksChangedLines) {
  const struct {
    const char* name;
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
    for (MemoEntry& row : again) row.mark1 = row.mark2 = kDone;
    std::vector<MemoEntry> expectedAgain = again;
    NumberRows(again, c.start);
    EXPECT_EQ(again, expectedAgain);
  }
}

}  // namespace
}  // namespace tav1
