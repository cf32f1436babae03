// The quick check of a drawing's lists that adding uses, held against the record layouts
// written out by hand and against the full load: it must vouch for a drawing only when the
// load succeeds, and the header-only read built on it must come to the load's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "format/archive.h"
#include "format/byte_buffer.h"
#include "format/class_registry.h"
#include "format/drawing_slot.h"
#include "format/file_services.h"
#include "format/kiso.h"
#include "format/list_scan.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/temp_dir.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::DrawingRecipe;
using tav1::test::GenerateDrawingBytes;
using tav1::test::Header;
using tav1::test::entity::AppendBase;

constexpr uint8_t kPlainPen = 1;
constexpr uint8_t kMarkerPen = 100;
constexpr uint16_t kOwnColor = 10;

// Entity records by hand, each after its class tag has been written.
void Line(ByteWriter& b, uint32_t v) {
  AppendBase(b, v, kPlainPen, 1);
  b.Double(1).Double(2).Double(3).Double(4);
}
void Point(ByteWriter& b, uint32_t v, uint8_t penStyle) {
  AppendBase(b, v, penStyle, 1);
  b.Double(5).Double(6).DWord(0);
  if (penStyle == kMarkerPen) b.DWord(7).Double(0.5).Double(2);
}
void Arc(ByteWriter& b, uint32_t v) {
  AppendBase(b, v, kPlainPen, 1);
  b.Double(0).Double(0).Double(10).Double(0).Double(1.5).Double(0).Double(1).DWord(1);
}
// A block definition up to the elements of its list, which holds `elements` of them.
void DefinitionBeforeElements(ByteWriter& b, uint32_t v, uint16_t elements) {
  AppendBase(b, v, kPlainPen, 1);
  b.DWord(4).DWord(1).DWord(946684800).Str("部品").Word(elements);
}
// A text record up to its two strings: base, start, end, kind, width, height, spacing, angle.
void TextBeforeStrings(ByteWriter& b, uint32_t v) {
  AppendBase(b, v, kPlainPen, 1);
  b.Double(0).Double(0).Double(9).Double(0).DWord(0).Double(2.5).Double(2.5).Double(0).Double(0);
}
void Text(ByteWriter& b, uint32_t v, const std::string& font, const std::string& text) {
  TextBeforeStrings(b, v);
  b.Str(font).Str(text);
}
void Dimension(ByteWriter& b, uint32_t v) {
  AppendBase(b, v, kPlainPen, 1);
  Line(b, v);
  Text(b, v, "ＭＳ ゴシック", "1200");
  if (v < 420) return;
  b.Word(3);
  Line(b, v);
  Line(b, v);
  Point(b, v, kMarkerPen);
  Point(b, v, kPlainPen);
  Point(b, v, kPlainPen);
  Point(b, v, kMarkerPen);
}

// The tag of an element's class: the new-class tag the first time (the class takes number 1),
// the class number after that.
void ClassTag(ByteWriter& b, bool first, const char* name) {
  if (first) {
    b.NewClass(name);
  } else {
    b.Word(0x8001);
  }
}

struct RecordCase {
  const char* name;
  std::function<void(ByteWriter&, uint32_t, bool first)> write;  // the class tag and the record
};

