/*
 * Builds pseudo-random drawings from a recipe, in memory, as bytes or as a file. One Values object
 * supplies the random choices, and BuildDrawing spends them in a fixed order: header, then
 * entities, then block definitions. That order is part of the result: adding, dropping or moving
 * one draw changes what is drawn after it for the same seed. GenerateDrawingBytes saves a built
 * slot to a memory file, and WriteDrawingFile and EntitiesForSize work from those bytes.
 */
#include "tests/support/drawing_generator.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include "format/data.h"
#include "format/data_block.h"
#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/kiso.h"
#include "format/memory_file.h"
#include "platform/native_path.h"

namespace tav1::test {

namespace {

using jww::CKiso;

// Draws every value from one 64-bit engine: mt19937_64 is fully specified, so a seed gives
// the same drawing everywhere (no distribution classes, whose results vary by library).
class Values {
 public:
  Values(uint64_t seed, bool oddDoubles) : m_engine(seed), m_oddDoubles(oddDoubles) {}

  uint64_t Bits() { return m_engine(); }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Bits() % bound); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  uint32_t DWord() { return static_cast<uint32_t>(Bits()); }
  uint16_t Word() { return static_cast<uint16_t>(Bits()); }
  uint8_t Byte() { return static_cast<uint8_t>(Bits()); }

  // Ordinary values run from -62500 to 62500: a draw of 0 gives -1000000 / 16. Without odd doubles
  // the OneIn draw is not made, so the flag also shifts the later values of a seed.
  double Double() {
    if (m_oddDoubles && OneIn(24)) return OddDouble();
    // Sixteenths of drawing units: exact in binary and in the range a drawing uses.
    return static_cast<double>(static_cast<int32_t>(Below(2000001)) - 1000000) / 16.0;
  }

  // Text of `length` bytes mixing ASCII and double-byte Shift_JIS characters (hiragana
  // and kanji), never cut inside a character.
  std::string Text(size_t length) {
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
      // A double-byte character needs two free bytes. With one byte left only a letter fits, so
      // the text comes out at exactly `length` bytes.
      if (text.size() + 1 < length && OneIn(3)) {
        static constexpr char kDoubleByte[][3] = {
            "\x82\xA0", "\x82\xA2", "\x82\xA4", "\x82\xA9", "\x82\xB3",  // あいうかさ
            "\x90\x7D", "\x96\xCA", "\x8E\x9A", "\x90\xFC", "\x89\x7E",  // 図面字線円
        };
        text += kDoubleByte[Below(std::size(kDoubleByte))];
      } else {
        text += static_cast<char>('A' + Below(26));
      }
    }
    return text;
  }

  // Mostly short strings, sometimes empty, now and then long enough for the 3-byte prefix.
  std::string ShortText() {
    // About one string in 16 is empty and one in 16 has 255 to 454 bytes; the rest have 1 to 24.
    const uint32_t kind = Below(16);
    if (kind == 0) return {};
    if (kind == 1) return Text(255 + Below(200));
    return Text(1 + Below(24));
  }

