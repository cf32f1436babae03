// The base record and the primitive entities: record bytes per version and per condition
// (pen width, marker points, own-colour solids), field placement on load, the touched words
// of texts, bit-exact doubles, GetMoji/SetMoji and the class registry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "format/class_registry.h"
#include "format/data.h"
#include "format/data_enko.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_ten.h"
#include "format/exceptions.h"
#include "tests/format/entity_test_support.h"

namespace jww {
namespace {

using tav1::test::ByteWriter;
using tav1::test::entity::AppendBase;
using tav1::test::entity::ExpectBase;
using tav1::test::entity::LoadAs;
using tav1::test::entity::LoadObject;
using tav1::test::entity::SetBase;
using tav1::test::entity::StoreObject;
using tav1::test::entity::WithHeader;

// Builds primitive entities, writes them through an archive and compares the bytes with records
// composed by hand, then loads those bytes and checks the fields. A table of PrimitiveCase entries
// drives the main test, supplying the object, the expected bytes and the field checks for one
// combination of class, pen style and pen colour. The layout depends on the version in the header
// that g_pKiso points at, so tests set it with UseVersion, and those that clear the pointer put it
// back. Further tests cover touched words, cut records, text access and lookup by class name.
constexpr char kFailureText[] = "\x8E\xB8\x94\x73";  // 失敗
constexpr char kFont[] = "\x82\x6C\x82\x72";         // ＭＳ

// One row of the record table. The expected size is stated separately from appendFields, so a
// mistake in the hand-written bytes is caught before they are compared with the entity's output.
struct PrimitiveCase {
  const char* label;
  const char* className;
  uint8_t penStyle;
  uint16_t penColor;
  size_t recordBytesAt350;  // after the class tag; one WORD more from version 351
  // Sets the entity's own fields and leaves pen style and colour to SetBase, which lets several
  // rows share one maker.
  std::function<std::unique_ptr<CData>()> make;
  std::function<void(ByteWriter&)> appendFields;  // the record after the base, by hand
  std::function<void(const CData&)> check;   // the fields after a load
};

// The coordinates are all different, so swapped fields would be noticed, and each is exactly
// representable in binary, so the checks can use plain equality.
std::unique_ptr<CData> MakeSen() {
  auto e = std::make_unique<CDataSen>();
  e->m_ptStart = {1.5, -2.25};
  e->m_ptEnd = {3.0, 4.125};
  return e;
}
void SenFields(ByteWriter& b) { b.Double(1.5).Double(-2.25).Double(3.0).Double(4.125); }
void CheckSen(const CData& d) {
  const auto& e = dynamic_cast<const CDataSen&>(d);
  EXPECT_EQ(e.m_ptStart.x, 1.5);
  EXPECT_EQ(e.m_ptStart.y, -2.25);
  EXPECT_EQ(e.m_ptEnd.x, 3.0);
  EXPECT_EQ(e.m_ptEnd.y, 4.125);
}

std::unique_ptr<CData> MakeEnko() {
  auto e = std::make_unique<CDataEnko>();
  e->m_dRadius = 5.0;
  e->m_dStartAngle = 0.25;
  e->m_dArcAngle = 1.75;
  e->m_dTiltAngle = 0.5;
  e->m_dFlatness = 1.125;
  e->m_dwFullCircle = 1;
  e->m_ptCenter = {10.5, 20.5};
  e->m_ptSpare = {99.0, 99.0};  // not part of the record
  return e;
}
void EnkoFields(ByteWriter& b) {
  b.Double(10.5).Double(20.5);  // the centre comes first
  b.Double(5.0).Double(0.25).Double(1.75).Double(0.5).Double(1.125).DWord(1);
}
void CheckEnko(const CData& d) {
  const auto& e = dynamic_cast<const CDataEnko&>(d);
  EXPECT_EQ(e.m_ptCenter.x, 10.5);
  EXPECT_EQ(e.m_ptCenter.y, 20.5);
  EXPECT_EQ(e.m_dRadius, 5.0);
  EXPECT_EQ(e.m_dStartAngle, 0.25);
  EXPECT_EQ(e.m_dArcAngle, 1.75);
  EXPECT_EQ(e.m_dTiltAngle, 0.5);
  EXPECT_EQ(e.m_dFlatness, 1.125);
  EXPECT_EQ(e.m_dwFullCircle, 1u);
  // The maker sets the spare point to 99, but the record does not carry it. A loaded arc therefore
  // has the 0 it was constructed with.
  EXPECT_EQ(e.m_ptSpare.x, 0.0);
}

// Fills in the marker fields for every point, whatever its pen style. Whether they reach the
// record is decided by the store, which is what the rows with styles 99, 100 and 101 tell apart.
std::unique_ptr<CData> MakeTen() {
  auto e = std::make_unique<CDataTen>();
  e->m_ptPos = {7.5, 8.5};
  e->m_dwTemporary = 1;
  e->m_dwCode = 12;
  e->m_dAngle = 0.75;
  e->m_dScale = 2.5;
  return e;
}
void TenFields(ByteWriter& b) { b.Double(7.5).Double(8.5).DWord(1); }
// The marker form is the plain point with 20 more bytes: a DWord and two doubles. This takes the
// record at version 350 from 33 to 53 bytes.
void MarkerFields(ByteWriter& b) { TenFields(b), b.DWord(12).Double(0.75).Double(2.5); }
// Without the marker form the code, angle and scale must come back as zero although the stored
// point had them set, because nothing in the record supplies them.
void CheckTen(const CData& d, bool marker) {
  const auto& e = dynamic_cast<const CDataTen&>(d);
  EXPECT_EQ(e.m_ptPos.x, 7.5);
  EXPECT_EQ(e.m_ptPos.y, 8.5);
  EXPECT_EQ(e.m_dwTemporary, 1u);
  EXPECT_EQ(e.m_dwCode, marker ? 12u : 0u);
  EXPECT_EQ(e.m_dAngle, marker ? 0.75 : 0.0);
  EXPECT_EQ(e.m_dScale, marker ? 2.5 : 0.0);
}

std::unique_ptr<CData> MakeMoji(std::string font, std::string text) {
  auto e = std::make_unique<CDataMoji>();
  e->m_ptStart = {1.5, 2.5};
  e->m_ptEnd = {3.5, 4.5};
  // The two touched words are absent from MojiFields, so storing nonzero values here also proves
  // that they do not leak into the record.
  e->m_dwTouched = 0x77;
  e->m_dwTouchedPrev = 0x66;
  e->m_dwTextKind = 3;
  e->m_dCharWidth = 2.5;
  e->m_dCharHeight = 3.5;
  e->m_dSpacing = 0.125;
  e->m_dAngle = 90.0;
  e->m_strFont = std::move(font);
  e->m_strText = std::move(text);
  return e;
}
// Start and end points, kind, width, height, spacing and angle make 68 bytes, followed by the two
// strings. With the 13-byte base and two empty strings of 1 byte each, that is the 83 of the
// table.
void MojiFields(ByteWriter& b, const std::string& font, const std::string& text) {
  b.Double(1.5).Double(2.5).Double(3.5).Double(4.5).DWord(3);
  b.Double(2.5).Double(3.5).Double(0.125).Double(90.0).Str(font).Str(text);
}
void CheckMoji(const CData& d, const std::string& font, const std::string& text) {
  const auto& e = dynamic_cast<const CDataMoji&>(d);
  EXPECT_EQ(e.m_ptStart.x, 1.5);
  EXPECT_EQ(e.m_ptEnd.y, 4.5);
  EXPECT_EQ(e.m_dwTextKind, 3u);
  EXPECT_EQ(e.m_dCharWidth, 2.5);
  EXPECT_EQ(e.m_dCharHeight, 3.5);
  EXPECT_EQ(e.m_dSpacing, 0.125);
  EXPECT_EQ(e.m_dAngle, 90.0);
  EXPECT_EQ(e.m_strFont, font);
  EXPECT_EQ(e.m_strText, text);
}

std::unique_ptr<CData> MakeSolid() {
  auto e = std::make_unique<CDataSolid>();
  e->m_pt1 = {1, 2};
  e->m_pt2 = {3, 4};
  e->m_pt3 = {5, 6};
  e->m_pt4 = {7, 8};
  // Set on every solid, but part of the record only with pen colour 10. With any other colour in
  // the table, CheckSolid expects 0 after the load.
  e->m_dwColor = 0x00FF8040;
  return e;
}
void SolidFields(ByteWriter& b) {
  for (int i = 1; i <= 8; ++i) b.Double(i);
}
void CheckSolid(const CData& d, bool ownColor) {
  const auto& e = dynamic_cast<const CDataSolid&>(d);
  EXPECT_EQ(e.m_pt1.x, 1.0);
  EXPECT_EQ(e.m_pt2.y, 4.0);
  EXPECT_EQ(e.m_pt3.x, 5.0);
  EXPECT_EQ(e.m_pt4.y, 8.0);
  EXPECT_EQ(e.m_dwColor, ownColor ? 0x00FF8040u : 0u);
}

std::vector<PrimitiveCase> PrimitiveCases() {
  // Longer than a one-byte length can express, so its prefix takes 3 bytes instead of 1. That is
  // the extra 2 in the size 83 + 4 + 300 + 2. The lambdas capture the string by value because they
  // outlive this function.
  const std::string longText(300, 't');
  auto nothing = [](ByteWriter&) {};
  auto noCheck = [](const CData&) {};
  return {
      {"bare base record", "CData", 3, 4, 13, [] { return std::make_unique<CData>(); }, nothing,
       noCheck},
      {"line", "CDataSen", 3, 4, 45, MakeSen, SenFields, CheckSen},
      {"line with pen style 100", "CDataSen", 100, 10, 45, MakeSen, SenFields, CheckSen},
      {"arc", "CDataEnko", 3, 4, 73, MakeEnko, EnkoFields, CheckEnko},
      {"point, pen style 99", "CDataTen", 99, 4, 33, MakeTen, TenFields,
       [](const CData& d) { CheckTen(d, false); }},
      {"point, pen style 100", "CDataTen", 100, 4, 53, MakeTen, MarkerFields,
       [](const CData& d) { CheckTen(d, true); }},
      {"point, pen style 101", "CDataTen", 101, 4, 33, MakeTen, TenFields,
       [](const CData& d) { CheckTen(d, false); }},
      {"point with pen colour 10", "CDataTen", 0, 10, 33, MakeTen, TenFields,
       [](const CData& d) { CheckTen(d, false); }},
      {"text, empty strings", "CDataMoji", 3, 4, 83, [] { return MakeMoji("", ""); },
       [](ByteWriter& b) { MojiFields(b, "", ""); }, [](const CData& d) { CheckMoji(d, "", ""); }},
      {"text, font and 300-byte text", "CDataMoji", 3, 4, 83 + 4 + 300 + 2,
       [=] { return MakeMoji(kFont, longText); },
       [=](ByteWriter& b) { MojiFields(b, kFont, longText); },
       [=](const CData& d) { CheckMoji(d, kFont, longText); }},
      {"solid, pen colour 9", "CDataSolid", 3, 9, 77, MakeSolid, SolidFields,
       [](const CData& d) { CheckSolid(d, false); }},
      {"solid, pen colour 10", "CDataSolid", 3, 10, 81, MakeSolid,
       [](ByteWriter& b) { SolidFields(b), b.DWord(0x00FF8040); },
       [](const CData& d) { CheckSolid(d, true); }},
      {"solid, pen colour 11", "CDataSolid", 3, 11, 77, MakeSolid, SolidFields,
       [](const CData& d) { CheckSolid(d, false); }},
      {"solid with pen style 100", "CDataSolid", 100, 0, 77, MakeSolid, SolidFields,
       [](const CData& d) { CheckSolid(d, false); }},
  };
}

// Gives the tests a header for g_pKiso to point at; without one, the base record refuses to
// serialize.
class PrimitiveRecords : public WithHeader {};

TEST_F(PrimitiveRecords, StoreWritesTheRecordAndLoadReadsEveryFieldBack) {
  // The two versions on either side of the layout change: the base record has 13 bytes at 350 and
  // 15 at 351, where the pen width is added.
  for (const uint32_t version : {350u, 351u}) {
    UseVersion(version);
    for (const PrimitiveCase& c : PrimitiveCases()) {
      SCOPED_TRACE(std::string(c.label) + " at version " + std::to_string(version));
      ByteWriter expected;
      expected.NewClass(c.className);
      const size_t tagBytes = expected.size();
      AppendBase(expected, version, c.penStyle, c.penColor);
      c.appendFields(expected);
      // Checks the hand-made record itself first. A line, for example, must have 13 + 32 = 45
      // bytes at version 350 and 47 at 351, not counting the class tag.
      ASSERT_EQ(expected.size() - tagBytes, c.recordBytesAt350 + (version >= 351 ? 2 : 0));

      std::unique_ptr<CData> entity = c.make();
      SetBase(*entity, c.penStyle, c.penColor);
      EXPECT_EQ(StoreObject(*entity), expected.str());

      std::unique_ptr<CData> loaded = LoadAs<CData>(expected.str());
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(std::string(loaded->GetRuntimeClass()->m_lpszClassName), c.className);
      ExpectBase(*loaded, version, c.penStyle, c.penColor);
      c.check(*loaded);
      // Storing the loaded object again closes the circle: a field that was read into the wrong
      // place, or a condition that differs between load and store, would change the bytes.
      EXPECT_EQ(StoreObject(*loaded), expected.str());
    }
  }
}

TEST_F(PrimitiveRecords, PenWidthFollowsTheVersionAsUnsigned) {
  struct Case {
    uint32_t version;
    size_t lineRecordBytes;
  };
  // The last version has its top bit set. Compared as a signed number it would be negative, fall
  // below 351 and lose the pen width, giving 45 instead of 47.
  const Case cases[] = {{0, 45}, {350, 45}, {351, 47}, {600, 47}, {0x80000000u, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    UseVersion(c.version);
    std::unique_ptr<CData> line = MakeSen();
    SetBase(*line, 1, 1);
    EXPECT_EQ(StoreObject(*line).size(), 14 + c.lineRecordBytes);  // 14: tag with "CDataSen"
  }
}

TEST_F(PrimitiveRecords, DoublesKeepEveryBitPattern) {
  UseVersion(420);
  const uint64_t patterns[] = {
      0x8000000000000000ull,  // -0.0
      0x7FF800000000BEEFull,  // quiet NaN with a payload
      0xFFF0000000000001ull,  // negative signalling NaN
      0x0000000000000001ull,  // smallest denormal
  };
  ByteWriter expected;
  expected.NewClass("CDataSen");
  AppendBase(expected, 420, 1, 1);
  // The four patterns fill start x, start y, end x and end y in that order.
  for (const uint64_t bits : patterns) expected.DoubleBits(bits);

  std::unique_ptr<CDataSen> line = LoadAs<CDataSen>(expected.str());
  ASSERT_NE(line, nullptr);
  uint64_t startX;
  // Copies the raw bits, because comparing values would not do: -0.0 equals 0.0, and a NaN does
  // not even equal itself. The other three patterns are checked by the byte comparison of the
  // stored record.
  std::memcpy(&startX, &line->m_ptStart.x, sizeof startX);
  EXPECT_EQ(startX, patterns[0]);
  EXPECT_EQ(StoreObject(*line), expected.str());
}

TEST_F(PrimitiveRecords, TextLoadSetsTouchedWords) {
  UseVersion(420);
  ByteWriter record;
  record.NewClass("CDataMoji");
  AppendBase(record, 420, 1, 1);
  MojiFields(record, "", "abc");

  CDataMoji text;
  text.m_dwTouched = 7;
  text.m_dwTouchedPrev = 3;
  // Serialize is called directly on an existing object, since ReadObject would create a new one
  // and the earlier touched values could not be prepared. The 15 bytes skipped are the tag: 6 plus
  // the 9 characters of CDataMoji.
  MemoryFile file("text.jww", record.str().substr(15));  // the record after its tag
  CArchive ar(file, CArchive::load);
  text.Serialize(ar);
  EXPECT_EQ(text.m_dwTouched, 1u);
  // The old touched value 7 has moved here and replaced the 3, while touched itself became 1.
  EXPECT_EQ(text.m_dwTouchedPrev, 7u);
  EXPECT_EQ(text.m_strText, "abc");

  // A second load moves the 1 left by the first.
  MemoryFile again("text.jww", record.str().substr(15));
  CArchive ar2(again, CArchive::load);
  text.Serialize(ar2);
  EXPECT_EQ(text.m_dwTouched, 1u);
  EXPECT_EQ(text.m_dwTouchedPrev, 1u);
}

TEST_F(PrimitiveRecords, TextStoreRestoresTouchedThenSetsIt) {
  UseVersion(420);
  CDataMoji text;
  text.m_dwTouched = 9;
  text.m_dwTouchedPrev = 5;
  StoreObject(text);
  EXPECT_EQ(text.m_dwTouched, 1u);
  // A store leaves the previous value alone, unlike a load. The step that first copies 5 into
  // touched is hidden here by the final 1; it becomes visible when the base record fails.
  EXPECT_EQ(text.m_dwTouchedPrev, 5u);
}

TEST_F(PrimitiveRecords, TextTouchedWordsWhenTheBaseRecordFails) {
  {
    SCOPED_TRACE("store without a header: fails inside the base record");
    CDataMoji text;
    text.m_dwTouched = 9;
    text.m_dwTouchedPrev = 5;
    g_pKiso = nullptr;
    MemoryFile file;
    CArchive ar(file, CArchive::store);
    EXPECT_THROW(text.Serialize(ar), CNotSupportedException);
    // Touched has already been put back from 9 to 5, but not yet set to 1. The restore thus comes
    // before the base record and the final assignment after it.
    EXPECT_EQ(text.m_dwTouched, 5u);
    EXPECT_EQ(text.m_dwTouchedPrev, 5u);
    // The header has to be back in place before the next block, which loads at version 420 and
    // must fail because of the cut, not because of a missing header.
    g_pKiso = &header;
  }
  {
    SCOPED_TRACE("load cut inside the base record");
    UseVersion(420);
    CDataMoji text;
    text.m_dwTouched = 9;
    text.m_dwTouchedPrev = 5;
    // Five bytes of a 15-byte base record. On a load the touched words change only after the base
    // has been read, so both keep their old values 9 and 5.
    MemoryFile file("text.jww", ByteWriter().DWord(1).Byte(2).str());
    CArchive ar(file, CArchive::load);
    EXPECT_THROW(text.Serialize(ar), CArchiveException);
    EXPECT_EQ(text.m_dwTouched, 9u);
    EXPECT_EQ(text.m_dwTouchedPrev, 5u);
  }
}

TEST_F(PrimitiveRecords, RecordCutShortFailsWithEndOfFile) {
  UseVersion(420);
  ByteWriter record;
  record.NewClass("CDataEnko");
  AppendBase(record, 420, 1, 1);
  EnkoFields(record);
  // The full circle flag is the last DWord of the record; cutting 3 bytes leaves one of its four.
  const std::string cut = record.str().substr(0, record.size() - 3);  // inside the flag
  MemoryFile file("arc.jww", cut);
  CArchive ar(file, CArchive::load);
  // Caught by hand because the cause has to be checked as well as the type. An exception of
  // another type would escape and fail the test.
  try {
    ar.ReadObject();
    FAIL() << "a cut record loaded";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
}

TEST_F(PrimitiveRecords, EntityWithoutHeaderIsRefused) {
  g_pKiso = nullptr;
  CDataSen line;
  MemoryFile file;
  CArchive ar(file, CArchive::store);
  EXPECT_THROW(line.Serialize(ar), CNotSupportedException);
  g_pKiso = &header;
}

TEST(EntityText, GetMojiAndSetMoji) {
  const std::string failure = kFailureText;
  EXPECT_EQ(failure, std::string("\x8E\xB8\x94\x73"));
  CData bare;
  CDataSen line;
  CDataEnko arc;
  CDataTen point;
  CDataSolid solid;
  // Entities without text answer GetMoji with the fixed failure string and ignore SetMoji, so the
  // answer is the same before and after the call.
  for (CData* e : std::initializer_list<CData*>{&bare, &line, &arc, &point, &solid}) {
    SCOPED_TRACE(e->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(e->GetMoji(), failure);
    e->SetMoji("new");
    EXPECT_EQ(e->GetMoji(), failure);
  }
  line.m_ptStart = {1, 2};
  line.SetMoji("x");
  EXPECT_EQ(line.m_ptStart.x, 1.0);

  CDataMoji text;
  text.m_strText = "\x95\xB6\x8E\x9A";  // 文字
  EXPECT_EQ(text.GetMoji(), "\x95\xB6\x8E\x9A");
  // Goes through a reference to the base class, which works only if GetMoji and SetMoji are
  // dispatched to the text's own versions.
  CData& asBase = text;
  asBase.SetMoji("replaced");
  EXPECT_EQ(text.m_strText, "replaced");
  EXPECT_EQ(asBase.GetMoji(), "replaced");
}

TEST(EntityRegistry, EveryPrimitiveIsCreatedByItsExactName) {
  const char* names[] = {"CData", "CDataSen", "CDataEnko", "CDataTen", "CDataMoji", "CDataSolid"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const CRuntimeClass* cls = ClassRegistry::Jww().Find(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->m_wSchema, 0x80000001u);
    std::unique_ptr<CObject> object = cls->CreateObject();
    ASSERT_NE(object, nullptr);
    // Compares addresses: the created object must report the very descriptor that the registry
    // returned, not an equal copy or that of a base class.
    EXPECT_EQ(object->GetRuntimeClass(), cls);
    EXPECT_NE(dynamic_cast<CData*>(object.get()), nullptr);
  }
  // Lookup is case-sensitive, so a name differing only in case finds nothing.
  EXPECT_EQ(ClassRegistry::Jww().Find("cdatasen"), nullptr);
}

}  // namespace
}  // namespace jww
