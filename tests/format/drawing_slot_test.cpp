// The drawing slot: a whole file's layout (header, entity list, block list, trailing bytes),
// loads that fail part-way, the destruction of the previous drawing before the next is read,
// and saves that fail at any point leaving the slot as it was.
#include "format/drawing_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_sunpou.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_cfile.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::DrawingRecipe;
using tav1::test::FaultyCFile;
using tav1::test::GenerateDrawingBytes;
using tav1::test::Header;
using tav1::test::entity::AppendBase;

// Checks how a DrawingSlot turns file bytes into a header, entities, blocks and trailing bytes,
// and back again. Small version 300 drawings are composed by hand, loaded from a MemoryFile,
// inspected and saved, so the saved string can be compared with the input byte by byte. Later
// tests load cut or malformed bytes and save into files with injected faults. Records are read and
// written under the header that the global g_pKiso points at, and a load or save first points it
// at the slot's own header. The destruction counter g_destroyed is global too and needs a reset
// before use.
std::string SaveToMemory(DrawingSlot& slot) {
  MemoryFile file;
  EXPECT_EQ(slot.SaveTo(file), std::nullopt);
  return file.Bytes();
}

// The file lives only for this call, so whatever the caller checks afterwards must be held by the
// slot itself. A load error comes back as the value; nullopt means success.
std::optional<DrawingError> LoadFromMemory(DrawingSlot& slot, const std::string& bytes) {
  MemoryFile file("drawing.jww", bytes);
  return slot.LoadFrom(file);
}

// Version 300: a header, an entity list of a line and a text, a block list of one empty
// definition.
std::string SmallDrawing() {
  ByteWriter b;
  b.Raw(BuildHeader(Header(300).WithMemo("line1\r\nline2").WithReserved(4)).bytes);
  b.Word(2);
  b.NewClass("CDataSen");
  AppendBase(b, 300, 1, 1);
  b.Double(1).Double(2).Double(3).Double(4);
  b.NewClass("CDataMoji");
  AppendBase(b, 300, 1, 1);
  b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
  b.Str("").Str("text");
  b.Word(1);
  b.NewClass("CDataList");
  AppendBase(b, 300, 1, 1);
  // The record ends with an empty string (1 byte) and a zero count for the nested list (2 bytes).
  // Tests that cut 3 bytes off the drawing remove exactly these, leaving the three DWords as the
  // last complete fields.
  b.DWord(1).DWord(0).DWord(0).Str("").Word(0);
  return b.str();
}

TEST(DrawingLayout, EmptyDrawingIsTheHeaderAndTwoZeroCounts) {
  DrawingSlot slot;
  slot.kiso.m_nVersion = 230;
  const std::string saved = SaveToMemory(slot);
  // With an empty memo the version 230 header takes 4137 bytes. Each list count is a two-byte
  // word, so the two empty lists add 4 bytes, all zero.
  ASSERT_EQ(saved.size(), 4137u + 4u);
  EXPECT_EQ(saved.substr(4137), std::string(4, '\0'));

  DrawingSlot other;
  EXPECT_EQ(LoadFromMemory(other, saved), std::nullopt);
  EXPECT_TRUE(other.entityList.IsEmpty());
  EXPECT_TRUE(other.blockList.IsEmpty());
  EXPECT_EQ(other.kiso.m_nVersion, 230u);
}

TEST(DrawingLayout, HeaderEntitiesAndBlocksLoadInOrderAndSaveBack) {
  const std::string bytes = SmallDrawing();
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, bytes), std::nullopt);
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
  ASSERT_EQ(slot.entityList.GetCount(), 2u);
  EXPECT_NE(dynamic_cast<CDataSen*>(slot.entityList.GetAt(0)), nullptr);
  EXPECT_EQ(dynamic_cast<CData*>(slot.entityList.GetAt(1))->GetMoji(), "text");
  ASSERT_EQ(slot.blockList.GetCount(), 1u);
  EXPECT_NE(dynamic_cast<CDataList*>(slot.blockList.GetAt(0)), nullptr);
  EXPECT_TRUE(slot.trailingBytes.empty());
  EXPECT_EQ(SaveToMemory(slot), bytes);
}