 private:
  double OddDouble() {
    static constexpr uint64_t kPatterns[] = {
        0x8000000000000000ull,  // -0.0
        0x7FF8000000000000ull,  // quiet NaN
        0x7FF800000000BEEFull,  // quiet NaN with a payload
        0xFFF0000000000001ull,  // negative signalling NaN
        0x7FF0000000000000ull,  // +infinity
        0xFFF0000000000000ull,  // -infinity
        0x0000000000000001ull,  // smallest denormal
        0x800FFFFFFFFFFFFFull,  // largest negative denormal
    };
    const uint64_t bits = kPatterns[Below(std::size(kPatterns))];
    double value;
    // Copies the bits as they are; converting the integer would give its numeric value and lose
    // the special pattern.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::mt19937_64 m_engine;
  bool m_oddDoubles;
};

// Header members: every carried value random, so that a block written to the wrong place
// shows up as a changed value.
void Fill(Values& v, uint32_t& value) { value = v.DWord(); }
void Fill(Values& v, double& value) { value = v.Double(); }
void Fill(Values& v, jww::ArchiveString& value) { value = v.ShortText(); }

template <typename T, size_t N>
void Fill(Values& v, std::array<T, N>& items);

// The fold calls Fill from left to right, so the argument order decides which member gets which
// draw. A field's type picks the overload, and a new field type needs a Fill of its own.
template <typename... Fields>
void FillFields(Values& v, Fields&... fields) {
  (Fill(v, fields), ...);
}

void Fill(Values& v, CKiso::Layer& e) { FillFields(v, e.layerValue1, e.layerValue2); }
void Fill(Values& v, CKiso::ThreeDoublesAndDWord& e) {
  FillFields(v, e.value1, e.value2, e.value3, e.value4);
}
void Fill(Values& v, CKiso::TwoDWords& e) { FillFields(v, e.value1, e.value2); }
void Fill(Values& v, CKiso::TwoDWordsAndDouble& e) { FillFields(v, e.value1, e.value2, e.value3); }
void Fill(Values& v, CKiso::NameTwoDWordsAndDouble& e) {
  FillFields(v, e.name, e.value1, e.value2, e.value3);
}
void Fill(Values& v, CKiso::NameDWordAndTenDoubles& e) {
  FillFields(v, e.name, e.value1, e.doubles);
}
void Fill(Values& v, CKiso::LayerGroup& e) {
  FillFields(v, e.groupValue1, e.groupValue2, e.groupValue3, e.groupValue4, e.layers);
}

template <typename T, size_t N>
void Fill(Values& v, std::array<T, N>& items) {
  for (T& item : items) Fill(v, item);
}

void FillHeader(Values& v, const DrawingRecipe& recipe, CKiso& kiso) {
  // Version and memo come straight from the recipe and use no draws, so recipes that differ only
  // in them get the same random values.
  kiso.m_nVersion = recipe.version;
  kiso.m_strMemo = recipe.memo;
  FillFields(v, kiso.m_block04, kiso.m_block05, kiso.m_aLayerGroup, kiso.m_nReserved,
             kiso.m_block08, kiso.m_block10, kiso.m_block11, kiso.m_block12, kiso.m_block13,
             kiso.m_astrLayerName, kiso.m_astrGroupName);
  FillFields(v, kiso.m_block16.value1, kiso.m_block16.value2, kiso.m_block16.value3,
             kiso.m_block16.value4, kiso.m_block17, kiso.m_block18, kiso.m_block19, kiso.m_block20,
             kiso.m_block21, kiso.m_block22, kiso.m_block23, kiso.m_block24, kiso.m_block25,
             kiso.m_block26, kiso.m_block27, kiso.m_block28, kiso.m_block29, kiso.m_block30.dwords,
             kiso.m_block30.doubles, kiso.m_block31, kiso.m_block32);
  FillFields(v, kiso.m_block33, kiso.m_block34, kiso.m_block35, kiso.m_block36, kiso.m_block37);
  CKiso::Block38& b = kiso.m_block38;
  FillFields(v, b.value1, b.value2, b.value3, b.value4, b.value5, b.value6, b.value7, b.value8,
             b.doubles);
}

// Entities. Pen style and pen colour are drawn from small ranges so that the values that
// change a record's shape (pen style 100 on points, pen colour 10 on solids) come up often.
void FillBase(Values& v, jww::CData& e) {
  e.m_dwGroup = v.Below(16);
  e.m_byPenStyle = static_cast<uint8_t>(v.OneIn(4) ? 100 : v.Below(10));
  // About a quarter of the entities get style 100, the others 0 to 9. Colour 10 comes up more
  // often still, because the fallback range 0 to 11 holds it too: 1/4 + 3/4 * 1/12 = 5/16.
  e.m_wPenColor = static_cast<uint16_t>(v.OneIn(4) ? 10 : v.Below(12));
  e.m_wPenWidth = v.Word();
  e.m_wLayer = static_cast<uint16_t>(v.Below(16));
  e.m_wLayerGroup = static_cast<uint16_t>(v.Below(16));
  e.m_wFlags = v.Word();
}

void FillPoint(Values& v, jww::CPoint2D& p) {
  p.x = v.Double();
  p.y = v.Double();
}

void FillSen(Values& v, jww::CDataSen& e) {
  FillBase(v, e);
  FillPoint(v, e.m_ptStart);
  FillPoint(v, e.m_ptEnd);
}

void FillTen(Values& v, jww::CDataTen& e) {
  FillBase(v, e);
  FillPoint(v, e.m_ptPos);
  e.m_dwTemporary = v.Below(2);
  e.m_dwCode = v.Below(20);
  e.m_dAngle = v.Double();
  e.m_dScale = v.Double();
}

void FillMoji(Values& v, jww::CDataMoji& e) {
  FillBase(v, e);
  FillPoint(v, e.m_ptStart);
  FillPoint(v, e.m_ptEnd);
  e.m_dwTextKind = v.Below(11);
  e.m_dCharWidth = v.Double();
  e.m_dCharHeight = v.Double();
  e.m_dSpacing = v.Double();
  e.m_dAngle = v.Double();
  e.m_strFont = v.OneIn(2) ? std::string("\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E")
                           : v.ShortText();  // ＭＳ ゴシック
  e.m_strText = v.ShortText();
}

std::unique_ptr<jww::CData> MakeEntity(Values& v, uint32_t blockNumbers);

// `blockNumbers` is the highest block number the entities inside may refer to, not the number of
// blocks in the drawing; 0 means there is none to refer to.
std::unique_ptr<jww::CDataList> MakeDefinition(Values& v, uint32_t number, size_t entityCount,
                                               uint32_t blockNumbers) {
  auto e = std::make_unique<jww::CDataList>();
  FillBase(v, *e);
  e->m_dwNumber = number;
  e->m_dwReferenced = v.Below(2);
  // The highest value is 946684800 + 899999999 = 1846684799, which still fits a signed 32-bit
  // time.
  e->m_time = 946684800u + v.Below(900000000);  // 2000 onwards
  e->m_strName = v.ShortText();
  for (size_t i = 0; i < entityCount; ++i) {
    e->m_listData.AddTail(MakeEntity(v, blockNumbers));
  }
  return e;
}

// Picks one of nine equally likely cases. 7 and 8 have no label and become lines, as do three
// quarters of case 6, so lines are about 11 in 36 of the results. Definitions are never made here,
// so nesting goes only as deep as BuildDrawing builds it.
std::unique_ptr<jww::CData> MakeEntity(Values& v, uint32_t blockNumbers) {
  switch (v.Below(9)) {
    case 0: {
      auto e = std::make_unique<jww::CDataEnko>();
      FillBase(v, *e);
      FillPoint(v, e->m_ptCenter);
      e->m_dRadius = v.Double();
      e->m_dStartAngle = v.Double();
      e->m_dArcAngle = v.Double();
      e->m_dTiltAngle = v.Double();
      e->m_dFlatness = v.Double();
      e->m_dwFullCircle = v.Below(2);
      return e;
    }
    case 1: {
      auto e = std::make_unique<jww::CDataTen>();
      FillTen(v, *e);
      return e;
    }
    case 2: {
      auto e = std::make_unique<jww::CDataMoji>();
      FillMoji(v, *e);
      return e;
    }
    case 3: {
      auto e = std::make_unique<jww::CDataSolid>();
      FillBase(v, *e);
      FillPoint(v, e->m_pt1);
      FillPoint(v, e->m_pt2);
      FillPoint(v, e->m_pt3);
      FillPoint(v, e->m_pt4);
      e->m_dwColor = v.DWord() & 0xFFFFFFu;
      return e;
    }
    case 4: {
      auto e = std::make_unique<jww::CDataBlock>();
      FillBase(v, *e);
      FillPoint(v, e->m_ptBase);
      e->m_dScaleX = v.Double();
      e->m_dScaleY = v.Double();
      e->m_dAngle = v.Double();
      // Block numbers start at 1, so with three blocks this gives 1 to 3. With no blocks the
      // number is 0, which also avoids the division by zero in Below(0).
      e->m_dwNumber = blockNumbers == 0 ? 0 : 1 + v.Below(blockNumbers);
      return e;
    }
    case 5: {
      auto e = std::make_unique<jww::CDataSunpou>();
      // The outer record gets base values of its own, and each line, text and point inside draws
      // another set, so the parts may differ from the whole in layer and pen.
      FillBase(v, *e);
      FillSen(v, e->m_line);
      FillSen(v, e->m_auxLine1);
      FillSen(v, e->m_auxLine2);
      FillMoji(v, e->m_text);
      e->m_wMode = v.Word();
      FillTen(v, e->m_point1);
      FillTen(v, e->m_point2);
      FillTen(v, e->m_auxPoint1);
      FillTen(v, e->m_auxPoint2);
      return e;
    }
    case 6:
      if (v.OneIn(4)) {
        auto e = std::make_unique<jww::CData>();
        FillBase(v, *e);
        return e;
      }
      [[fallthrough]];
    default: {
      auto e = std::make_unique<jww::CDataSen>();
      FillSen(v, *e);
      return e;
    }
  }
}

}  // namespace

