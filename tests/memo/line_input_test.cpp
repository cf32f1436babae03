// What a line field takes from typing and pasting: only what Shift_JIS holds, in the code
// page's form, up to the first line break and within the field's room.
#include "memo/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unicode_text.h"

namespace tav1 {
namespace {

// The result is dereferenced unchecked, so pass valid UTF-8 only. A C string ends at its first
// zero and UTF-8 has no form for a lone surrogate, so the cases needing those build their UTF-16
// directly with an explicit length.
std::u16string U16(const char* utf8) { return *platform::Utf16FromUtf8(utf8); }

TEST(LineInputTest, APasteTakesWhatShiftJisHoldsUpToTheFirstLineBreakAndWithinTheRoom) {
  const struct {
    const char* name;
    std::u16string pasted;
    // Counted in Shift_JIS bytes, not characters: with room 5, "ab図面" uses 2 + 2 bytes for "ab図",
    // and 面 needs two more where one is left, so that byte stays unused.
    size_t room;
    std::u16string taken;
  } cases[] = {
      {"plain text", U16("図面 No.1"), 100, U16("図面 No.1")},
      {"characters Shift_JIS lacks are left out", U16("a€b한c😀d"), 100, U16("abcd")},
      {"input-method forms become the code page's", U16("〜−‖—"), 100, U16("～－∥―")},
      {"vendor characters and half-width kana stay", U16("①髙ｱ"), 100, U16("①髙ｱ")},
      {"only the first line", U16("first\r\nsecond"), 100, U16("first")},
      {"a lone line feed ends it too", U16("first\nsecond"), 100, U16("first")},
      {"zero characters are left out", std::u16string(u"a\0b", 3), 100, U16("ab")},
      {"a tab is kept", U16("a\tb"), 100, U16("a\tb")},
      {"as many characters as fit", U16("abcdef"), 4, U16("abcd")},
      {"a double-byte character that does not fit is not split", U16("ab図面"), 5, U16("ab図")},
      {"no room", U16("abc"), 0, U16("")},
      {"a lone surrogate is left out", std::u16string(u"a\xD800" u"b", 3), 100, U16("ab")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PastableText(c.pasted, c.room), c.taken) << c.name;
  }
}

TEST(LineInputTest, AFieldHoldsShiftJisUpToItsByteLimit) {
  const std::u16string full(kLineFieldMaxBytes, u'x');
  EXPECT_TRUE(LineFieldTakes(full));
  EXPECT_FALSE(LineFieldTakes(full + u"x"));
  // Refused for its content, though far below the limit: this check rejects the whole text, where
  // PastableText drops just the character.
  EXPECT_FALSE(LineFieldTakes(U16("a€")));
  EXPECT_TRUE(LineFieldTakes(U16("")));
  // Double-byte characters count two bytes each.
  EXPECT_FALSE(LineFieldTakes(std::u16string(kLineFieldMaxBytes / 2, u'図') + u"x"));

  EXPECT_EQ(LineFieldRoom(U16("")), kLineFieldMaxBytes);
  // 図 takes two bytes and a one, hence 3.
  EXPECT_EQ(LineFieldRoom(U16("図a")), kLineFieldMaxBytes - 3);
  EXPECT_EQ(LineFieldRoom(full), 0u);
  // One byte over the limit, the room stops at 0 instead of going below it.
  EXPECT_EQ(LineFieldRoom(full + u"x"), 0u);
  EXPECT_EQ(LineFieldRoom(U16("a€")), 0u) << "text Shift_JIS cannot hold takes no more";
}

}  // namespace
}  // namespace tav1