const RecordCase kRecordCases[] = {
    {"base entity",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CData");
       AppendBase(b, v, 1, 1);
     }},
    {"line",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataSen");
       Line(b, v);
     }},
    {"arc",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataEnko");
       Arc(b, v);
     }},
    {"point",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataTen");
       Point(b, v, kPlainPen);
     }},
    {"marker point",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataTen");
       Point(b, v, kMarkerPen);
     }},
    {"solid",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataSolid");
       AppendBase(b, v, kPlainPen, 1);
       for (int i = 0; i < 8; ++i) b.Double(i);
     }},
    {"solid with its own colour",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataSolid");
       AppendBase(b, v, kPlainPen, kOwnColor);
       for (int i = 0; i < 8; ++i) b.Double(i);
       b.DWord(0x00FF00);
     }},
    {"block insertion",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataBlock");
       AppendBase(b, v, kPlainPen, 1);
       b.Double(1).Double(2).Double(1).Double(1).Double(0).DWord(4);
     }},
    {"text",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataMoji");
       Text(b, v, "f", "文字");
     }},
    {"text without font or text",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataMoji");
       Text(b, v, "", "");
     }},
    {"text of 254 bytes",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataMoji");
       Text(b, v, std::string(254, 'f'), std::string(254, 'x'));
     }},
    {"text of 300 bytes",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataMoji");
       Text(b, v, "", std::string(300, 'x'));
     }},
    {"text of 70,000 bytes",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataMoji");
       Text(b, v, std::string(70000, 'f'), "");
     }},
    {"dimension",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataSunpou");
       Dimension(b, v);
     }},
    {"block definition holding a line and a null",
     [](ByteWriter& b, uint32_t v, bool first) {
       ClassTag(b, first, "CDataList");  // class 1, first definition 2
       DefinitionBeforeElements(b, v, 2);
       if (first) {
         b.NewClass("CDataSen");  // class 3
       } else {
         b.Word(0x8003);
       }
       Line(b, v);
       b.Word(0);
     }},
    {"object list holding a line",
     [](ByteWriter& b, uint32_t v, bool first) {
       if (first) {
         b.Word(0xFFFF).Word(0).Word(7).Raw("CObList");  // class 1; schema 0: not versionable
       } else {
         b.Word(0x8001);
       }
       b.Word(1);
       if (first) {
         b.NewClass("CDataSen");  // class 3
       } else {
         b.Word(0x8003);
       }
       Line(b, v);
     }},
};

// A whole drawing: the header, an entity list of two elements of the case's class (the
// second names its class by number, as most elements of a drawing do), and an empty block
// list.
struct TwoRecordDrawing {
  std::string bytes;
  size_t listsStart = 0;
};

TwoRecordDrawing DrawingWith(const RecordCase& c, uint32_t version) {
  TwoRecordDrawing d;
  ByteWriter b;
  b.Raw(BuildHeader(Header(version)).bytes);
  d.listsStart = b.size();
  b.Word(2);
  c.write(b, version, true);
  c.write(b, version, false);
  b.Word(0);
  d.bytes = b.str();
  return d;
}

TEST(ListScan, EveryRecordIsSteppedOverToItsExactEnd) {
  for (const uint32_t version : {230u, 350u, 351u, 419u, 420u, 600u}) {
    for (const RecordCase& c : kRecordCases) {
      SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
      const TwoRecordDrawing d = DrawingWith(c, version);

      // The hand-written bytes are what the load reads, to the last byte.
      DrawingSlot slot;
      MemoryFile file("one.jww", d.bytes);
      ASSERT_EQ(slot.LoadFrom(file), std::nullopt);
      ASSERT_EQ(slot.entityList.GetCount(), 2u);
      ASSERT_TRUE(slot.trailingBytes.empty());

      // The check vouches for the whole and for nothing shorter: a record it took for
      // shorter than it is would let a cut pass, a longer one would fail the whole.
      ASSERT_TRUE(ListsWouldLoad(d.bytes, d.listsStart, version));
      for (size_t cut = d.listsStart; cut < d.bytes.size(); ++cut) {
        ASSERT_FALSE(ListsWouldLoad(std::string_view(d.bytes).substr(0, cut), d.listsStart,
                                    version))
            << "cut at " << cut << " of " << d.bytes.size();
      }
    }
  }
}