void BuildDrawing(const DrawingRecipe& recipe, jww::DrawingSlot& slot) {
  Values v(recipe.seed, recipe.oddDoubles);
  // A slot used before must lose its old elements first, as the loops below only append.
  slot.entityList.DeleteAll();
  slot.blockList.DeleteAll();
  slot.trailingBytes.clear();
  jww::g_pKiso = &slot.kiso;
  FillHeader(v, recipe, slot.kiso);

  const auto blockNumbers = static_cast<uint32_t>(recipe.blocks);
  // With smallRecords about 999 elements in 1000 are null, whatever nullElements says. Otherwise
  // about one in 40 is null if nullElements is set, and without it no draw is spent on the
  // question.
  for (size_t i = 0; i < recipe.entities; ++i) {
    // Small records: null elements, two bytes each, with an entity now and then.
    const bool null = recipe.smallRecords ? !v.OneIn(1000) : recipe.nullElements && v.OneIn(40);
    if (null) {
      slot.entityList.AddTail(nullptr);
    } else {
      slot.entityList.AddTail(MakeEntity(v, blockNumbers));
    }
  }
  for (uint32_t n = 1; n <= blockNumbers; ++n) {
    // The first definition is empty; odd ones hold a nested definition that holds one more.
    const size_t count = n == 1 ? 0 : 1 + v.Below(6);
    // Passing n - 1 lets a definition refer only to blocks numbered before it, so references
    // cannot form a circle: block 2 can name only 1, block 3 only 1 or 2.
    auto definition = MakeDefinition(v, n, count, n - 1);
    if (n % 2 == 1 && n > 1) {
      // For n = 3 the nested definitions are numbered 1003 and 2003. They stay apart from the
      // top-level numbers as long as the recipe has fewer than 1003 blocks.
      auto inner = MakeDefinition(v, 1000 + n, 1 + v.Below(3), n - 1);
      inner->m_listData.AddTail(MakeDefinition(v, 2000 + n, 1 + v.Below(2), n - 1));
      if (recipe.nullElements) inner->m_listData.AddTail(nullptr);
      definition->m_listData.AddTail(std::move(inner));
    }
    slot.blockList.AddTail(std::move(definition));
  }
}

