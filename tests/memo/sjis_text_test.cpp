// SjisText keeps memo text apart from the UTF-8 strings around it: nothing converts into it
// or out of it without being named, and the codec is the only way between it and Unicode.
#include "memo/sjis_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "memo/memo_commands.h"
#include "memo/memo_entry.h"
#include "memo/memo_lines.h"
#include "memo/running_numbers.h"
#include "tests/support/memo_text_printers.h"

namespace tav1 {
namespace {

// A UTF-8 string (a path, a message, a command-line argument) is refused where memo text is
// expected, and memo text is refused where UTF-8 is expected: each crossing is written out.
static_assert(!std::is_convertible_v<std::string, SjisText>);
static_assert(!std::is_convertible_v<const char*, SjisText>);
static_assert(!std::is_convertible_v<std::string_view, SjisText>);
static_assert(!std::is_convertible_v<SjisText, std::string>);
static_assert(!std::is_convertible_v<SjisText, std::string_view>);
static_assert(!std::is_assignable_v<SjisText&, std::string>);
static_assert(!std::is_assignable_v<SjisText&, const char*>);
static_assert(!std::is_assignable_v<std::string&, SjisText>);
static_assert(std::is_constructible_v<SjisText, std::string>);  // the explicit crossing
static_assert(!std::is_invocable_v<decltype(SplitMemo), std::string>);
static_assert(!std::is_invocable_v<decltype(JoinMemo), std::string, std::string, std::string>);
static_assert(!std::is_invocable_v<decltype(ReplacePlaceholders), SjisText&, std::string>);
static_assert(!std::is_invocable_v<decltype(Utf16FromSjis), std::string>);
static_assert(!std::is_invocable_v<decltype(Utf8FromSjis), std::string>);
static_assert(!std::is_invocable_v<decltype(&MemoCommands::SetLineFromUser), MemoCommands&, int,
                                   int, std::string>);
static_assert(std::is_same_v<decltype(MemoEntry::line1), SjisText>);
static_assert(std::is_same_v<decltype(MemoEntry::line2), SjisText>);
static_assert(std::is_same_v<decltype(MemoEntry::memo), SjisText>);
static_assert(std::is_same_v<decltype(GridRowView::line1), SjisText>);

TEST(SjisTextTest, HoldsItsBytesAsGivenAndComparesThem) {
  const SjisText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty, SjisText(""));

  const SjisText kanji("\x90\x7D\x96\xCA");  // 図面: two characters, four bytes
  EXPECT_FALSE(kanji.empty());
  EXPECT_EQ(kanji.size(), 4u);  // bytes, not characters
  EXPECT_EQ(kanji.Bytes(), std::string("\x90\x7D\x96\xCA"));
  EXPECT_NE(kanji, SjisText("\x90\x7D"));