// LoadHeaderFrom and LoadFrom on the same bytes: the same verdict, message and memo.
void ExpectSameVerdict(const std::string& bytes, bool expectQuick) {
  DrawingSlot full;
  MemoryFile fullFile("same.jww", bytes);
  const std::optional<DrawingError> loaded = full.LoadFrom(fullFile);

  DrawingSlot quick;
  MemoryFile quickFile("same.jww", bytes);
  const std::optional<DrawingError> checked = quick.LoadHeaderFrom(quickFile);

  ASSERT_EQ(loaded.has_value(), checked.has_value())
      << (loaded ? loaded->message : checked->message);
  if (loaded) {
    EXPECT_EQ(checked->kind, loaded->kind);
    EXPECT_EQ(checked->message, loaded->message);
    return;
  }
  EXPECT_EQ(quick.kiso.m_strMemo, full.kiso.m_strMemo);
  EXPECT_EQ(quick.HoldsHeaderOnly(), expectQuick);
}

TEST(ListScan, GeneratedDrawingsOfEveryVersionAreVouchedFor) {
  for (const uint32_t version : {200u, 222u, 223u, 229u, 230u, 299u, 300u, 350u, 351u, 419u,
                                 420u, 600u}) {
    SCOPED_TRACE(version);
    DrawingRecipe recipe;
    recipe.version = version;
    recipe.memo = "一行目\r\n二行目\r\n三行目";
    recipe.entities = 120;
    recipe.blocks = 4;
    recipe.seed = version;
    ExpectSameVerdict(GenerateDrawingBytes(recipe), true);
  }
}

