// Whole drawings loaded and saved again: every version band with every entity kind, class and
// object numbering across the two lists and past the short tag forms, long lists, and the
// normalizations a save makes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/hand_bytes.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::DrawingRecipe;
using tav1::test::EntitiesForSize;
using tav1::test::GenerateDrawingBytes;
using tav1::test::Header;
using tav1::test::entity::AppendBase;

std::string LoadAndSave(const std::string& bytes, DrawingSlot& slot) {
  MemoryFile in("drawing.jww", bytes);
  const std::optional<DrawingError> loadError = slot.LoadFrom(in);
  EXPECT_EQ(loadError, std::nullopt) << (loadError ? loadError->message : "");
  MemoryFile out;
  const std::optional<DrawingError> saveError = slot.SaveTo(out);
  EXPECT_EQ(saveError, std::nullopt) << (saveError ? saveError->message : "");
  return out.Bytes();
}

// What a loaded drawing holds, counted through nested definitions, to show that a round
// trip covered every kind and every record variant.
struct Census {
  std::map<std::string, int> classes;
  int nulls = 0;
  int nestedDefinitions = 0;
  int markerPoints = 0;
  int ownColorSolids = 0;
  int dimensionMarkerPoints = 0;

  void Count(const CObList& list, bool insideDefinition) {
    for (const auto& element : list) {
      if (!element) {
        ++nulls;
        continue;
      }
      ++classes[std::string(element->GetRuntimeClass()->m_lpszClassName)];
      if (auto* point = dynamic_cast<const CDataTen*>(element.get())) {
        markerPoints += point->m_byPenStyle == 100;
      } else if (auto* solid = dynamic_cast<const CDataSolid*>(element.get())) {
        ownColorSolids += solid->m_wPenColor == 10;
      } else if (auto* dimension = dynamic_cast<const CDataSunpou*>(element.get())) {
        for (const CDataTen* p : {&dimension->m_point1, &dimension->m_point2,
                                  &dimension->m_auxPoint1, &dimension->m_auxPoint2}) {
          dimensionMarkerPoints += p->m_byPenStyle == 100;
        }
      } else if (auto* definition = dynamic_cast<const CDataList*>(element.get())) {
        nestedDefinitions += insideDefinition;
        Count(definition->m_listData, true);
      }
    }
  }
};

class RoundTripPerVersion : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RoundTripPerVersion, GeneratedDrawingComesBackByteForByte) {
  DrawingRecipe recipe;
  recipe.version = GetParam();
  recipe.memo = "\x90\x7D\x96\xCA\x83\x81\x83\x82\r\n2\x8D\x73\x96\xDA";  // 図面メモ / 2行目
  recipe.entities = 400;
  recipe.blocks = 6;
  recipe.seed = GetParam();
  const std::string original = GenerateDrawingBytes(recipe);

  DrawingSlot slot;
  EXPECT_EQ(LoadAndSave(original, slot), original);
  EXPECT_EQ(slot.kiso.m_nVersion, GetParam());
  EXPECT_EQ(slot.kiso.m_strMemo, recipe.memo);
  EXPECT_EQ(slot.entityList.GetCount(), 400u);
  EXPECT_EQ(slot.blockList.GetCount(), 6u);

  Census census;
  census.Count(slot.entityList, false);
  census.Count(slot.blockList, false);
  for (const char* name : {"CData", "CDataSen", "CDataEnko", "CDataTen", "CDataMoji", "CDataSolid",
                           "CDataBlock", "CDataSunpou", "CDataList"}) {
    EXPECT_GT(census.classes[name], 0) << name;
  }
  EXPECT_GT(census.nulls, 0);
  EXPECT_GT(census.nestedDefinitions, 0);
  EXPECT_GT(census.markerPoints, 0);
  EXPECT_GT(census.ownColorSolids, 0);
  // Below 420 a dimension's points are not in its record.
  if (GetParam() >= 420) {
    EXPECT_GT(census.dimensionMarkerPoints, 0);
  }