  // A zero byte is part of the text, not its end.
  const SjisText withZero(std::string("A\0B", 3));
  EXPECT_EQ(withZero.size(), 3u);
  EXPECT_NE(withZero, SjisText("A"));
}

TEST(SjisTextTest, TheCodecConvertsBothWaysAndNeverInventsBytes) {
  const struct {
    const char* name;
    std::string bytes;     // Shift_JIS, by hand
    std::u16string utf16;  // what the windows show
    std::string utf8;      // what the command line prints
    bool backToSameBytes;  // the shown text encodes to the same bytes again
  } cases[] = {
      {"ASCII", "No.12", u"No.12", "No.12", true},
      {"kanji", "\x90\x7D\x96\xCA", u"\u56F3\u9762", "\xE5\x9B\xB3\xE9\x9D\xA2", true},
      // ソ 83 5C and 表 95 5C: the trail byte is the backslash's.
      {"trail byte 5C", "\x83\x5C\x95\x5C", u"\u30BD\u8868", "\xE3\x82\xBD\xE8\xA1\xA8", true},
      {"half-width kana", "\xB1", u"\uFF71", "\xEF\xBD\xB1", true},
      {"zero byte", std::string("A\0B", 3), std::u16string(u"A\0B", 3), std::string("A\0B", 3),
       true},
      // FF is no Shift_JIS byte: it is shown as U+FFFD, which has no Shift_JIS form.
      {"byte forming no character", "A\xFF", u"A\uFFFD", "A\xEF\xBF\xBD", false},
      {"lead byte at the end", "A\x81", u"A\uFFFD", "A\xEF\xBF\xBD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SjisText text(c.bytes);
    EXPECT_EQ(Utf16FromSjis(text), c.utf16);
    EXPECT_EQ(Utf8FromSjis(text), c.utf8);
    const std::optional<SjisText> back = SjisFromUtf16(c.utf16);
    if (c.backToSameBytes) {
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, text);
      const SjisEncoding fromUtf8 = SjisFromUtf8(c.utf8);
      EXPECT_TRUE(fromUtf8.complete);
      EXPECT_EQ(fromUtf8.text, text);
    } else {
      EXPECT_FALSE(back.has_value());  // no look-alike bytes are made up
      EXPECT_FALSE(SjisFromUtf8(c.utf8).complete);
    }
  }
}

TEST(SjisTextTest, ALineWithBytesFormingNoCharacterKeepsThemThroughSplitAndJoin) {
  // Only the codec decodes; the memo logic carries the bytes, so a line the window cannot
  // show exactly is written back as the drawing held it unless the user edits it.
  const SjisText memo("A\xFF\r\n\x81\r\nthird \x90");
  const MemoLines lines = SplitMemo(memo);
  EXPECT_EQ(lines.line1, SjisText("A\xFF"));
  EXPECT_EQ(lines.line2, SjisText("\x81"));
  EXPECT_EQ(JoinMemo(lines.line1, lines.line2, memo), memo);
  EXPECT_EQ(JoinMemo(SjisText("new"), lines.line2, memo), SjisText("new\r\n\x81\r\nthird \x90"));
}

// Characters the code page holds under more than one code: NEC-selected IBM extensions
// (ED 40 - EE FC), IBM extensions (FA 40 - FC 4B) and NEC row 13 (87 40 - 87 9C). The encoder
// writes each under one of them; a drawing may hold any.
const struct {
  const char* text;       // UTF-8
  std::string asStored;   // a code a drawing may hold
  std::string asEncoded;  // the code the encoder writes
} kCharactersWithTwoCodes[] = {
    {"髙", "\xEE\xE0", "\xFB\xFC"}, {"﨑", "\xED\x95", "\xFA\xB1"},
    {"＇", "\xEE\xFB", "\xFA\x56"}, {"＂", "\xEE\xFC", "\xFA\x57"},
    {"纊", "\xED\x40", "\xFA\x5C"}, {"ⅰ", "\xEE\xEF", "\xFA\x40"},
    {"∵", "\xFA\x5B", "\x81\xE6"}, {"Ⅰ", "\xFA\x4A", "\x87\x54"},
    {"≒", "\x87\x90", "\x81\xE0"},
};

TEST(SjisTextTest, TextsReadTheSameWhateverCodeTheirCharactersAreStoredUnder) {
  for (const auto& c : kCharactersWithTwoCodes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8FromSjis(SjisText(c.asStored)), c.text);
    EXPECT_EQ(SjisFromUtf8(c.text).text, SjisText(c.asEncoded));
    const SjisText stored("No." + c.asStored + "\x8B\xB4");  // 橋 after it
    EXPECT_TRUE(SameText(stored, SjisText("No." + c.asEncoded + "\x8B\xB4")));
    EXPECT_TRUE(SameText(SjisText(c.asEncoded), SjisText(c.asStored)));
    EXPECT_FALSE(SameText(stored, SjisText("No." + c.asEncoded)));
  }
  EXPECT_TRUE(SameText(SjisText(), SjisText()));
  EXPECT_FALSE(SameText(SjisText("a"), SjisText("A")));
  // Bytes that form no character all read as U+FFFD: only the same bytes are the same text.
  EXPECT_TRUE(SameText(SjisText("A\xFF"), SjisText("A\xFF")));
  EXPECT_FALSE(SameText(SjisText("A\xFF"), SjisText("A\x81")));
  EXPECT_FALSE(SameText(SjisText("A\xFF"), SjisText("A\xEF\xBF\xBD")));
}

}  // namespace
}  // namespace tav1