TEST(ListScan, FormsLeftToTheFullLoadGetItsVerdict) {
  constexpr uint32_t v = 600;
  const struct {
    const char* name;
    std::function<void(ByteWriter&)> entities;  // the entity list, count included
    bool loads;
  } cases[] = {
      {"text stored as 16-bit units",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataMoji");
         TextBeforeStrings(b, v);
         b.Str("f").Byte(0xFF).Word(0xFFFE).Byte(2).Word(u'図').Word(u'1');
       },
       true},
      {"text kept as 16-bit units, which Shift_JIS cannot hold",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataMoji");
         TextBeforeStrings(b, v);
         b.Str("f").Byte(0xFF).Word(0xFFFE).Byte(3).Word(0xD55C).Word(0).Word(0x20AC);  // 한, 0, €
       },
       true},
      {"16-bit text cut short by the end of the file",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataMoji");
         TextBeforeStrings(b, v);
         b.Str("f").Byte(0xFF).Word(0xFFFE).Byte(9).Word(0xD55C);
       },
       false},
      {"a drawing header as an element",
       [](ByteWriter& b) { b.Word(1).NewClass("CKiso").Raw(BuildHeader(Header(v)).bytes); }, true},
      {"an object list under another schema",
       [](ByteWriter& b) { b.Word(1).Word(0xFFFF).Word(1).Word(7).Raw("CObList").Word(0); }, false},
      {"an element referring back to an earlier object",
       [](ByteWriter& b) {
         b.Word(2).NewClass("CDataSen");
         Line(b, v);
         b.Word(0x0002);
       },
       false},
      {"a class number naming an object",
       [](ByteWriter& b) {
         b.Word(2).NewClass("CDataSen");
         Line(b, v);
         b.Word(0x8002);
       },
       false},
      {"class number 0, which no class has",
       [](ByteWriter& b) {
         b.Word(2).NewClass("CDataSen");
         Line(b, v);
         b.Word(0x8000);
         Line(b, v);
       },
       false},
      {"a class number not yet given",
       [](ByteWriter& b) {
         b.Word(1).Word(0x8005);
         Line(b, v);
       },
       false},
      {"an unknown class", [](ByteWriter& b) { b.Word(1).NewClass("CDataKaku"); }, false},
      {"a 16-bit marker repeated",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataMoji");
         TextBeforeStrings(b, v);
         b.Str("f").Byte(0xFF).Word(0xFFFE).Byte(0xFF).Word(0xFFFE);
       },
       false},
      {"a count the file cannot hold", [](ByteWriter& b) { b.Word(0xFFFF).DWord(1000000); }, false},
      {"block definitions nested 65 deep",
       [](ByteWriter& b) {
         b.Word(1);
         for (int depth = 0; depth < 65; ++depth) {
           if (depth == 0) {
             b.NewClass("CDataList");
           } else {
             b.Word(0x8001);
           }
           AppendBase(b, v, kPlainPen, 1);
           b.DWord(depth).DWord(0).DWord(0).Str("").Word(1);
         }
         b.Word(0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter b;
    b.Raw(BuildHeader(Header(v).WithMemo("memo")).bytes);
    const size_t listsStart = b.size();
    c.entities(b);
    b.Word(0);
    EXPECT_FALSE(ListsWouldLoad(b.str(), listsStart, v));

    DrawingSlot full;
    MemoryFile file("left.jww", b.str());
    EXPECT_EQ(full.LoadFrom(file).has_value(), !c.loads);
    ExpectSameVerdict(b.str(), false);
  }
}

// Where the entity list of `bytes` begins: the end of its header.
size_t ListsStart(const std::string& bytes) {
  DrawingSlot slot;
  g_pKiso = &slot.kiso;
  MemoryFile file("header.jww", bytes);
  CArchive ar(file, CArchive::load);
  slot.kiso.Serialize(ar);
  return static_cast<size_t>(ar.GetPosition());
}

TEST(ListScan, CutAndDamagedDrawingsGetTheLoadsVerdict) {
  DrawingRecipe recipe;
  recipe.version = 420;
  recipe.memo = "memo";
  recipe.entities = 60;
  recipe.blocks = 3;
  const std::string whole = GenerateDrawingBytes(recipe);
  const size_t listsStart = ListsStart(whole);
  ExpectSameVerdict(whole, true);

  // Every cut inside the lists, and cuts through the header now and then.
  for (size_t cut = 0; cut < whole.size(); cut += cut < listsStart ? 97 : 1) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ExpectSameVerdict(whole.substr(0, cut), false);
    if (HasFatalFailure()) return;
  }

  // ByteWriter of the lists overwritten at random, one to four at a time.
  std::mt19937 random(20261217);
  std::uniform_int_distribution<size_t> offset(listsStart, whole.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> howMany(1, 4);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string damaged = whole;
    for (int n = howMany(random); n > 0; --n) {
      damaged[offset(random)] = static_cast<char>(byte(random));
    }
    // Whether the quick path is taken depends on where the damage fell; the verdict may not.
    DrawingSlot full;
    MemoryFile fullFile("damaged.jww", damaged);
    const std::optional<DrawingError> loaded = full.LoadFrom(fullFile);
    DrawingSlot quick;
    MemoryFile quickFile("damaged.jww", damaged);
    const std::optional<DrawingError> checked = quick.LoadHeaderFrom(quickFile);
    ASSERT_EQ(checked.has_value(), loaded.has_value());
    if (loaded) {
      ASSERT_EQ(checked->message, loaded->message);
    }
  }
}

// The lists of `bytes` from `listsStart` on, walked from a stream as show and adding walk
// them, with the entity list shared as `sharing` says.
ListScan ScanFromStream(const std::string& bytes, size_t listsStart, uint32_t version,
                        const SharedWalk& sharing) {
  MemoryFile file("shared.jww", bytes);
  std::string header(listsStart, '\0');
  file.Read(header.data(), header.size());
  ByteBuffer buffer;
  ScanStream stream(file, buffer, listsStart, std::string_view(), false);
  return ScanLists(stream, version, ClassRegistry::Jww(), sharing);
}

// Sharing at once, with a mark after every few elements, and the helper's work done where it
// starts: every place it may start and every mark it takes over get tried on small drawings.
SharedWalk ShareSmall(uint64_t startAfterBytes, uint64_t elementsPerMark) {
  SharedWalk sharing;
  sharing.minFileBytes = 0;
  sharing.startAfterBytes = startAfterBytes;
  sharing.elementsPerMark = elementsPerMark;
  sharing.elementsToBegin = 2;
  sharing.onThread = false;
  return sharing;
}