  // A second round through the same slot changes nothing either.
  EXPECT_EQ(LoadAndSave(original, slot), original);
}

INSTANTIATE_TEST_SUITE_P(VersionBands, RoundTripPerVersion,
                         ::testing::Values(100u, 222u, 223u, 224u, 225u, 229u, 230u, 299u, 300u,
                                           350u, 351u, 419u, 420u, 600u));

TEST(RoundTrip, GeneratorIsDeterministicAndSizable) {
  DrawingRecipe recipe;
  recipe.entities = 100;
  EXPECT_EQ(GenerateDrawingBytes(recipe), GenerateDrawingBytes(recipe));
  DrawingRecipe other = recipe;
  other.seed = 2;
  EXPECT_NE(GenerateDrawingBytes(recipe), GenerateDrawingBytes(other));

  recipe.entities = EntitiesForSize(recipe, 300000);
  const size_t size = GenerateDrawingBytes(recipe).size();
  EXPECT_GT(size, 270000u);
  EXPECT_LT(size, 330000u);
}

// A line in the entity list, then a definition holding a line and a text: the line inside
// the definition is a new object of class number 1 (01 80).
TEST(RoundTrip, ClassNumbersCarryOverIntoTheBlockList) {
  constexpr uint32_t v = 351;
  ByteWriter b;
  b.Raw(BuildHeader(Header(v).WithReserved(0)).bytes);
  b.Word(1).NewClass("CDataSen");  // class 1, line 2
  AppendBase(b, v, 1, 1);
  b.Double(1).Double(2).Double(3).Double(4);
  b.Word(1).NewClass("CDataList");  // class 3, definition 4
  AppendBase(b, v, 1, 1);
  b.DWord(1).DWord(1).DWord(0).Str("b").Word(2);
  b.Word(0x8001);  // line 5
  AppendBase(b, v, 1, 1);
  b.Double(5).Double(6).Double(7).Double(8);
  b.NewClass("CDataMoji");  // class 6, text 7
  AppendBase(b, v, 1, 1);
  b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
  b.Str("").Str("t");

  DrawingSlot slot;
  EXPECT_EQ(LoadAndSave(b.str(), slot), b.str());
  ASSERT_EQ(slot.blockList.GetCount(), 1u);
  const auto* definition = dynamic_cast<const CDataList*>(slot.blockList.GetAt(0));
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->m_listData.GetCount(), 2u);
  EXPECT_EQ(dynamic_cast<const CDataSen*>(definition->m_listData.GetAt(0))->m_ptStart.x, 5.0);
}

// 0x7FFE lines fill the short numbers (class 1, lines 2 to 0x7FFF); the arc class then gets
// 0x8000, so the second arc and the arc inside the definition need the long class tag.
TEST(RoundTrip, NumbersPastTheShortTagForm) {
  constexpr uint32_t v = 300;
  constexpr uint32_t lines = 0x7FFE;
  ByteWriter b;
  b.Raw(BuildHeader(Header(v).WithReserved(0)).bytes);
  b.Word(static_cast<uint16_t>(lines + 2));
  for (uint32_t i = 0; i < lines; ++i) {
    if (i == 0) {
      b.NewClass("CDataSen");
    } else {
      b.Word(0x8001);
    }
    AppendBase(b, v, 1, 1);
    b.Double(i).Double(0).Double(0).Double(0);
  }
  auto arcRecord = [&](double radius) {
    AppendBase(b, v, 1, 1);
    b.Double(0).Double(0).Double(radius).Double(0).Double(0).Double(0).Double(0).DWord(0);
  };
  b.NewClass("CDataEnko");  // class 0x8000, arc 0x8001
  arcRecord(1);
  b.Word(0x7FFF).DWord(0x80008000);  // arc 0x8002
  arcRecord(2);
  b.Word(1).NewClass("CDataList");  // class 0x8003, definition 0x8004
  AppendBase(b, v, 1, 1);
  b.DWord(1).DWord(0).DWord(0).Str("").Word(2);
  b.Word(0x7FFF).DWord(0x80008000);
  arcRecord(3);
  b.Word(0x8001);
  AppendBase(b, v, 1, 1);
  b.Double(-1).Double(0).Double(0).Double(0);

  DrawingSlot slot;
  EXPECT_EQ(LoadAndSave(b.str(), slot), b.str());
  ASSERT_EQ(slot.entityList.GetCount(), lines + 2);
  EXPECT_EQ(dynamic_cast<const CDataEnko*>(slot.entityList.GetAt(lines + 1))->m_dRadius, 2.0);
  const auto* definition = dynamic_cast<const CDataList*>(slot.blockList.GetAt(0));
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(dynamic_cast<const CDataEnko*>(definition->m_listData.GetAt(0))->m_dRadius, 3.0);
}