TEST(DrawingLayout, NewMemoChangesOnlyTheMemoString) {
  const std::string bytes = SmallDrawing();
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, bytes), std::nullopt);
  slot.kiso.m_strMemo = std::string(400, 'M');
  std::string expected = bytes;
  // The memo starts at offset 12, after the 8-byte signature and the 4-byte version. The old
  // string is 1 length byte plus 12 characters; the new one needs a longer length prefix because
  // 400 does not fit in one byte. The file therefore grows, and everything behind the memo has to
  // move without changing.
  expected.replace(12, 1 + 12, ByteWriter().Str(std::string(400, 'M')).str());
  EXPECT_EQ(SaveToMemory(slot), expected);
}

TEST(DrawingLayout, TrailingBytesAreKeptAndWrittenBack) {
  for (const size_t trailerSize : {size_t{1}, size_t{9}, size_t{4096}, size_t{10000}}) {
    SCOPED_TRACE(trailerSize);
    std::string trailer(trailerSize, '\0');
    // Multiplying by 7 gives a pattern that runs through all 256 byte values before it repeats, so
    // zero bytes, high bytes and line ends all have to survive. Lost or shifted bytes would show
    // up as a mismatch.
    for (size_t i = 0; i < trailerSize; ++i) trailer[i] = static_cast<char>(i * 7);
    DrawingSlot slot;
    ASSERT_EQ(LoadFromMemory(slot, SmallDrawing() + trailer), std::nullopt);
    EXPECT_EQ(slot.trailingBytes, trailer);
    EXPECT_EQ(slot.entityList.GetCount(), 2u);
    EXPECT_EQ(SaveToMemory(slot), SmallDrawing() + trailer);

    // The next drawing without a trailer drops it.
    ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);
    EXPECT_TRUE(slot.trailingBytes.empty());
  }
}

TEST(DrawingLayout, TheSlotsHeaderGovernsLoadAndSave) {
  DrawingSlot slot;
  // Declared after the slot, so that its constructor is the last to set g_pKiso. A load that
  // trusted the global as it found it would then work with this header instead of the slot's.
  CKiso stray;  // takes g_pKiso
  stray.m_nVersion = 200;
  ASSERT_EQ(g_pKiso, &stray);
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);  // version 300 records
  EXPECT_EQ(g_pKiso, &slot.kiso);

  // The save has to take the global back as well. Under the stray header's version 200 the records
  // would be written without pen widths, and the size computed below would not match.
  g_pKiso = &stray;
  slot.kiso.m_nVersion = 420;
  slot.entityList.AddTail(std::make_unique<CDataSunpou>());
  const std::string saved = SaveToMemory(slot);
  EXPECT_EQ(g_pKiso, &slot.kiso);
  // A 420 header (14095 + memo), the line and the text with pen widths, then the dimension
  // in its 420 form: own base 15 + line 47 + text 85 + mode 2 + two lines 94 + four points
  // 140, after its 17-byte tag.
  const size_t header = 14095 + 12;
  // Count word, then tag plus record for each entity. A tag is 6 bytes plus the class name, so
  // CDataSen gives 14, CDataMoji 15 and CDataSunpou 17. The text record is base 15, fixed fields
  // 68, an empty font 1 and "text" 5.
  const size_t entities = 2 + (14 + 47) + (15 + 15 + 68 + 1 + 5) + (17 + 383);
  // Count word, tag, base record, three DWords, an empty string and the count of the nested list:
  // 47 bytes in total.
  const size_t blocks = 2 + 15 + 15 + 12 + 1 + 2;
  EXPECT_EQ(saved.size(), header + entities + blocks);
}

TEST(DrawingLoad, FailuresWhileReadingAreReadFailed) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::string whole = SmallDrawing();
  ByteWriter unknownClass;
  unknownClass.Raw(BuildHeader(Header(300)).bytes).Word(1).NewClass("CDataXyz");
  ByteWriter badReference;
  // The list announces one object, but its tag refers back to object number 5 while nothing has
  // been read yet, so there is nothing the reference could resolve to.
  badReference.Raw(BuildHeader(Header(300)).bytes).Word(1).Word(0x0005);
  const Case cases[] = {
      {"empty file", ""},
      {"too short for a header", std::string("JwwData.\x2C\x01\x00\x00", 12)},
      {"cut inside the block list", whole.substr(0, whole.size() - 3)},
      {"unregistered class", unknownClass.str()},
      {"reference to an object not read", badReference.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DrawingSlot slot;
    const std::optional<DrawingError> error = LoadFromMemory(slot, c.bytes);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, DrawingError::readFailed);
    EXPECT_FALSE(error->message.empty());
  }
}