void ExpectSameScan(const ListScan& shared, const ListScan& alone) {
  EXPECT_EQ(shared.wouldLoad, alone.wouldLoad);
  EXPECT_EQ(shared.savedAsIs, alone.savedAsIs);
  EXPECT_EQ(shared.entities, alone.entities);
  EXPECT_EQ(shared.blocks, alone.blocks);
}

// Walks `bytes` alone and shared with the helper started at `starts` places spread over the
// lists; the verdicts must agree. Returns how many of the shared walks took elements over
// from their helper.
int ExpectSharingChangesNothing(const std::string& bytes, size_t listsStart, uint32_t version,
                                size_t starts) {
  const ListScan alone = ScanFromStream(bytes, listsStart, version, SharedWalk::Never());
  EXPECT_EQ(alone.elementsTakenOver, 0u);
  int tookOver = 0;
  const size_t step = std::max<size_t>((bytes.size() - listsStart) / starts, 1);
  for (size_t after = 0; listsStart + after < bytes.size(); after += step) {
    for (const uint64_t perMark : {1u, 5u}) {
      SCOPED_TRACE("helper started " + std::to_string(after) +
                   " bytes into the list, a mark every " + std::to_string(perMark) + " elements");
      const ListScan shared =
          ScanFromStream(bytes, listsStart, version, ShareSmall(after, perMark));
      ExpectSameScan(shared, alone);
      if (shared.elementsTakenOver > 0) ++tookOver;
      if (::testing::Test::HasFailure()) return tookOver;
    }
  }
  return tookOver;
}

TEST(SharedWalk, GeneratedDrawingsGetTheVerdictOfOneWalk) {
  for (const uint32_t version : {230u, 351u, 420u, 600u}) {
    SCOPED_TRACE(version);
    DrawingRecipe recipe;
    recipe.version = version;
    recipe.memo = "memo";
    recipe.entities = 300;
    recipe.blocks = 3;
    recipe.seed = version + 7;
    const std::string bytes = GenerateDrawingBytes(recipe);
    const size_t listsStart = ListsStart(bytes);
    // Walks that share must happen, or this proves nothing.
    EXPECT_GT(ExpectSharingChangesNothing(bytes, listsStart, version, 60), 0);
  }
}

TEST(SharedWalk, CutAndDamagedDrawingsGetTheVerdictOfOneWalk) {
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.memo = "memo";
  recipe.entities = 120;
  recipe.blocks = 2;
  const std::string whole = GenerateDrawingBytes(recipe);
  const size_t listsStart = ListsStart(whole);
  const size_t listsBytes = whole.size() - listsStart;

  for (size_t cut = listsStart + listsBytes / 3; cut < whole.size(); cut += 37) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ExpectSharingChangesNothing(whole.substr(0, cut), listsStart, 600, 3);
    if (HasFailure()) return;
  }
  // Damage in the far part of the list, which the helper walks.
  std::mt19937 random(1217);
  std::uniform_int_distribution<size_t> offset(listsStart + listsBytes / 2, whole.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string damaged = whole;
    damaged[offset(random)] = static_cast<char>(byte(random));
    damaged[offset(random)] = static_cast<char>(byte(random));
    ExpectSharingChangesNothing(damaged, listsStart, 600, 3);
    if (HasFailure()) return;
  }
}

