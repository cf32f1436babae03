// The conversions into Shift_JIS: UTF-16 text from marked archive strings (exact or none) and
// native (UTF-8) path text. Expected bytes are Shift_JIS (code page 932) code points written
// out by hand.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/hand_bytes.h"

namespace tav1::test {
namespace {

TEST(TextEncodingTest, Utf16BecomesShiftJisOnlyWhenTheConversionIsExact) {
  struct Case {
    const char* name;
    std::u16string text;
    std::optional<std::string> expected;  // nothing: Shift_JIS cannot hold it exactly
  };
  const Case cases[] = {
      {"empty", u"", ""},
      {"ASCII with a backslash", u"Bak\\a.jww", "Bak\\a.jww"},
      {"hiragana and kanji", u"\u3042\u6F22\u5B57", "\x82\xA0\x8A\xBF\x8E\x9A"},  // あ漢字
      {"half-width katakana", u"\uFF71", "\xB1"},                                 // ｱ
      {"circled digit of code page 932", u"\u2460", "\x87\x40"},                  // ①
      {"full-width tilde", u"\uFF5E", "\x81\x60"},                                // ～
      {"a zero unit in the middle", std::u16string(u"ab\0cd", 5), std::nullopt},
      {"a zero unit at the end", std::u16string(u"ab\0", 3), std::nullopt},
      {"character Shift_JIS lacks", u"a\u00E9b", std::nullopt},  // é
      {"Hangul", u"\uD55C", std::nullopt},
      {"euro sign", u"\u20AC", std::nullopt},
      {"check mark", u"\u2713", std::nullopt},
      // Code page 932 takes these as other characters: converted back they would differ.
      {"yen sign", u"\u00A5", std::nullopt},
      {"wave dash", u"\u301C", std::nullopt},
      {"pair beyond the basic plane", u"\U0001F600x", std::nullopt},
      {"lone high surrogate", std::u16string{u'a', 0xD800, u'b'}, std::nullopt},
      {"lone low surrogate at the end", std::u16string{u'a', 0xDC00}, std::nullopt},
      {"high surrogate at the end", std::u16string{u'a', 0xD800}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> converted = platform::ExactMultiByteFromUtf16(c.text);
    EXPECT_EQ(converted ? Hex(*converted) : "none", c.expected ? Hex(*c.expected) : "none");
  }
}

TEST(TextEncodingTest, NativeTextBecomesShiftJisWithOneQuestionMarkPerBadCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII path", "/tmp/Bak/a.jww", "/tmp/Bak/a.jww"},
      {"Japanese file name", "Bak/\xE5\x9B\xB3\xE9\x9D\xA2.jww",  // 図面
       "Bak/\x90\x7D\x96\xCA.jww"},
      {"character Shift_JIS lacks",
       "a\xC3\xA9"
       "b",
       "a?b"},  // é
      {"four-byte character", "\xF0\x9F\x98\x80x", "?x"},
      {"byte that starts nothing",
       "b\xFF"
       "c",
       "b?c"},
      {"sequence cut off at the end", "c\xE3\x81", "c?"},
      {"overlong encoding", "\xC0\xAF", "??"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(platform::MultiByteFromNative(c.text)), Hex(c.expected));
  }
}

}  // namespace
}  // namespace tav1::test