TEST(DrawingLoad, CutInsideTheEntityListKeepsTheEntitiesBeforeTheCut) {
  const std::string whole = SmallDrawing();
  const size_t entityList = BuildHeader(Header(300).WithMemo("line1\r\nline2")).bytes.size();
  // Offset just behind the first entity: count word 2, tag 14, and a version 300 line of 45 bytes
  // (base 13 plus four doubles). Cutting 20 bytes later passes the text's 15-byte tag and ends 5
  // bytes into its base record, so the text has been started but must not appear in the list.
  const size_t afterLine = entityList + 2 + 14 + 45;
  DrawingSlot slot;
  const std::optional<DrawingError> error = LoadFromMemory(slot, whole.substr(0, afterLine + 20));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind, DrawingError::readFailed);
  ASSERT_EQ(slot.entityList.GetCount(), 1u);
  EXPECT_NE(dynamic_cast<CDataSen*>(slot.entityList.GetAt(0)), nullptr);
  EXPECT_TRUE(slot.blockList.IsEmpty());
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
}

// Counts CountedLine destructor runs across the whole program, so a test sets it to zero before
// building its drawing.
int g_destroyed = 0;
class CountedLine : public CDataSen {
 public:
  ~CountedLine() override { ++g_destroyed; }
};

// A file that notes how many counted objects were gone when it was first read.
class ObservingFile final : public CFile {
 public:
  explicit ObservingFile(std::string bytes) : m_inner("observed.jww", std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override {
    // Only the first read records the counter; -1 marks that no read has happened yet. Later reads
    // leave the value alone, so it shows the state before any new data reached the slot.
    if (destroyedAtFirstRead < 0) destroyedAtFirstRead = g_destroyed;
    return m_inner.Read(buffer, count);
  }
  void Write(const void* buffer, size_t count) override { m_inner.Write(buffer, count); }
  uint64_t GetLength() const override { return m_inner.GetLength(); }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_inner.GetFilePath(); }

  int destroyedAtFirstRead = -1;

 private:
  MemoryFile m_inner;
};

TEST(DrawingLoad, SecondLoadDestroysTheFirstDrawingBeforeReading) {
  for (const bool secondLoads : {true, false}) {
    SCOPED_TRACE(secondLoads);
    // The first pass leaves the counter at 3; without this reset the second pass would observe 6.
    g_destroyed = 0;
    DrawingSlot slot;
    slot.entityList.AddTail(std::make_unique<CountedLine>());
    slot.entityList.AddTail(std::make_unique<CountedLine>());
    auto definition = std::make_unique<CDataList>();
    // This line is owned by the block definition, not by the slot's lists directly. It is counted
    // only if destroying the block list also destroys what its definitions hold, which makes the
    // expected total 2 + 1 = 3.
    definition->m_listData.AddTail(std::make_unique<CountedLine>());
    slot.blockList.AddTail(std::move(definition));

    ObservingFile file(secondLoads ? SmallDrawing() : std::string());
    EXPECT_EQ(slot.LoadFrom(file).has_value(), !secondLoads);
    EXPECT_EQ(file.destroyedAtFirstRead, 3);
    // A failed load does not bring the old drawing back: with the empty file the two old lines are
    // gone and nothing replaces them.
    EXPECT_EQ(slot.entityList.GetCount(), secondLoads ? 2u : 0u);
  }
}

