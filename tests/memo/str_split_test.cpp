/*
 * Runs the text helpers over tables of cases: cutting text at a separator into a fixed row of
 * parts, writing an integer as decimal text, and reading one back. A split leaves its parts in the
 * object it is called on and returns how many separators it cut at, which is one less than the
 * parts unless the limit stops it. The reader also takes a window, because it reports a result of
 * zero there. Splitters and windows are made anew for each case, so nothing carries over.
 */
#include "memo/str_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_messages.h"
#include "tests/support/recording_window.h"

namespace tav1 {
namespace {

TEST(StrSplitTest, SplitsAtEverySeparatorUpToTwenty) {
  struct Case {
    const char* name;
    std::string text;
    std::string separator;
    int expectedCount;
    std::vector<std::string> expectedParts;  // the rest of the twenty stay empty
  };
  // Makes 25 pieces, each followed by a comma, and then "tail": 26 parts in all. The split stops
  // after twenty separators, so p0 to p19 are kept, and p20 onwards, with the tail, appears in no
  // part.
  std::string twentyFive;
  for (int i = 0; i < 25; ++i) twentyFive += "p" + std::to_string(i) + ",";
  twentyFive += "tail";
  std::vector<std::string> firstTwenty;
  for (int i = 0; i < 20; ++i) firstTwenty.push_back("p" + std::to_string(i));
  const std::string longLine(150, 'x');

  const Case cases[] = {
      {"empty text", "", "\r\n", 0, {""}},
      {"no separator", "abc", "\r\n", 0, {"abc"}},
      {"separator at end", "abc\r\n", "\r\n", 1, {"abc", ""}},
      {"separator at start", "\r\nxyz", "\r\n", 1, {"", "xyz"}},
      {"three parts", "a\r\nb\r\nc", "\r\n", 2, {"a", "b", "c"}},
      {"adjacent separators", "a\r\n\r\nb", "\r\n", 2, {"a", "", "b"}},
      {"lone LF and CR stay", "a\nb\rc", "\r\n", 0, {"a\nb\rc"}},
      {"longer than 99 bytes", longLine + "\r\n" + longLine, "\r\n", 1, {longLine, longLine}},
      {"multi-byte separator", "1--2--3", "--", 2, {"1", "2", "3"}},
      {"empty separator is never found", "abc", "", 0, {"abc"}},
      {"25 separators keep the first 20 parts", twentyFive, ",", 20, firstTwenty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStrSplit split;
    // Only the last case fills part 3 itself, so in the others a leftover would show in the loop
    // over all parts below.
    split.parts[3] = "left over";  // a new split starts from empty parts
    EXPECT_EQ(split.Split(c.text, c.separator), c.expectedCount);
    for (size_t j = 0; j < split.parts.size(); ++j) {
      const std::string expected = j < c.expectedParts.size() ? c.expectedParts[j] : "";
      EXPECT_EQ(split.parts[j], expected) << "part " << j;
    }
  }
}

TEST(StrSplitTest, IntToTextIsPlainDecimal) {
  const struct {
    // Wider than the 32-bit start number, so that counting on from 2147483647 gives 2147483648 and
    // does not wrap.
    int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-12, "-12"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {2147483648LL, "2147483648"},  // a running number just past the start range
  };
  for (const auto& c : cases) EXPECT_EQ(CStrSplit::IntToText(c.n), c.text) << c.n;
}

TEST(StrSplitTest, TextToIntReadsLikeAtolAndComplainsAboutZero) {
  const std::string complaint(kMsgNotAnInteger);
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"1", 1},
      {"12abc", 12},
      {"   42", 42},
      {"\t\n\v\f\r 5", 5},
      {"-3", -3},
      {"+8", 8},
      {"007", 7},
      {"1 2", 1},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},  // clamped
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1},  // clamped
      {std::string(200, ' ') + "15", 15},          // longer than any fixed buffer
      {std::string(300, '9'), 2147483647},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"\x82\x50\x82\x51", 0},  // full-width digits １２
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    test::RecordingWindow window;
    EXPECT_EQ(CStrSplit::TextToInt(c.text, window), c.value);
    // Zero is also the result for text without a number, so a typed "0" draws the same single
    // complaint as "abc". Clamped values draw none.
    if (c.value == 0) {
      EXPECT_EQ(window.messages, std::vector<std::string>{complaint});
    } else {
      EXPECT_TRUE(window.messages.empty());
    }
  }
}

}  // namespace
}  // namespace tav1
