// Block insertions, dimensions and block definitions: their record bytes per version, the
// embedded entities of a dimension, nested definitions and the object numbering inside them,
// ownership of a definition's entities, and GetMoji.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "format/class_registry.h"
#include "format/data_block.h"
#include "format/data_list.h"
#include "format/data_sunpou.h"
#include "format/exceptions.h"
#include "format/object_list.h"
#include "tests/format/entity_test_support.h"

namespace jww {
namespace {

using tav1::test::ByteWriter;
using tav1::test::entity::AppendBase;
using tav1::test::entity::ExpectBase;
using tav1::test::entity::LoadAs;
using tav1::test::entity::SetBase;
using tav1::test::entity::StoreObject;
using tav1::test::entity::WithHeader;

// Builds the expected record of each composite with ByteWriter, compares it with what the object
// stores, then loads those bytes back and checks the fields. FillBlock and AppendBlock, like
// FillSunpou and AppendSunpou, state the same values once as fields and once as bytes, so a change
// to one needs the same change in the other. The version set by UseVersion is state shared by
// storing and loading and decides the layout, so it must be set before either. The list tests run
// whole archives to cover object numbering and ownership. This text is what GetMoji must return
// for an insertion and a definition.
constexpr char kFailureText[] = "\x8E\xB8\x94\x73";  // 失敗

class Composites : public WithHeader {};

// The numbers all differ, so two fields swapped in the record cannot go unnoticed, and each is
// exact in binary, which allows comparison with ==.
void FillBlock(CDataBlock& e) {
  SetBase(e, 2, 3);
  e.m_ptBase = {100.5, -200.25};
  e.m_dScaleX = 2.0;
  e.m_dScaleY = 0.5;
  e.m_dAngle = 45.0;
  e.m_dwNumber = 7;
}

void AppendBlock(ByteWriter& b, uint32_t version) {
  AppendBase(b, version, 2, 3);
  b.Double(100.5).Double(-200.25).Double(2.0).Double(0.5).Double(45.0).DWord(7);
}

TEST_F(Composites, BlockInsertionRecord) {
  UseVersion(351);
  CDataBlock insertion;
  FillBlock(insertion);
  ByteWriter expected;
  expected.NewClass("CDataBlock");
  AppendBlock(expected, 351);
  // 16 is the class tag: three WORDs and the ten letters of the name. The base takes 15 bytes at
  // this version, and five doubles and a DWORD make 44. Checking the sum first catches a mistake
  // in the expected bytes before they are held against the class.
  ASSERT_EQ(expected.size(), 16u + 15u + 44u);
  EXPECT_EQ(StoreObject(insertion), expected.str());

  auto loaded = LoadAs<CDataBlock>(expected.str());
  ASSERT_NE(loaded, nullptr);
  ExpectBase(*loaded, 351, 2, 3);
  EXPECT_EQ(loaded->m_ptBase.x, 100.5);
  EXPECT_EQ(loaded->m_ptBase.y, -200.25);
  EXPECT_EQ(loaded->m_dScaleX, 2.0);
  EXPECT_EQ(loaded->m_dScaleY, 0.5);
  EXPECT_EQ(loaded->m_dAngle, 45.0);
  EXPECT_EQ(loaded->m_dwNumber, 7u);
  EXPECT_EQ(loaded->GetMoji(), kFailureText);
}

// A dimension whose embedded entities each carry values of their own.
void FillSunpou(CDataSunpou& d, uint8_t ownPenStyle, const std::array<uint8_t, 4>& pointStyles) {
  // The pen colours run from 1 for the dimension itself to 9 for the last point, so a colour read
  // back tells which embedded entity it came from.
  SetBase(d, ownPenStyle, 1);
  SetBase(d.m_line, 1, 2);
  d.m_line.m_ptStart = {1, 2};
  d.m_line.m_ptEnd = {3, 4};
  SetBase(d.m_text, 1, 3);
  d.m_text.m_strText = "12.5";
  SetBase(d.m_auxLine1, 1, 4);
  d.m_auxLine1.m_ptStart = {5, 6};
  SetBase(d.m_auxLine2, 1, 5);
  d.m_auxLine2.m_ptEnd = {7, 8};
  d.m_wMode = 0xABCD;
  // This is the order of the points in the record, which AppendSunpou follows by index.
  CDataTen* points[] = {&d.m_point1, &d.m_point2, &d.m_auxPoint1, &d.m_auxPoint2};
  for (int i = 0; i < 4; ++i) {
    SetBase(*points[i], pointStyles[i], static_cast<uint16_t>(6 + i));
    points[i]->m_ptPos = {10.0 + i, 20.0 + i};
    // Set for every point, but it reaches the file only where the pen style is 100.
    points[i]->m_dwCode = 30u + i;
  }
}

void AppendSunpou(ByteWriter& b, uint32_t version, uint8_t ownPenStyle,
                  const std::array<uint8_t, 4>& pointStyles) {
  AppendBase(b, version, ownPenStyle, 1);
  AppendBase(b, version, 1, 2);  // dimension line
  b.Double(1).Double(2).Double(3).Double(4);
  AppendBase(b, version, 1, 3);  // dimension text
  // The text has 68 bytes of numbers, eight doubles and a DWORD, then one byte for the empty
  // string and five for "12.5" with its length.
  b.Double(0).Double(0).Double(0).Double(0).DWord(0);
  b.Double(0).Double(0).Double(0).Double(0).Str("").Str("12.5");
  // Below 420 the record ends after the text. The comparison is unsigned, so version 0xFFFFFFFF
  // gets the newest layout.
  if (version < 420) return;
  b.Word(0xABCD);
  AppendBase(b, version, 1, 4);  // auxiliary line 1
  b.Double(5).Double(6).Double(0).Double(0);
  AppendBase(b, version, 1, 5);  // auxiliary line 2
  b.Double(0).Double(0).Double(7).Double(8);
  for (int i = 0; i < 4; ++i) {  // point 1, point 2, auxiliary points 1 and 2
    AppendBase(b, version, pointStyles[i], static_cast<uint16_t>(6 + i));
    b.Double(10.0 + i).Double(20.0 + i).DWord(0);
    // The style of this very point decides on the 20 extra bytes, so points of both sizes can
    // stand in one record and a reader must test each one.
    if (pointStyles[i] == 100) b.DWord(30u + i).Double(0).Double(0);
  }
}

TEST_F(Composites, DimensionRecordPerVersionAndEmbeddedPointStyles) {
  struct Case {
    uint32_t version;
    uint8_t ownPenStyle;
    // From 420 on the 151 bytes grow by 2 for the mode, 94 for two lines and 140 for four points,
    // giving 387. Styles 99 and 101 sit next to the special value and add nothing, so {100, 99,
    // 101, 100} has two long points: 387 + 40 = 427.
    std::array<uint8_t, 4> pointStyles;
    size_t recordBytes;  // after the 17-byte class tag
  };
  // 419: own base 15 + line 47 + text 15 + 68 + 1 + 5. 420 adds the mode, two lines of 47
  // and four points of 35, each 20 more with pen style 100.
  const Case cases[] = {
      {419, 1, {1, 1, 1, 1}, 151},
      {419, 100, {100, 100, 100, 100}, 151},
      {420, 1, {1, 1, 1, 1}, 387},
      {420, 100, {1, 1, 1, 1}, 387},  // the dimension's own pen style adds nothing
      {420, 1, {1, 100, 1, 1}, 407},
      {420, 1, {100, 99, 101, 100}, 427},
      {420, 1, {100, 100, 100, 100}, 467},
      {0xFFFFFFFFu, 1, {1, 1, 1, 1}, 387},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.recordBytes);
    UseVersion(c.version);
    CDataSunpou dimension;
    FillSunpou(dimension, c.ownPenStyle, c.pointStyles);
    ByteWriter expected;
    expected.NewClass("CDataSunpou");
    AppendSunpou(expected, c.version, c.ownPenStyle, c.pointStyles);
    ASSERT_EQ(expected.size(), 17u + c.recordBytes);
    EXPECT_EQ(StoreObject(dimension), expected.str());

    auto loaded = LoadAs<CDataSunpou>(expected.str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_wPenColor, 1u);
    EXPECT_EQ(loaded->m_line.m_wPenColor, 2u);
    EXPECT_EQ(loaded->m_line.m_ptEnd.y, 4.0);
    EXPECT_EQ(loaded->m_text.m_strText, "12.5");
    // Loading sets this field to 1; the comparison that ends the loop requires the record to be
    // stored unchanged even so.
    EXPECT_EQ(loaded->m_text.m_dwTouched, 1u);
    if (c.version >= 420) {
      EXPECT_EQ(loaded->m_wMode, 0xABCD);
      EXPECT_EQ(loaded->m_auxLine1.m_ptStart.x, 5.0);
      EXPECT_EQ(loaded->m_auxLine2.m_ptEnd.y, 8.0);
      EXPECT_EQ(loaded->m_point2.m_ptPos.x, 11.0);
      // With any other style the code 31 was never written, so the loaded point keeps its initial
      // 0.
      EXPECT_EQ(loaded->m_point2.m_dwCode, c.pointStyles[1] == 100 ? 31u : 0u);
      EXPECT_EQ(loaded->m_auxPoint2.m_wPenColor, 9u);
    } else {
      // Fields that the older record lacks must keep their initial values and not take bytes from
      // whatever follows.
      EXPECT_EQ(loaded->m_wMode, 0u);
      EXPECT_EQ(loaded->m_auxPoint2.m_wPenColor, 0u);
    }
    EXPECT_EQ(StoreObject(*loaded), expected.str());
  }
}

TEST_F(Composites, DimensionTextIsItsMoji) {
  CDataSunpou dimension;
  dimension.m_text.m_strText = "1,000";
  EXPECT_EQ(dimension.GetMoji(), "1,000");
  dimension.SetMoji("2,000");
  // SetMoji leaves a dimension's text alone; the text changes only through m_text.
  EXPECT_EQ(dimension.GetMoji(), "1,000");
  EXPECT_EQ(CDataList().GetMoji(), kFailureText);
}

TEST_F(Composites, EmptyBlockDefinition) {
  UseVersion(300);
  CDataList definition;
  SetBase(definition, 1, 1);
  definition.m_dwNumber = 3;
  definition.m_dwReferenced = 1;
  definition.m_time = 1700000000;
  definition.m_strName = "\x83\x75\x83\x8D\x83\x62\x83\x4E";  // ブロック
  ByteWriter expected;
  expected.NewClass("CDataList");
  AppendBase(expected, 300, 1, 1);
  // The closing WORD is the entity count, which is written even when the list is empty.
  expected.DWord(3).DWord(1).DWord(1700000000).Str(definition.m_strName.Sjis()).Word(0);
  // The base takes 13 bytes at version 300, two fewer than at 351. The name's 9 bytes are a length
  // byte and eight bytes of Shift_JIS.
  ASSERT_EQ(expected.size(), 15u + 13u + 12u + 9u + 2u);
  EXPECT_EQ(StoreObject(definition), expected.str());

  auto loaded = LoadAs<CDataList>(expected.str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_dwNumber, 3u);
  EXPECT_EQ(loaded->m_dwReferenced, 1u);
  EXPECT_EQ(loaded->m_time, 1700000000u);
  EXPECT_EQ(loaded->m_strName, definition.m_strName);
  EXPECT_TRUE(loaded->m_listData.IsEmpty());
}

// Two definitions as a block-definition list, the first holding a line, a null element, a
// nested definition (with a line and an insertion) and a dimension; the second a line.
// Numbers: CDataList 1, definition 2, CDataSen 3, line 4, nested definition 5, its line 6,
// CDataBlock 7, insertion 8, CDataSunpou 9, dimension 10, second definition 11, its line 12.
std::string NestedDefinitionsBytes() {
  constexpr uint32_t v = 300;
  ByteWriter b;
  // The list's contents start directly with the count. The list is serialized by a direct call, so
  // it has no class tag and takes no number, which leaves number 1 to CDataList.
  b.Word(2);
  b.NewClass("CDataList");
  AppendBase(b, v, 1, 1);
  // The count of 4 includes the null element.
  b.DWord(7).DWord(1).DWord(1600000000).Str("outer").Word(4);
  b.NewClass("CDataSen");
  AppendBase(b, v, 1, 1);
  b.Double(1).Double(2).Double(3).Double(4);
  b.Word(0x0000);  // null element
  b.Word(0x8001);  // a new CDataList
  AppendBase(b, v, 1, 1);
  b.DWord(8).DWord(0).DWord(1600000001).Str("").Word(2);
  b.Word(0x8003);  // a new CDataSen
  AppendBase(b, v, 1, 1);
  b.Double(5).Double(6).Double(7).Double(8);
  b.NewClass("CDataBlock");
  AppendBlock(b, v);
  b.NewClass("CDataSunpou");
  AppendSunpou(b, v, 1, {1, 1, 1, 1});
  // Numbering runs on through nested lists and out of them again, so the references written here
  // still mean the classes introduced inside the first definition.
  b.Word(0x8001);  // the second definition
  AppendBase(b, v, 1, 1);
  b.DWord(9).DWord(0).DWord(0).Str("second").Word(1);
  b.Word(0x8003);
  AppendBase(b, v, 1, 1);
  b.Double(9).Double(10).Double(11).Double(12);
  return b.str();
}

TEST_F(Composites, NestedDefinitionsLoadWithTheirOwnClassesAndStoreTheSameBytes) {
  UseVersion(300);
  const std::string bytes = NestedDefinitionsBytes();
  MemoryFile file("blocks.jww", bytes);
  CArchive ar(file, CArchive::load);
  CObList blocks;
  blocks.Serialize(ar);
  EXPECT_EQ(ar.GetRemainingBytes(), 0u);

  ASSERT_EQ(blocks.GetCount(), 2u);
  auto* outer = dynamic_cast<CDataList*>(blocks.GetAt(0));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->m_strName, "outer");
  ASSERT_EQ(outer->m_listData.GetCount(), 4u);
  EXPECT_NE(dynamic_cast<CDataSen*>(outer->m_listData.GetAt(0)), nullptr);
  EXPECT_EQ(outer->m_listData.GetAt(1), nullptr);
  auto* nested = dynamic_cast<CDataList*>(outer->m_listData.GetAt(2));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->m_dwNumber, 8u);
  ASSERT_EQ(nested->m_listData.GetCount(), 2u);
  auto* nestedLine = dynamic_cast<CDataSen*>(nested->m_listData.GetAt(0));
  ASSERT_NE(nestedLine, nullptr);
  EXPECT_EQ(nestedLine->m_ptStart.x, 5.0);
  auto* insertion = dynamic_cast<CDataBlock*>(nested->m_listData.GetAt(1));
  ASSERT_NE(insertion, nullptr);
  EXPECT_EQ(insertion->m_dwNumber, 7u);
  auto* dimension = dynamic_cast<CDataSunpou*>(outer->m_listData.GetAt(3));
  ASSERT_NE(dimension, nullptr);
  EXPECT_EQ(dimension->GetMoji(), "12.5");
  auto* second = dynamic_cast<CDataList*>(blocks.GetAt(1));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->m_listData.GetCount(), 1u);
  EXPECT_EQ(dynamic_cast<CDataSen*>(second->m_listData.GetAt(0))->m_ptEnd.y, 12.0);

  // A new archive starts its numbering afresh, so equal bytes show that the class references and
  // the null element come out in the same places.
  MemoryFile out;
  CArchive storing(out, CArchive::store);
  blocks.Serialize(storing);
  storing.Close();
  EXPECT_EQ(out.Bytes(), bytes);
}