// Hand-made lists whose last third holds what the helper cannot know or must report: a class
// met there for the first time (its number counts every element before it), a class
// declared a second time, a string prefix longer than a save writes (in an element of a
// class the helper knows), an element that refers back to an object, and a record cut short.
TEST(SharedWalk, WhatOnlyTheWholeWalkCanJudgeIsJudgedAsByOneWalk) {
  constexpr uint32_t v = 600;
  constexpr int kLines = 60;
  const struct {
    const char* name;
    std::function<void(ByteWriter&)> farPart;  // elements after the lines; counted below
    int farElements;
    bool loads;
    bool savedAsIs;
  } cases[] = {
      {"a class first met far in", [](ByteWriter& b) {
         b.NewClass("CDataTen");
         Point(b, v, kPlainPen);
         b.Word(static_cast<uint16_t>(0x8000 | (kLines + 4)));  // the point class's number
         Point(b, v, kMarkerPen);
       }, 2, true, true},
      {"a class declared again", [](ByteWriter& b) {
         b.NewClass("CDataSen");
         Line(b, v);
       }, 1, true, false},
      {"a text whose string has the two-byte prefix though it is short", [](ByteWriter& b) {
         b.Word(0x8003);
         TextBeforeStrings(b, v);
         b.Str("f").Byte(0xFF).Word(3).Raw("abc");
       }, 1, true, false},
      {"a reference back to an object", [](ByteWriter& b) { b.Word(2); }, 1, false, false},
      {"a line cut short", [](ByteWriter& b) {
         b.Word(0x8001);
         AppendBase(b, v, kPlainPen, 1);
       }, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter b;
    b.Raw(BuildHeader(Header(v)).bytes);
    const size_t listsStart = b.size();
    b.Word(static_cast<uint16_t>(kLines + 1 + kLines / 2 + c.farElements));
    b.NewClass("CDataSen");  // class 1, then object 2
    Line(b, v);
    b.NewClass("CDataMoji");  // class 3, then object 4
    Text(b, v, "f", "near");
    for (int i = 1; i < kLines; ++i) {
      b.Word(0x8001);
      Line(b, v);
    }
    c.farPart(b);
    for (int i = 0; i < kLines / 2; ++i) {
      b.Word(0x8001);
      Line(b, v);
    }
    b.Word(0);  // no block definitions
    const std::string bytes = b.str();
    const ListScan alone = ScanFromStream(bytes, listsStart, v, SharedWalk::Never());
    EXPECT_EQ(alone.wouldLoad, c.loads);
    EXPECT_EQ(alone.savedAsIs, c.savedAsIs);
    EXPECT_GT(ExpectSharingChangesNothing(bytes, listsStart, v, 60), 0);
  }
}

// `count` arcs: the first declares their class, which takes number `arcClass`.
void Arcs(ByteWriter& b, uint32_t v, uint32_t arcClass, int count) {
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      b.NewClass("CDataEnko");
    } else {
      b.Word(static_cast<uint16_t>(0x8000 | arcClass));
    }
    Arc(b, v);
  }
}

// Sharing as ShareSmall, the helper beginning only where 8 elements load in a row, so that it
// seldom begins inside a record.
SharedWalk ShareSmallBeginningSurely(uint64_t startAfterBytes) {
  SharedWalk sharing = ShareSmall(startAfterBytes, 4);
  sharing.elementsToBegin = 8;
  return sharing;
}

