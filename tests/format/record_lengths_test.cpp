// The record length each entity class states beside its Serialize, which the walk over a
// drawing's lists steps by: held against the bytes Serialize really writes and against the
// length worked out by hand from the record's fields, in each version where it differs
// (the pen width from 351, the dimension's auxiliaries from 420).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "format/archive.h"
#include "format/data.h"
#include "format/data_block.h"
#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_solid.h"
#include "format/data_sen.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/kiso.h"
#include "format/memory_file.h"

namespace jww {
namespace {

constexpr uint32_t kVersions[] = {300, 350, 351, 419, 420, 600};

// By hand: group 4, pen style 1, pen colour 2, pen width 2 (from 351), layer 2, layer group
// 2, flags 2.
size_t HandBase(uint32_t v) { return v >= 351 ? 15 : 13; }
constexpr size_t kPoint = 16;  // x and y, two doubles

// Bytes of the record a text writes with font "ab" and text "xyz": its fields, then each
// string with a one-byte length.
constexpr size_t kTextStrings = (1 + 2) + (1 + 3);

struct LengthCase {
  const char* label;
  std::function<std::unique_ptr<CData>()> make;
  std::function<size_t(uint32_t)> byHand;    // the record after the class tag
  std::function<size_t(uint32_t)> declared;  // from the class's own constants
};

template <typename T>
std::function<std::unique_ptr<CData>()> Make(uint8_t penStyle = 1, uint16_t penColor = 1) {
  return [=] {
    auto e = std::make_unique<T>();
    e->m_byPenStyle = penStyle;
    e->m_wPenColor = penColor;
    return std::unique_ptr<CData>(std::move(e));
  };
}

std::unique_ptr<CData> MakeText() {
  auto e = std::make_unique<CDataMoji>();
  e->m_strFont = ArchiveString("ab");
  e->m_strText = ArchiveString("xyz");
  return e;
}

std::unique_ptr<CData> MakeDefinition() {
  auto e = std::make_unique<CDataList>();
  e->m_strName = ArchiveString("B");
  return e;
}

std::unique_ptr<CData> MakeDimension() {
  auto e = std::make_unique<CDataSunpou>();
  e->m_text.m_strFont = ArchiveString("ab");
  e->m_text.m_strText = ArchiveString("xyz");
  e->m_point1.m_byPenStyle = CDataTen::kMarkerPenStyle;  // one marker among the four points
  return e;
}

const LengthCase kCases[] = {
    {"base entity", Make<CData>(), [](uint32_t v) { return HandBase(v); },
     [](uint32_t v) { return CData::RecordBytes(v); }},
    {"line", Make<CDataSen>(), [](uint32_t v) { return HandBase(v) + 2 * kPoint; },
     [](uint32_t v) { return CDataSen::RecordBytes(v); }},
    // Centre, radius, start angle, arc angle, tilt, flatness (doubles), full-circle DWORD.
    {"arc", Make<CDataEnko>(), [](uint32_t v) { return HandBase(v) + kPoint + 5 * 8 + 4; },
     [](uint32_t v) { return CDataEnko::RecordBytes(v); }},
    // Position, temporary DWORD.
    {"point", Make<CDataTen>(), [](uint32_t v) { return HandBase(v) + kPoint + 4; },
     [](uint32_t v) { return CDataTen::RecordBytes(v); }},
    // Then code DWORD, angle and scale doubles.
    {"marker point", Make<CDataTen>(CDataTen::kMarkerPenStyle),
     [](uint32_t v) { return HandBase(v) + kPoint + 4 + 4 + 8 + 8; },
     [](uint32_t v) { return CDataTen::RecordBytes(v) + CDataTen::MarkerBytes(); }},
    {"solid", Make<CDataSolid>(), [](uint32_t v) { return HandBase(v) + 4 * kPoint; },
     [](uint32_t v) { return CDataSolid::RecordBytes(v); }},
    // Then the colour DWORD.
    {"solid with its own colour", Make<CDataSolid>(1, CDataSolid::kOwnColorPenColor),
     [](uint32_t v) { return HandBase(v) + 4 * kPoint + 4; },
     [](uint32_t v) { return CDataSolid::RecordBytes(v) + CDataSolid::OwnColorBytes(); }},
    // Base point, scale x, scale y, angle (doubles), number DWORD.
    {"block insertion", Make<CDataBlock>(), [](uint32_t v) { return HandBase(v) + kPoint + 3 * 8 + 4; },
     [](uint32_t v) { return CDataBlock::RecordBytes(v); }},
    // Start, end, kind DWORD, width, height, spacing, angle (doubles), then the strings.
    {"text", MakeText, [](uint32_t v) { return HandBase(v) + 2 * kPoint + 4 + 4 * 8 + kTextStrings; },
     [](uint32_t v) { return CDataMoji::BytesBeforeStrings(v) + kTextStrings; }},
    // Number, referenced, time (DWORDs), name "B" with its length, an empty list's count WORD.
    {"block definition", MakeDefinition,
     [](uint32_t v) { return HandBase(v) + 3 * 4 + (1 + 1) + 2; },
     [](uint32_t v) { return CDataList::BytesBeforeName(v) + (1 + 1) + 2; }},
    // Its base, the line, the text; from 420 the mode WORD, two lines and four points, one of
    // them a marker.
    {"dimension", MakeDimension,
     [](uint32_t v) {
       const size_t line = HandBase(v) + 2 * kPoint;
       const size_t text = HandBase(v) + 2 * kPoint + 4 + 4 * 8 + kTextStrings;
       const size_t point = HandBase(v) + kPoint + 4;
       const size_t before = HandBase(v) + line + text;
       return v < 420 ? before : before + 2 + 2 * line + 4 * point + (4 + 8 + 8);
     },
     [](uint32_t v) {
       const size_t before = CData::RecordBytes(v) + CDataSen::RecordBytes(v) +
                             CDataMoji::BytesBeforeStrings(v) + kTextStrings;
       if (v < CDataSunpou::kVersionAuxiliaries) return before;
       return before + CDataSunpou::ModeBytes() + 2 * CDataSen::RecordBytes(v) +
              4 * CDataTen::RecordBytes(v) + CDataTen::MarkerBytes();
     }},
};

TEST(RecordLengths, DeclaredLengthsMatchTheBytesWritten) {
  for (const LengthCase& c : kCases) {
    for (const uint32_t version : kVersions) {
      SCOPED_TRACE(std::string(c.label) + " at version " + std::to_string(version));
      CKiso header;  // the drawing the record belongs to
      header.m_nVersion = version;
      const std::unique_ptr<CData> entity = c.make();
      MemoryFile file;
      CArchive ar(file, CArchive::store);
      entity->Serialize(ar);
      ar.Close();
      EXPECT_EQ(file.Bytes().size(), c.byHand(version));
      EXPECT_EQ(c.declared(version), c.byHand(version));
    }
  }
}

}  // namespace
}  // namespace jww
