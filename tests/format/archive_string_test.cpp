// Strings in CArchive: the three length prefixes, the forms a reader accepts besides them, the
// 16-bit marked form (converted when Shift_JIS holds the text exactly, kept unit for unit when
// it does not), and the failures of a string that runs past the end of the file.
#include <gtest/gtest.h>

#include <string>

#include "tests/format/archive_toy_classes.h"

namespace tav1::test {
namespace {

using jww::ArchiveString;
using jww::CArchive;
using jww::CArchiveException;

std::string Text(size_t length) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST(ArchiveStringTest, TheShortestOfThreePrefixesIsWritten) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, Bytes({0x00})},
      {1, Bytes({0x01})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {4096, Bytes({0xFF, 0x00, 0x10})},
      {65533, Bytes({0xFF, 0xFD, 0xFF})},
      {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text = Text(c.length);
    const std::string expected = c.prefix + text;
    const std::string written = StoreBytes([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(Hex(written, 8), Hex(expected, 8));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(LoadBytes(expected, [](CArchive& ar) { return ar.ReadString(); }), text);
  }
}

TEST(ArchiveStringTest, TheLengthCountsBytesNotCharacters) {
  const std::string nihon = "\x93\xFA\x96\x7B";  // 日本
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.WriteString(nihon); })), "04 93 FA 96 7B");
}

// Longer prefixes than needed are read as they stand and written back in the shortest form.
TEST(ArchiveStringTest, LongerPrefixesAreReadAndWrittenBackShortest) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    std::string rewritten;
  };
  const Case cases[] = {
      {"WORD length 5", Bytes({0xFF, 0x05, 0x00}) + "abcde", "abcde", Bytes({0x05}) + "abcde"},
      {"WORD length 0", Bytes({0xFF, 0x00, 0x00}), "", Bytes({0x00})},
      {"DWORD length 3", Bytes({0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}) + "xyz", "xyz",
       Bytes({0x03}) + "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveString text = LoadBytes(c.bytes + "\x99", [](CArchive& ar) {
      ArchiveString read;
      ar.Transfer(read);
      EXPECT_EQ(ar.ReadByte(), 0x99);  // nothing after the string was taken
      return read;
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.Transfer(text); })), Hex(c.rewritten));
  }
}

const std::string kMarker = Bytes({0xFF, 0xFE, 0xFF});

// Reads `bytes` (and a byte 0x99 after them) as one string, checking that every unit was
// consumed, also after a zero unit.
ArchiveString ReadOneString(const std::string& bytes) {
  return LoadBytes(bytes + "\x99", [](CArchive& ar) {
    ArchiveString read = ar.ReadString();
    EXPECT_EQ(ar.ReadByte(), 0x99);
    return read;
  });
}

