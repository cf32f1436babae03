// Drawings cut short at every byte offset: each load fails cleanly as a read failure, and the
// entities and block definitions read completely before the cut stay in their lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/archive.h"
#include "format/drawing_slot.h"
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

// A version-230 drawing with the end offset of every list element noted.
struct SmallDrawing {
  std::string bytes;
  size_t headerEnd = 0;
  std::vector<size_t> entityEnds;
  size_t blockListStart = 0;
  std::vector<size_t> definitionEnds;
};

SmallDrawing BuildSmallDrawing() {
  constexpr uint32_t v = 230;
  SmallDrawing d;
  ByteWriter b;
  b.Raw(BuildHeader(Header(v).WithMemo("memo").WithReserved(1)).bytes);
  d.headerEnd = b.size();
  auto line = [&] {
    AppendBase(b, v, 1, 1);
    b.Double(1).Double(2).Double(3).Double(4);
  };
  auto text = [&] {
    AppendBase(b, v, 1, 1);
    b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
    b.Str("f").Str("text");
  };

  b.Word(6);
  b.NewClass("CDataSen");  // class 1, object 2
  line();
  d.entityEnds.push_back(b.size());
  b.Word(0);
  d.entityEnds.push_back(b.size());
  b.NewClass("CDataMoji");  // class 3, object 4
  text();
  d.entityEnds.push_back(b.size());
  b.NewClass("CDataSunpou");  // class 5, object 6: base, line, text below 420
  AppendBase(b, v, 1, 1);
  line();
  text();
  d.entityEnds.push_back(b.size());
  b.NewClass("CDataBlock");  // class 7, object 8
  AppendBase(b, v, 1, 1);
  b.Double(0).Double(0).Double(1).Double(1).Double(0).DWord(1);
  d.entityEnds.push_back(b.size());
  b.NewClass("CDataTen");  // class 9, object 10: a marker point
  AppendBase(b, v, 100, 1);
  b.Double(5).Double(5).DWord(0).DWord(3).Double(0).Double(1);
  d.entityEnds.push_back(b.size());

  d.blockListStart = b.size();
  b.Word(2);
  b.NewClass("CDataList");  // class 11, definition 12
  AppendBase(b, v, 1, 1);
  b.DWord(1).DWord(1).DWord(0).Str("one").Word(2);
  b.Word(0x8001);  // line 13
  line();
  b.Word(0x800B);  // nested definition 14
  AppendBase(b, v, 1, 1);
  b.DWord(2).DWord(0).DWord(0).Str("").Word(1);
  b.NewClass("CDataSolid");  // class 15, solid 16 with its own colour
  AppendBase(b, v, 1, 10);
  for (int i = 0; i < 8; ++i) b.Double(i);
  b.DWord(0xFF);
  d.definitionEnds.push_back(b.size());
  b.Word(0x800B);  // empty definition 17
  AppendBase(b, v, 1, 1);
  b.DWord(3).DWord(0).DWord(0).Str("").Word(0);
  d.definitionEnds.push_back(b.size());
  d.bytes = b.str();
  return d;
}

size_t CompleteBefore(const std::vector<size_t>& ends, size_t cut) {
  size_t n = 0;
  for (const size_t end : ends) n += end <= cut;
  return n;
}

TEST(Truncation, EveryCutFailsAndKeepsWhatWasReadCompletely) {
  const SmallDrawing d = BuildSmallDrawing();
  {
    DrawingSlot whole;
    MemoryFile file("small.jww", d.bytes);
    ASSERT_EQ(whole.LoadFrom(file), std::nullopt);
    ASSERT_EQ(whole.entityList.GetCount(), d.entityEnds.size());
    ASSERT_EQ(whole.blockList.GetCount(), d.definitionEnds.size());
  }

  DrawingSlot slot;  // one slot for every cut: each load starts by emptying it
  for (size_t cut = 0; cut < d.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    MemoryFile file("cut.jww", d.bytes.substr(0, cut));
    const std::optional<DrawingError> error = slot.LoadFrom(file);
    ASSERT_TRUE(error.has_value());
    ASSERT_EQ(error->kind, DrawingError::readFailed);
    ASSERT_FALSE(error->message.empty());
    const size_t entities = cut < d.headerEnd + 2 ? 0 : CompleteBefore(d.entityEnds, cut);
    ASSERT_EQ(slot.entityList.GetCount(), entities);
    const size_t definitions =
        cut < d.blockListStart + 2 ? 0 : CompleteBefore(d.definitionEnds, cut);
    ASSERT_EQ(slot.blockList.GetCount(), definitions);
    if (cut >= 12) {
      ASSERT_EQ(slot.kiso.m_nVersion, 230u);
    }
  }
}

// The size of a header as saved, to find where its drawing's lists begin.
size_t SavedHeaderSize(CKiso& kiso) {
  MemoryFile file;
  CArchive ar(file, CArchive::store);
  kiso.Serialize(ar);
  ar.Close();
  return file.Bytes().size();
}

// A generated drawing with every entity kind, cut at many offsets, for clean failures only.
TEST(Truncation, GeneratedDrawingFailsCleanlyWhereverItIsCut) {
  DrawingRecipe recipe;
  recipe.version = 420;
  recipe.entities = 40;
  recipe.blocks = 4;
  const std::string bytes = GenerateDrawingBytes(recipe);
  DrawingSlot slot;
  {
    MemoryFile whole("whole.jww", bytes);
    ASSERT_EQ(slot.LoadFrom(whole), std::nullopt);
  }
  // Cuts inside the header are covered above; here the lists of every kind are cut.
  const size_t headerSize = SavedHeaderSize(slot.kiso);
  ASSERT_GT(headerSize, 14095u);
  for (size_t cut = headerSize; cut < bytes.size(); cut += 17) {
    SCOPED_TRACE(cut);
    MemoryFile file("cut.jww", bytes.substr(0, cut));
    const std::optional<DrawingError> error = slot.LoadFrom(file);
    ASSERT_TRUE(error.has_value());
    ASSERT_EQ(error->kind, DrawingError::readFailed);
  }
}

}  // namespace
}  // namespace jww