// 70000 elements need the long count form FF FF and a DWORD.
TEST(RoundTrip, ListLongerThan65535Elements) {
  constexpr uint32_t v = 420;
  constexpr uint32_t elements = 70000;
  ByteWriter b;
  b.Raw(BuildHeader(Header(v).WithReserved(0)).bytes);
  b.Word(0xFFFF).DWord(elements);
  for (uint32_t i = 0; i < elements; ++i) {
    if (i % 2 == 0) {
      b.Word(0);
      continue;
    }
    if (i == 1) {
      b.NewClass("CDataTen");
    } else {
      b.Word(0x8001);
    }
    AppendBase(b, v, 0, 0);
    b.Double(i).Double(0).DWord(0);
  }
  b.Word(0);

  DrawingSlot slot;
  EXPECT_EQ(LoadAndSave(b.str(), slot), b.str());
  ASSERT_EQ(slot.entityList.GetCount(), elements);
  EXPECT_EQ(slot.entityList.GetAt(elements - 2), nullptr);
  EXPECT_EQ(dynamic_cast<const CDataTen*>(slot.entityList.GetAt(elements - 1))->m_ptPos.x,
            elements - 1.0);
}

// Strings stored as 16-bit units that Shift_JIS cannot hold exactly, in every kind of place a
// drawing has strings (the memo, a layer name, a group name, a text's font and text, a block
// definition's name), come back unit for unit; the one that Shift_JIS holds exactly becomes a
// byte string.
TEST(RoundTrip, SixteenBitTextThatShiftJisCannotHoldComesBackUnitForUnit) {
  constexpr uint32_t v = 420;
  const std::string marker("\xFF\xFE\xFF", 3);
  const std::string hangulMemo = marker + std::string("\x04\x5C\xD5\x00\xAE\x0D\x00\x0A\x00", 9);
  const std::string emojiLayer = marker + std::string("\x02\x3D\xD8\x00\xDE", 5);  // 😀
  const std::string yenGroup = marker + std::string("\x01\xA5\x00", 3);            // ¥
  const std::string checkFont = marker + std::string("\x01\x13\x27", 3);           // ✓
  const std::string zeroInText = marker + std::string("\x03\x87\x65\x00\x00\x57\x5B", 7);
  const std::string euroName = marker + std::string("\x01\xAC\x20", 3);  // €

  // The header with empty names; the marked strings replace the memo, the first layer name
  // and the first group name (later places first, so that earlier offsets stay valid).
  const auto header = BuildHeader(Header(v).WithReserved(0));
  std::string h = header.bytes;
  const size_t groupNames = header.offset[15];
  h.replace(groupNames, 1, yenGroup);
  h.replace(header.offset[14], 1, emojiLayer);
  h.replace(header.offset[3], 1, hangulMemo);

  ByteWriter b;
  b.Raw(h).Word(1).NewClass("CDataMoji");
  AppendBase(b, v, 1, 1);
  b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
  b.Raw(checkFont).Raw(zeroInText);
  b.Word(1).NewClass("CDataList");
  AppendBase(b, v, 1, 1);
  b.DWord(1).DWord(0).DWord(0).Raw(euroName).Word(0);

  DrawingSlot slot;
  EXPECT_EQ(tav1::test::Hex(LoadAndSave(b.str(), slot), 4096), tav1::test::Hex(b.str(), 4096));
  EXPECT_TRUE(slot.kiso.m_strMemo == ArchiveString::FromUtf16(u"\uD55C\uAE00\r\n"));
  EXPECT_TRUE(slot.kiso.m_astrLayerName[0].IsUtf16());
  EXPECT_TRUE(slot.kiso.m_astrGroupName[0].IsUtf16());
  const auto* text = dynamic_cast<const CDataMoji*>(slot.entityList.GetAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->m_strFont == ArchiveString::FromUtf16(u"\u2713"));
  EXPECT_TRUE(text->m_strText == ArchiveString::FromUtf16(std::u16string(u"\u6587\0\u5B57", 3)));
  const auto* definition = dynamic_cast<const CDataList*>(slot.blockList.GetAt(0));
  ASSERT_NE(definition, nullptr);
  EXPECT_TRUE(definition->m_strName.IsUtf16());

  // The same drawing with a text that Shift_JIS holds exactly (文字) in place of the one with
  // the zero unit: that text alone changes, to the byte string 04 95 B6 8E 9A.
  std::string convertible = b.str();
  const std::string exactText = marker + std::string("\x02\x87\x65\x57\x5B", 5);
  convertible.replace(convertible.find(zeroInText), zeroInText.size(), exactText);
  std::string expected = b.str();
  expected.replace(expected.find(zeroInText), zeroInText.size(),
                   std::string("\x04\x95\xB6\x8E\x9A", 5));
  DrawingSlot again;
  EXPECT_EQ(tav1::test::Hex(LoadAndSave(convertible, again), 4096),
            tav1::test::Hex(expected, 4096));
}