TEST(ArchiveStringTest, MarkedTextThatShiftJisHoldsExactlyIsWrittenBackAsBytes) {
  struct Case {
    const char* name;
    std::string bytes;  // after the marker
    std::string text;   // Shift_JIS
  };
  const Case cases[] = {
      {"ASCII", Bytes({0x02, 'A', 0x00, 'B', 0x00}), "AB"},
      {"kana and kanji", Bytes({0x03, 0x42, 0x30, 0x22, 0x6F, 0x57, 0x5B}),
       "\x82\xA0\x8A\xBF\x8E\x9A"},  // あ漢字
      {"NEC special and IBM extension", Bytes({0x02, 0x31, 0x32, 0x8A, 0x7E}),
       "\x87\x8A\xFA\x5C"},  // ㈱ and 纊, whose second byte is a backslash
      {"empty", Bytes({0x00}), ""},
      {"WORD length", Bytes({0xFF, 0x02, 0x00, 'O', 0x00, 'K', 0x00}), "OK"},
      {"DWORD length", Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, '!', 0x00}), "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveString text = ReadOneString(kMarker + c.bytes);
    EXPECT_FALSE(text.IsUtf16());
    EXPECT_EQ(Hex(text.Sjis()), Hex(c.text));
    const std::string rewritten = StoreBytes([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(Hex(rewritten), Hex(Bytes({static_cast<unsigned>(c.text.size())}) + c.text));
  }
}

// Text that Shift_JIS would change keeps its 16-bit units and is written back after the
// marker, unit for unit, with the shortest prefix counting units.
TEST(ArchiveStringTest, MarkedTextThatShiftJisCannotHoldKeepsItsUnits) {
  struct Case {
    const char* name;
    std::string bytes;     // after the marker
    std::u16string units;  // as held
  };
  const Case cases[] = {
      {"Hangul", Bytes({0x02, 0x5C, 0xD5, 0x00, 0xAE}), u"\uD55C\uAE00"},  // 한글
      {"emoji, a surrogate pair", Bytes({0x03, 'a', 0x00, 0x3D, 0xD8, 0x00, 0xDE}), u"a\U0001F600"},
      {"euro sign among kanji", Bytes({0x02, 0x87, 0x65, 0xAC, 0x20}), u"\u6587\u20AC"},  // 文€
      {"check mark", Bytes({0x01, 0x13, 0x27}), u"\u2713"},
      {"yen sign, which code page 932 turns into a backslash", Bytes({0x01, 0xA5, 0x00}),
       u"\u00A5"},
      {"wave dash, which code page 932 turns into a fullwidth tilde", Bytes({0x01, 0x1C, 0x30}),
       u"\u301C"},
      {"a zero unit in the middle", Bytes({0x03, 'A', 0x00, 0x00, 0x00, 'B', 0x00}),
       std::u16string(u"A\0B", 3)},
      {"a zero unit at the end", Bytes({0x02, 'A', 0x00, 0x00, 0x00}), std::u16string(u"A\0", 2)},
      {"a lone surrogate", Bytes({0x02, 0x00, 0xD8, 'x', 0x00}), std::u16string{0xD800, u'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveString text = ReadOneString(kMarker + c.bytes);
    ASSERT_TRUE(text.IsUtf16());
    EXPECT_TRUE(text.Utf16() == c.units);
    EXPECT_EQ(text.Length(), c.units.size());
    const std::string rewritten = StoreBytes([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(Hex(rewritten), Hex(kMarker + c.bytes));
  }
}

TEST(ArchiveStringTest, UnitsAreWrittenWithTheShortestPrefixCountingUnits) {
  struct Case {
    size_t units;
    std::string prefix;  // after the marker
  };
  const Case cases[] = {
      {1, Bytes({0x01})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {65533, Bytes({0xFF, 0xFD, 0xFF})},
      {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    const std::string units = Repeat(Bytes({0x5C, 0xD5}), c.units);  // 한 again and again
    const std::string expected = kMarker + c.prefix + units;
    ArchiveString text = ReadOneString(expected);
    ASSERT_TRUE(text.IsUtf16());
    const std::string written = StoreBytes([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(Hex(written, 16), Hex(expected, 16));
    EXPECT_EQ(written, expected);
  }
  // A longer prefix than needed is read as it stands and written back in the shortest form.
  const ArchiveString longPrefix = ReadOneString(kMarker + Bytes({0xFF, 0x01, 0x00, 0x5C, 0xD5}));
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.WriteString(longPrefix); })),
            Hex(kMarker + Bytes({0x01, 0x5C, 0xD5})));
}

TEST(ArchiveStringTest, ASecondMarkerInsteadOfALengthFails) {
  const auto failure = LoadFailure(Bytes({0x41, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'A', 0}),
                                   [](CArchive& ar) {
                                     ar.ReadByte();
                                     ar.ReadString();
                                   });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->m_cause, CArchiveException::genericException);
  EXPECT_EQ(failure->m_strFileName, kDrawingPath);
  EXPECT_EQ(failure->m_offset, 1u);
  EXPECT_STREQ(failure->what(), "16-bit string marker repeated instead of a length at byte 1");
}

TEST(ArchiveStringTest, AStringRunningPastTheEndFailsAsEndOfFileAtItsPrefix) {
  struct Case {
    const char* name;
    std::string bytes;  // after one leading byte
    const char* message;
  };
  const Case cases[] = {
      {"BYTE length", Bytes({0x05}) + "abc",
       "string of 5 bytes runs past the end of the file at byte 1"},
      {"WORD length", Bytes({0xFF, 0x00, 0x01}) + Text(200),
       "string of 256 bytes runs past the end of the file at byte 1"},
      {"DWORD length", Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}) + Text(5000),
       "string of 65536 bytes runs past the end of the file at byte 1"},
      {"marked", Bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0}),
       "string of 3 16-bit units runs past the end of the file at byte 1"},
      {"prefix itself cut short", Bytes({0xFF, 0x05}), "unexpected end of file at byte 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = LoadFailure("\x01" + c.bytes, [](CArchive& ar) {
      ar.ReadByte();
      ar.ReadString();
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_cause, CArchiveException::endOfFile);
    EXPECT_EQ(failure->m_strFileName, "");
    EXPECT_STREQ(failure->what(), c.message);
  }
}

}  // namespace
}  // namespace tav1::test