TEST_F(Composites, UnregisteredClassInsideADefinitionFailsAndKeepsNoPartialDefinition) {
  UseVersion(300);
  ByteWriter b;
  b.Word(1);
  b.NewClass("CDataList");
  AppendBase(b, 300, 1, 1);
  // The definition's own fields are complete and it promises one entity, so the failure strikes
  // while its list is being read.
  b.DWord(1).DWord(0).DWord(0).Str("bad").Word(1);
  b.NewClass("CDataKasen");
  AppendBase(b, 300, 1, 1);
  MemoryFile file("blocks.jww", b.str());
  CArchive ar(file, CArchive::load);
  CObList blocks;
  try {
    blocks.Serialize(ar);
    FAIL() << "an unregistered class loaded";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badClass);
  }
  // The exception leaves the definition before it was added to the list, so the caller is not left
  // with a half-read element.
  EXPECT_TRUE(blocks.IsEmpty());
}

int g_destroyedLines = 0;
// Has no descriptor of its own, which is enough here because it is only destroyed, never stored.
class CountedLine : public CDataSen {
 public:
  ~CountedLine() override { ++g_destroyedLines; }
};

TEST_F(Composites, DefinitionDestroysTheEntitiesOfItsList) {
  // The counter is global and outlives a test, so it has to start from zero.
  g_destroyedLines = 0;
  {
    auto outer = std::make_unique<CDataList>();
    outer->m_listData.AddTail(std::make_unique<CountedLine>());
    auto nested = std::make_unique<CDataList>();
    nested->m_listData.AddTail(std::make_unique<CountedLine>());
    // Destruction has to pass over a null element as well.
    nested->m_listData.AddTail(nullptr);
    outer->m_listData.AddTail(std::move(nested));
    // Moving the nested definition into the list hands over ownership without destroying any line.
    EXPECT_EQ(g_destroyedLines, 0);
  }
  // One line hung directly in the outer definition and one in the nested one, so 2 means that
  // destruction goes down through both levels, once per line.
  EXPECT_EQ(g_destroyedLines, 2);
}

// Uses no fixture because creating an object by name does not depend on a version.
TEST(CompositeRegistry, EveryCompositeIsCreatedByItsExactName) {
  for (const char* name : {"CDataBlock", "CDataSunpou", "CDataList"}) {
    SCOPED_TRACE(name);
    const CRuntimeClass* cls = ClassRegistry::Jww().Find(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->m_wSchema, 0x80000001u);
    std::unique_ptr<CObject> object = cls->CreateObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), cls);
  }
}

}  // namespace
}  // namespace jww