// What a save changes against the file it loaded: the magic, the reserved DWORDs, and the
// form of string prefixes; nothing else.
TEST(RoundTrip, SaveNormalizations) {
  constexpr uint32_t v = 351;
  const auto header = BuildHeader(Header(v).WithReserved(6));
  auto drawing = [&](const std::string& magic, uint32_t firstReserved, const std::string& fontField,
                     const std::string& textField) {
    std::string h = header.bytes;
    h.replace(0, 8, magic);
    h.replace(header.offset[7], 4, ByteWriter().DWord(firstReserved).str());
    ByteWriter b;
    b.Raw(h).Word(1).NewClass("CDataMoji");
    AppendBase(b, v, 1, 1);
    b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
    b.Raw(fontField).Raw(textField).Word(0);
    return b.str();
  };
  const std::string normal = drawing("JwwData.", 6, ByteWriter().Str("font").str(),
                                     ByteWriter().Str("\x95\xB6").str());  // 文
  struct Case {
    const char* label;
    std::string input;
  };
  const Case cases[] = {
      {"already normal", normal},
      {"lower-case magic",
       drawing("jwwdata.", 6, ByteWriter().Str("font").str(), ByteWriter().Str("\x95\xB6").str())},
      {"differing reserved DWORD", drawing("JwwData.", 12345, ByteWriter().Str("font").str(),
                                           ByteWriter().Str("\x95\xB6").str())},
      {"WORD-length prefix", drawing("JwwData.", 6,
                                     std::string("\xFF\x04\x00"
                                                 "font",
                                                 7),
                                     ByteWriter().Str("\x95\xB6").str())},
      {"DWORD-length prefix", drawing("JwwData.", 6,
                                      std::string("\xFF\xFF\xFF\x04\x00\x00\x00"
                                                  "font",
                                                  11),
                                      ByteWriter().Str("\x95\xB6").str())},
      {"UTF-16 text", drawing("JwwData.", 6, ByteWriter().Str("font").str(),
                              std::string("\xFF\xFE\xFF\x01\x87\x65", 6))},  // U+6587 文
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DrawingSlot slot;
    EXPECT_EQ(LoadAndSave(c.input, slot), normal);
  }
}

}  // namespace
}  // namespace jww
