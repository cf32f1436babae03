// The quick check of a drawing's lists that adding uses, held against the record layouts
// written out by hand and against the full load: it must vouch for a drawing only when the
// load succeeds, and the header-only read built on it must come to the load's verdict.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "format/archive.h"
#include "format/drawing_slot.h"
#include "format/kiso.h"
#include "format/list_scan.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"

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
       AppendBase(b, v, kPlainPen, 1);
       b.Double(0).Double(0).Double(10).Double(0).Double(1.5).Double(0).Double(1).DWord(1);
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
       AppendBase(b, v, kPlainPen, 1);
       b.DWord(4).DWord(1).DWord(946684800).Str("部品").Word(2);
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

}  // namespace
}  // namespace jww