std::string GenerateDrawingBytes(const DrawingRecipe& recipe) {
  jww::DrawingSlot slot;
  BuildDrawing(recipe, slot);
  jww::MemoryFile file;
  if (auto failure = slot.SaveTo(file)) {
    throw std::runtime_error("cannot save the generated drawing: " + failure->message);
  }
  return file.Bytes();
}

void WriteDrawingFile(const DrawingRecipe& recipe, const std::string& path) {
  // The bytes are made before the file is opened with trunc, so a failure to generate them leaves
  // an existing file as it was.
  const std::string bytes = GenerateDrawingBytes(recipe);
  std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the one check after it covers opening, writing and
  // flushing.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Estimates the count from two trial drawings, one without entities and one with 2000. With 1000
// fixed bytes and a sample of 201000, an entity averages 100 bytes, and a target of 50050 needs
// (49050 + 99) / 100 = 491, rounded up. Record sizes vary, so the finished drawing only comes near
// the target.
size_t EntitiesForSize(const DrawingRecipe& recipe, uint64_t targetBytes) {
  constexpr size_t kSample = 2000;
  DrawingRecipe probe = recipe;
  probe.entities = 0;
  const uint64_t fixedBytes = GenerateDrawingBytes(probe).size();
  if (targetBytes <= fixedBytes) return 0;
  probe.entities = kSample;
  const uint64_t sampleBytes = GenerateDrawingBytes(probe).size();
  // Kept at 1 or more, because the next line divides by it.
  const uint64_t perEntity = std::max<uint64_t>(1, (sampleBytes - fixedBytes) / kSample);
  return static_cast<size_t>((targetBytes - fixedBytes + perEntity - 1) / perEntity);
}

}  // namespace tav1::test