// The helper knows the classes the walk had met when it started it. A class declared after
// that, before the helper's part, it takes for the shape under which the elements load, and
// the walk takes its work over only when that is the class's shape; a class declared within
// its part ends its stretch there, and it begins another after it.
TEST(SharedWalk, ClassesTheHelperDidNotKnowAreCheckedBeforeItsWorkIsTaken) {
  constexpr uint32_t v = 600;
  const auto solid = [](ByteWriter& b, double value) {
    AppendBase(b, v, kPlainPen, 1);
    for (int i = 0; i < 8; ++i) b.Double(value);
  };
  const struct {
    const char* name;
    int linesBefore;     // lines (class 1) from the list's beginning
    int mixedAfter;      // then the second class declared, then lines and elements of it
    std::function<void(ByteWriter&, bool first)> other;  // the second class's element
    uint64_t takenOverAtLeast;
    int arcsAfter = 0;  // then a third class declared, and this many of its elements
  } cases[] = {
      {"points declared before the helper's part", 60, 200,
       [](ByteWriter& b, bool first) {
         if (first) b.NewClass("CDataTen");
         else b.Word(0x8000 | 62);  // after the line class and 60 lines
         Point(b, v, kPlainPen);
       },
       80},
      // The arcs' class number counts every number taken before: the helper's stretches
      // must be counted as the walk counts them.
      {"points declared inside the helper's part, then arcs", 200, 100,
       [](ByteWriter& b, bool first) {
         if (first) b.NewClass("CDataTen");
         else b.Word(0x8000 | 202);
         Point(b, v, kPlainPen);
       },
       60, 10},
      // All-zero coordinates read as a base record and null elements as well: that guess
      // loads, and the walk must refuse it.
      {"solids of zeros, which load taken for base records", 60, 200,
       [solid](ByteWriter& b, bool first) {
         if (first) b.NewClass("CDataSolid");
         else b.Word(0x8000 | 62);
         solid(b, 0.0);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter b;
    b.Raw(BuildHeader(Header(v)).bytes);
    const size_t listsStart = b.size();
    b.Word(static_cast<uint16_t>(c.linesBefore + 1 + c.mixedAfter + c.arcsAfter));
    b.NewClass("CDataSen");  // class 1, then object 2
    Line(b, v);
    for (int i = 1; i < c.linesBefore; ++i) {
      b.Word(0x8001);
      Line(b, v);
    }
    c.other(b, true);
    for (int i = 0; i < c.mixedAfter; ++i) {
      if (i % 2 == 0) {
        b.Word(0x8001);
        Line(b, v);
      } else {
        c.other(b, false);
      }
    }
    // Classes and objects share one numbering: the arc class takes the next number.
    Arcs(b, v, static_cast<uint32_t>(1 + c.linesBefore + 2 + c.mixedAfter + 1), c.arcsAfter);
    b.Word(0);
    const std::string bytes = b.str();
    const ListScan alone = ScanFromStream(bytes, listsStart, v, SharedWalk::Never());
    ASSERT_TRUE(alone.wouldLoad);

    // The helper starts once the first line was walked: it knows the lines only.
    const ListScan shared = ScanFromStream(bytes, listsStart, v, ShareSmallBeginningSurely(60));
    ExpectSameScan(shared, alone);
    if (c.takenOverAtLeast > 0) {
      EXPECT_GE(shared.elementsTakenOver, c.takenOverAtLeast);
    }
    ExpectSharingChangesNothing(bytes, listsStart, v, 40);
  }
}

// An element that stops the helper part way through (a definition whose inner list holds a
// point of a class it never saw declared) has taken numbers by then: once the point's class
// is guessed, the element is walked again from the numbers it found, or the arcs declared
// after it would get another class number than the walk gives them.
TEST(SharedWalk, AnElementWalkedAgainAfterAGuessCountsItsNumbersOnce) {
  constexpr uint32_t v = 600;
  // Enough lines that the helper begins among them and meets the definitions walking.
  constexpr int kLines = 800;
  constexpr int kDefinitions = 150;
  constexpr int kArcs = 10;
  ByteWriter b;
  b.Raw(BuildHeader(Header(v)).bytes);
  const size_t listsStart = b.size();
  b.Word(static_cast<uint16_t>(3 + kLines + kDefinitions + kArcs));
  b.NewClass("CDataSen");  // class 1, object 2
  Line(b, v);
  b.NewClass("CDataList");  // class 3, object 4, its line 5
  DefinitionBeforeElements(b, v, 1);
  b.Word(0x8001);
  Line(b, v);
  const size_t helperKnowsUpTo = b.size() - listsStart;
  b.NewClass("CDataTen");  // class 6, object 7
  Point(b, v, kPlainPen);
  for (int i = 0; i < kLines; ++i) {
    b.Word(0x8001);
    Line(b, v);
  }
  for (int i = 0; i < kDefinitions; ++i) {  // each takes three numbers
    b.Word(0x8003);
    DefinitionBeforeElements(b, v, 2);
    b.Word(0x8001);
    Line(b, v);
    b.Word(0x8006);
    Point(b, v, kPlainPen);
  }
  Arcs(b, v, 7 + kLines + 3 * kDefinitions + 1, kArcs);
  b.Word(0);
  const std::string bytes = b.str();

  const ListScan alone = ScanFromStream(bytes, listsStart, v, SharedWalk::Never());
  ASSERT_TRUE(alone.wouldLoad);
  // The helper starts once the lines and the first definition were walked: it knows their
  // classes, not the points'.
  const ListScan shared =
      ScanFromStream(bytes, listsStart, v, ShareSmallBeginningSurely(helperKnowsUpTo));
  ExpectSameScan(shared, alone);
  EXPECT_GE(shared.elementsTakenOver, kDefinitions / 4);
}

TEST(SharedWalk, AHelperOnAnotherThreadGivesTheSameVerdict) {
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.memo = "memo";
  recipe.entities = 20000;
  recipe.blocks = 3;
  std::string bytes = GenerateDrawingBytes(recipe);
  const size_t listsStart = ListsStart(bytes);
  SharedWalk sharing;
  sharing.minFileBytes = 0;
  sharing.startAfterBytes = 4096;
  const ListScan alone = ScanFromStream(bytes, listsStart, 600, SharedWalk::Never());
  ASSERT_TRUE(alone.wouldLoad);
  for (int run = 0; run < 20; ++run) {
    ExpectSameScan(ScanFromStream(bytes, listsStart, 600, sharing), alone);
  }
  // A cut in the helper's part fails the walk, whoever gets there first.
  bytes.resize(bytes.size() - bytes.size() / 5);
  for (int run = 0; run < 20; ++run) {
    EXPECT_FALSE(ScanFromStream(bytes, listsStart, 600, sharing).wouldLoad);
  }
}

// A drawing on disk, read as show reads it: the helper reads the same open file at offsets.
TEST(SharedWalk, AFileOnDiskIsSharedThroughItsOwnReads) {
  tav1::test::TempDir dir;
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.memo = "memo";
  recipe.entities = 30000;
  recipe.blocks = 2;
  const std::string path = dir.PathOf("disk.jww");
  tav1::test::WriteDrawingFile(recipe, path);
  const std::string bytes = tav1::test::TempDir::ReadBytes(path);
  const size_t listsStart = ListsStart(bytes);

  const auto scanFile = [&](const SharedWalk& sharing) {
    std::unique_ptr<CFile> file = FileServices::Native().OpenForReading(path);
    std::string header(listsStart, '\0');
    file->Read(header.data(), header.size());
    ByteBuffer buffer;
    ScanStream stream(*file, buffer, listsStart, std::string_view(), false);
    return ScanLists(stream, 600, ClassRegistry::Jww(), sharing);
  };
  const ListScan alone = scanFile(SharedWalk::Never());
  ASSERT_TRUE(alone.wouldLoad);
  EXPECT_EQ(alone.entities, recipe.entities);

  if (!FileServices::Native().OpenForReading(path)->ReadsAtOffsets()) {
    GTEST_SKIP() << "this system's files are walked by one thread";
  }
  SharedWalk sharing = ShareSmall(bytes.size() / 10, 256);
  sharing.elementsToBegin = 32;
  const ListScan shared = scanFile(sharing);
  ExpectSameScan(shared, alone);
  EXPECT_GT(shared.elementsTakenOver, recipe.entities / 4);
  sharing.onThread = true;
  ExpectSameScan(scanFile(sharing), alone);
}

}  // namespace
}  // namespace jww
