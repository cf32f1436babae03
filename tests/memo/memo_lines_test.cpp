#include "memo/memo_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memo_text_printers.h"

namespace tav1 {
namespace {

struct MemoCase {
  const char* name;
  std::string memo;
  std::string line1;
  std::string line2;
};

const std::string kLong(120, 'L');  // more than 99 bytes in one line
// A Shift_JIS line whose double-byte characters have 0x5C and 0x0D-like neighbours: ソ is
// 83 5C, 表 is 95 5C; CR and LF never appear inside a character.
const std::string kSjis = "\x83\x5C\x95\x5C";

const MemoCase kSplitCases[] = {
    {"empty memo", "", "", ""},
    {"one line", "X", "X", ""},
    {"one line and CR LF", "X\r\n", "X", ""},
    {"empty first line", "\r\nY", "", "Y"},
    {"two lines", "X\r\nY", "X", "Y"},
    {"three lines", "X\r\nY\r\nZ", "X", "Y"},
    {"lone LF is part of the line", "X\nY", "X\nY", ""},
    {"lone CR is part of the line", "X\rY\r\nZ", "X\rY", "Z"},
    {"long lines", kLong + "\r\n" + kLong + "\r\n" + kLong, kLong, kLong},
    {"Shift_JIS lines", kSjis + "\r\n" + kSjis, kSjis, kSjis},
};

TEST(MemoLinesTest, SplitTakesTheFirstTwoLines) {
  for (const MemoCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    const MemoLines lines = SplitMemo(SjisText(c.memo));
    EXPECT_EQ(lines.line1, SjisText(c.line1));
    EXPECT_EQ(lines.line2, SjisText(c.line2));
    // A memo shown in UTF-8 splits at the same CR LF.
    const Utf8MemoLines shown = SplitUtf8Memo(c.memo);
    EXPECT_EQ(shown.line1, c.line1);
    EXPECT_EQ(shown.line2, c.line2);
  }
}

TEST(MemoLinesTest, JoinWritesTwoLinesAndKeepsLinesThreeAndLater) {
  const struct {
    const char* name;
    std::string line1;
    std::string line2;
    std::string memoJustRead;
    std::string expected;
  } cases[] = {
      {"empty memo read", "A", "B", "", "A\r\nB"},
      {"one line read", "A", "B", "X", "A\r\nB"},
      {"two lines read", "A", "B", "X\r\nY", "A\r\nB"},
      {"empty second line", "X", "", "X", "X\r\n"},
      {"both empty", "", "", "X\r\nY", "\r\n"},
      {"third line kept", "A", "B", "X\r\nY\r\nZ", "A\r\nB\r\nZ"},
      {"empty third line kept", "A", "B", "X\r\nY\r\n", "A\r\nB\r\n"},
      {"many lines kept", "A", "B", "X\r\nY\r\nZ1\r\nZ2\r\n\r\nZ4", "A\r\nB\r\nZ1\r\nZ2\r\n\r\nZ4"},
      {"lone LF in line 2 read", "A", "B", "X\r\nY\nY2\r\nZ", "A\r\nB\r\nZ"},
      {"long lines", kLong, kLong, "x\r\ny\r\n" + kLong, kLong + "\r\n" + kLong + "\r\n" + kLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinMemo(SjisText(c.line1), SjisText(c.line2), SjisText(c.memoJustRead)),
              SjisText(c.expected));
  }
}

TEST(MemoLinesTest, SplitThenJoinGivesTheMemoBackWhenItHadTwoLinesOrMore) {
  for (const MemoCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    const MemoLines lines = SplitMemo(SjisText(c.memo));
    const std::string joined = JoinMemo(lines.line1, lines.line2, SjisText(c.memo)).Bytes();
    if (c.memo.find("\r\n") != std::string::npos) {
      EXPECT_EQ(joined, c.memo);
    } else {
      EXPECT_EQ(joined, c.memo + "\r\n");  // a one-line memo gains its line break
    }
  }
}

TEST(MemoLinesTest, MergeKeepsTheFilesBytesOfALineThatReadsTheSame) {
  // 髙 as the NEC-selected EE E0 in the file; the encoder writes FB FC for it. 橋 is 8B B4.
  const std::string onDisk = "\xEE\xE0\x8B\xB4\r\nB\r\nthird";
  const SjisText sameText("\xFB\xFC\x8B\xB4");
  const SjisText other("new");
  const SjisText lineB("B");
  const struct {
    const char* name;
    const SjisText* line1;
    const SjisText* line2;
    std::string expected;
  } cases[] = {
      {"line 1 the same text", &sameText, nullptr, onDisk},
      {"both the same text", &sameText, &lineB, onDisk},
      {"line 2 changed", &sameText, &other, "\xEE\xE0\x8B\xB4\r\nnew\r\nthird"},
      {"line 1 changed", &other, nullptr, "new\r\nB\r\nthird"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MergeMemo(SjisText(onDisk), c.line1, c.line2), SjisText(c.expected));
  }
  // A one-line memo still gains its line break when a line was given.
  const SjisText taka("\xFB\xFC");
  EXPECT_EQ(MergeMemo(SjisText("\xEE\xE0"), &taka, nullptr), SjisText("\xEE\xE0\r\n"));
}

}  // namespace
}  // namespace tav1