TEST(DrawingLoadHeader, KeepsOnlyTheHeaderAndRefusesToSaveUntilAFullLoad) {
  const std::string bytes = SmallDrawing() + "tail";
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);  // a drawing to replace

  MemoryFile file("drawing.jww", bytes);
  ASSERT_EQ(slot.LoadHeader(file), std::nullopt);
  EXPECT_TRUE(slot.HoldsHeaderOnly());
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
  EXPECT_EQ(slot.kiso.m_nVersion, 300u);
  EXPECT_TRUE(slot.entityList.IsEmpty());
  EXPECT_TRUE(slot.blockList.IsEmpty());
  EXPECT_TRUE(slot.trailingBytes.empty());

  // Saving now would write a drawing without its entities: refused before a byte is written.
  MemoryFile memory;
  const std::optional<DrawingError> refused = slot.SaveTo(memory);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->kind, DrawingError::writeFailed);
  EXPECT_TRUE(memory.Bytes().empty());

  // The same file object has already been read by LoadHeader, so it must be rewound before the
  // full load can find the signature.
  file.SeekToBegin();
  ASSERT_EQ(slot.LoadFrom(file), std::nullopt);
  EXPECT_FALSE(slot.HoldsHeaderOnly());
  EXPECT_EQ(SaveToMemory(slot), bytes);
}

TEST(DrawingLoadHeader, FailsAsTheLoadFails) {
  // A header-only read that fails leaves nothing that could be saved by mistake either.
  const std::string cut = SmallDrawing().substr(0, SmallDrawing().size() - 3);
  DrawingSlot slot;
  // This file is named differently from the one in LoadFromMemory, so the equal messages below
  // also require that the text does not contain the path. The cut lies far behind the header,
  // which means LoadHeader has to read the lists too in order to fail here.
  MemoryFile quickFile("cut.jww", cut);
  const std::optional<DrawingError> quick = slot.LoadHeader(quickFile);
  DrawingSlot full;
  const std::optional<DrawingError> loaded = LoadFromMemory(full, cut);
  ASSERT_TRUE(quick.has_value() && loaded.has_value());
  EXPECT_EQ(quick->kind, DrawingError::readFailed);
  EXPECT_EQ(quick->message, loaded->message);
  EXPECT_FALSE(slot.HoldsHeaderOnly());
}

// A save into a file that fails at any write: the failure is the save's, with its cause, and
// the slot is untouched by it (the next save writes the whole drawing). Whatever the failed
// file holds, the writer that made it throws it away.
TEST(DrawingSave, FailureAtAnyPointIsAWriteFailureAndLeavesTheSlotAsItWas) {
  DrawingRecipe recipe;
  recipe.entities = 300;
  recipe.memo = "old memo";
  const std::string original = GenerateDrawingBytes(recipe);
  // The cases below need more than one 4096-byte buffer: a second write call must exist, and
  // offsets 4095 and 4096 must fall on either side of a buffer boundary.
  ASSERT_GT(original.size(), 3u * 4096u);
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, original), std::nullopt);
  slot.kiso.m_strMemo = "new memo";
  const std::string saved = SaveToMemory(slot);

  auto atByte = [](uint64_t offset) {
    FaultyCFile::Faults f;
    f.failWriteAtByte = offset;
    return f;
  };
  auto atCall = [](size_t call) {
    FaultyCFile::Faults f;
    f.failWriteCall = call;
    return f;
  };
  FaultyCFile::Faults noMemory;
  noMemory.outOfMemoryAtWriteCall = 2;
  const struct {
    const char* label;
    FaultyCFile::Faults faults;
    const char* cause;
  } cases[] = {
      {"first byte", atByte(0), "no space at byte 0"},
      {"inside the header", atByte(100), "no space at byte 100"},
      {"end of the first buffer", atByte(4095), "no space at byte 4095"},
      {"start of the second buffer", atByte(4096), "no space at byte 4096"},
      {"inside the entities", atByte(saved.size() / 2), "no space at byte"},
      {"last byte", atByte(saved.size() - 1), "no space at byte"},
      {"first write", atCall(1), "write call 1"},
      {"second write", atCall(2), "write call 2"},
      {"memory at the second write", noMemory, "out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryFile target;
    FaultyCFile faulty(target, c.faults);
    const std::optional<DrawingError> error = slot.SaveTo(faulty);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, DrawingError::writeFailed);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    // Exactly one fault shows that the planned failure was really reached and that the save did
    // not run into it again while unwinding.
    EXPECT_EQ(faulty.Injected(), 1u);
    EXPECT_EQ(slot.kiso.m_strMemo, "new memo");
    // Compares the whole drawing after each failure, so damage from one case cannot pass unnoticed
    // into the next. Using EXPECT_TRUE keeps a mismatch from printing both binary strings.
    EXPECT_TRUE(SaveToMemory(slot) == saved);
  }
}

}  // namespace
}  // namespace jww
