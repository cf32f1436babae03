// The rewrite of a drawing's memo by splicing, held against the full load and save: wherever
// the splice writes a drawing, its bytes are exactly those of Load, a new memo and Save; every
// form that a save would write otherwise is left to the full path.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_cfile.h"
#include "tests/support/hand_bytes.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::DrawingRecipe;
using tav1::test::FaultyCFile;
using tav1::test::GenerateDrawingBytes;
using tav1::test::Header;
using tav1::test::entity::AppendBase;

// Twelve bytes against the three of "old": both fit a one-byte length, so in a hand-made drawing
// everything behind the memo moves nine bytes on.
const std::string kNewMemo = "\x90\x56\x82\xB5\x82\xA2\r\n\x83\x81\x83\x82";  // 新しい\r\nメモ

// Each byte string is filled only when its flag is set. A false flag with an empty string
// therefore means that path produced no drawing, not that it wrote an empty one.
struct BothPaths {
  bool fullLoads = false;
  std::string fullBytes;  // Load, the new memo, Save
  bool spliced = false;
  std::string splicedBytes;
};

// Rewrites `bytes` with kNewMemo both ways.
BothPaths RewriteBothWays(const std::string& bytes, const std::string& memo = kNewMemo) {
  BothPaths both;
  {
    // This path has its own slot and its own source, so nothing it loads can reach the splice
    // below and make the two results agree.
    DrawingSlot full;
    MemoryFile source("<drawing>", bytes);
    // The load returns an optional error, hence the negation: no error means the drawing loaded. A
    // failure is recorded rather than reported, because some cases feed drawings that must not
    // load.
    both.fullLoads = !full.LoadFrom(source);
    if (both.fullLoads) {
      full.kiso.m_strMemo = memo;
      MemoryFile saved;
      EXPECT_FALSE(full.SaveTo(saved));
      both.fullBytes = saved.Bytes();
    }
  }
  DrawingSlot slot;
  MemoryFile source("<drawing>", bytes);
  // A load error and a refusal by CanSplice end alike, with spliced left false. The caller states
  // which outcome it expects.
  if (slot.LoadForRewrite(source) || !slot.CanSplice()) return both;
  slot.kiso.m_strMemo = memo;
  MemoryFile target;
  const DrawingSlot::SpliceResult splice = slot.SpliceInto(source, target);
  // Once CanSplice has agreed, the splice may still decline with notVouched. Any other kind fails
  // the test, since no fault is injected into these in-memory files.
  if (splice.kind != DrawingSlot::SpliceResult::written) {
    EXPECT_EQ(splice.kind, DrawingSlot::SpliceResult::notVouched) << splice.message;
    return both;
  }
  both.spliced = true;
  both.splicedBytes = target.Bytes();
  return both;
}

// A declined splice has no bytes to compare, so the check ends there, and callers that care about
// fullLoads must test it themselves. Sizes are compared first to give a readable difference; the
// contents are compared as a bool, so a mismatch does not print whole drawings.
void ExpectSameBytes(const BothPaths& both, bool expectSpliced) {
  EXPECT_EQ(both.spliced, expectSpliced);
  if (!both.spliced) return;
  ASSERT_TRUE(both.fullLoads) << "spliced a drawing that does not load";
  ASSERT_EQ(both.splicedBytes.size(), both.fullBytes.size());
  EXPECT_TRUE(both.splicedBytes == both.fullBytes) << "the splice wrote other bytes";
}

TEST(Splice, GeneratedDrawingsOfEveryVersionAndKindGiveTheSaveBytes) {
  // Neighbouring values such as 350 and 351, or 419 and 420, stand on either side of a change in
  // the record layout.
  for (const uint32_t version : {200u, 222u, 223u, 224u, 225u, 229u, 230u, 299u, 300u, 350u,
                                 351u, 419u, 420u, 600u, 700u}) {
    for (const bool nulls : {false, true}) {
      for (const bool oddDoubles : {false, true}) {
        SCOPED_TRACE("version " + std::to_string(version) + (nulls ? ", nulls" : "") +
                     (oddDoubles ? ", odd doubles" : ""));
        DrawingRecipe recipe;
        recipe.version = version;
        recipe.memo = "一行目\r\n二行目\r\n三行目";
        recipe.entities = 200;
        recipe.blocks = 5;
        // The four combinations within a version get different seeds: version 600 uses 600, 601,
        // 602 and 603.
        recipe.seed = version + (nulls ? 1 : 0) + (oddDoubles ? 2 : 0);
        recipe.nullElements = nulls;
        recipe.oddDoubles = oddDoubles;
        ExpectSameBytes(RewriteBothWays(GenerateDrawingBytes(recipe)), true);
      }
    }
  }
}

TEST(Splice, AMemoOfAnyLengthAndADrawingOfManyBlocksGiveTheSaveBytes) {
  const struct {
    const char* name;
    size_t entities;
    // The memo written in place of "old". 300 bytes need the prefix FF 2C 01, and 70000 bytes need
    // FF FF FF 70 11 01 00, so the part behind the memo moves by a different distance in each
    // case.
    std::string memo;
  } cases[] = {
      {"empty memo", 50, ""},
      {"memo with a word prefix", 50, std::string(300, 'm')},
      {"memo with a long prefix", 50, std::string(70000, 'm')},
      // Records and strings cross the edges of the blocks the file is read in.
      {"drawing of several blocks", 60000, "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingRecipe recipe;
    recipe.entities = c.entities;
    recipe.blocks = 7;
    recipe.memo = "old";
    const std::string bytes = GenerateDrawingBytes(recipe);
    ExpectSameBytes(RewriteBothWays(bytes, c.memo), true);
  }
}

// A drawing written by hand: the header with equal reserved values (as a save writes them),
// then `lists`.
std::string HandDrawing(uint32_t version, const std::function<void(ByteWriter&)>& lists,
                        std::string memo = "old") {
  ByteWriter b;
  b.Raw(BuildHeader(Header(version).WithReserved(7).WithMemo(std::move(memo))).bytes);
  // The callback writes the counts as well as the elements, entity list first and block list
  // second. Two zero WORDs make a drawing with no elements.
  lists(b);
  return b.str();
}

// Writes the record alone. The caller must put the class tag before it, either a new class or a
// reference such as 0x8001.
void Line(ByteWriter& b, uint32_t v) {
  AppendBase(b, v, 1, 1);
  b.Double(1).Double(2).Double(3).Double(4);
}

TEST(Splice, TheNewFileIsTheHeaderWithTheNewMemoAndTheOldListsByHand) {
  constexpr uint32_t v = 600;
  const auto lists = [](ByteWriter& b) {
    b.Word(3).NewClass("CDataSen");
    Line(b, v);
    b.Word(0x8001);
    Line(b, v);
    b.Word(0);                                   // a null element
    b.Word(1).NewClass("CDataList");             // class 4, object 5
    AppendBase(b, v, 1, 1);
    // The definition's own list holds one element. Its tag 0x8001 still means class 1 from the
    // entity list, because numbering runs on across both lists.
    b.DWord(1).DWord(0).DWord(946684800).Str("部品").Word(1).Word(0x8001);
    Line(b, v);
    // Bytes behind the block list belong to the drawing too, and both paths must carry them over
    // unchanged.
    b.Raw("after the lists");
  };
  const BothPaths both = RewriteBothWays(HandDrawing(v, lists));
  ExpectSameBytes(both, true);
  // The check above only shows that the two paths agree. This one holds the result against bytes
  // built without either, so an error common to both would show.
  EXPECT_TRUE(both.splicedBytes == HandDrawing(v, lists, kNewMemo));
}

TEST(Splice, FormsASaveWritesOtherwiseAreLeftToTheFullPath) {
  constexpr uint32_t v = 600;
  const struct {
    const char* name;
    std::function<void(ByteWriter&)> lists;
    // Whether the full path accepts the drawing. The splice must decline in every case, including
    // the damaged ones that nothing can load.
    bool loads;
  } cases[] = {
      {"a small count in the long form",
       [](ByteWriter& b) {
         // A count of 1 fits a WORD, so a save writes 01 00 where this has FF FF 01 00 00 00.
         b.Word(0xFFFF).DWord(1).NewClass("CDataSen");
         Line(b, v);
         b.Word(0);
       },
       true},
      {"a short string with a WORD prefix",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataList");
         AppendBase(b, v, 1, 1);
         // The name is stored as FF 02 00 "ab", which a save shortens to 02 "ab". The last WORD is
         // the count of the definition's own empty list; the block list's count follows
         // separately.
         b.DWord(1).DWord(0).DWord(0).Byte(0xFF).Word(2).Raw("ab").Word(0);
         b.Word(0);
       },
       true},
      {"a string of a WORD's length with a DWORD prefix",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataList");
         AppendBase(b, v, 1, 1);
         // 300 fits a WORD, so a save writes the prefix FF 2C 01 in place of these seven bytes.
         b.DWord(1).DWord(0).DWord(0).Byte(0xFF).Word(0xFFFF).DWord(300).Raw(std::string(300, 'n'));
         b.Word(0).Word(0);
       },
       true},
      {"a class number in the long tag form",
       [](ByteWriter& b) {
         b.Word(2).NewClass("CDataSen");
         Line(b, v);
         // Refers to class 1, which a save writes as the short tag 0x8001.
         b.Word(0x7FFF).DWord(0x80000001u);
         Line(b, v);
         b.Word(0);
       },
       true},
      {"a null element in the long tag form",
       [](ByteWriter& b) { b.Word(1).Word(0x7FFF).DWord(0).Word(0); }, true},
      {"a class declared twice",
       [](ByteWriter& b) {
         b.Word(2).NewClass("CDataSen");
         Line(b, v);
         // A save declares a class once and would write 0x8001 here.
         b.NewClass("CDataSen");
         Line(b, v);
         b.Word(0);
       },
       true},
      {"a versionable class under another schema",
       [](ByteWriter& b) {
         // A new-class tag spelled out: the FFFF mark, the schema, the name's length and the name.
         b.Word(1).Word(0xFFFF).Word(2).Word(8).Raw("CDataSen");
         Line(b, v);
         b.Word(0);
       },
       true},
      {"a text stored as 16-bit units that Shift_JIS holds",
       [](ByteWriter& b) {
         b.Word(1).NewClass("CDataMoji");
         AppendBase(b, v, 1, 1);
         b.Double(0).Double(0).Double(9).Double(0).DWord(0).Double(2.5).Double(2.5).Double(0)
             .Double(0);
         // Written low byte first, these give FF FE FF 01 41 00, which a save turns into the byte
         // string 01 41.
         b.Str("f").Byte(0xFF).Word(0xFFFE).Byte(1).Word(u'A');
         b.Word(0);
       },
       true},
      {"lists cut short", [](ByteWriter& b) { b.Word(2).NewClass("CDataSen"); }, false},
      {"an unknown class", [](ByteWriter& b) { b.Word(1).NewClass("CDataXyz"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BothPaths both = RewriteBothWays(HandDrawing(v, c.lists));
    // Checked here because ExpectSameBytes returns before looking at fullLoads when nothing was
    // spliced.
    EXPECT_EQ(both.fullLoads, c.loads);
    ExpectSameBytes(both, false);
  }
}

TEST(Splice, AHeaderASaveWritesOtherwiseIsLeftToTheFullPath) {
  const auto lists = [](ByteWriter& b) { b.Word(0).Word(0); };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"reserved values that differ", BuildHeader(Header(600)).bytes + std::string(4, '\0')},
      {"other leading bytes", BuildHeader(Header(600).WithReserved(7).WithMagic("JwwDataX")).bytes +
                                  std::string(4, '\0')},
      {"a memo stored as 16-bit units that Shift_JIS holds", [] {
         const std::string plain = BuildHeader(Header(600).WithReserved(7).WithMemo("A")).bytes;
         // The memo's prefix and byte "01 41" become the marked form FF FE FF 01 41 00.
         const size_t memoAt = 12;
         // Two bytes go out and six come in, so skipping memoAt + 2 resumes right behind the old
         // memo. The four zero bytes are the two empty list counts.
         return plain.substr(0, memoAt) + std::string("\xFF\xFE\xFF\x01\x41\x00", 6) +
                plain.substr(memoAt + 2) + std::string(4, '\0');
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BothPaths both = RewriteBothWays(c.bytes);
    EXPECT_TRUE(both.fullLoads);
    ExpectSameBytes(both, false);
  }
  // The control: the same empty lists under a header in the saved form are spliced, so the
  // refusals above come from the header.
  ExpectSameBytes(RewriteBothWays(HandDrawing(600, lists)), true);
}

// A drawing of several megabytes is read, walked and written block by block: a read or a
// write failing in the middle of it is reported as the splice's own failure, with its cause.
TEST(Splice, AReadOrWriteFailingInsideALargeDrawingIsTheSplicesFailure) {
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.blocks = 5;
  recipe.memo = "old";
  recipe.entities = tav1::test::EntitiesForSize(recipe, 6u << 20);
  const std::string bytes = GenerateDrawingBytes(recipe);

  struct Run {
    DrawingSlot::SpliceResult splice;
    size_t reads = 0;
    size_t writes = 0;
  };
  // Each run builds new files and a new slot, so a fault leaves nothing behind for the next. The
  // read count covers the load as well as the splice, since both use the same source.
  auto splice = [&](const FaultyCFile::Faults& readFaults, const FaultyCFile::Faults& writeFaults) {
    MemoryFile file("drawing.jww", bytes);
    FaultyCFile source(file, readFaults);
    MemoryFile written;
    FaultyCFile target(written, writeFaults);
    DrawingSlot slot;
    Run run;
    EXPECT_FALSE(slot.LoadForRewrite(source));
    EXPECT_TRUE(slot.CanSplice());
    slot.kiso.m_strMemo = kNewMemo;
    run.splice = slot.SpliceInto(source, target);
    run.reads = source.ReadCalls();
    run.writes = target.WriteCalls();
    return run;
  };
  const Run clean = splice({}, {});
  ASSERT_EQ(clean.splice.kind, DrawingSlot::SpliceResult::written) << clean.splice.message;
  // The failing read is placed at half the count and must fall after the load, which is expected
  // to succeed. More than eight calls puts it at the fourth or later.
  ASSERT_GT(clean.reads, 8u);

  FaultyCFile::Faults readFails;
  readFails.failReadCall = clean.reads / 2;
  FaultyCFile::Faults writeFails;
  writeFails.failWriteAtByte = bytes.size() / 2;
  FaultyCFile::Faults noMemory;
  // The added one keeps the call number above zero even for a single write: 1 / 2 + 1 is 1, and
  // five writes give 3.
  noMemory.outOfMemoryAtWriteCall = clean.writes / 2 + 1;
  const struct {
    const char* name;
    FaultyCFile::Faults reads;
    FaultyCFile::Faults writes;
    DrawingSlot::SpliceResult::Kind kind;
    std::string cause;
  } cases[] = {
      {"a read in the middle", readFails, {}, DrawingSlot::SpliceResult::readFailed,
       "read call " + std::to_string(clean.reads / 2)},
      {"a write in the middle", {}, writeFails, DrawingSlot::SpliceResult::writeFailed,
       "no space at byte"},
      {"memory for a write", {}, noMemory, DrawingSlot::SpliceResult::writeFailed, "out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Run run = splice(c.reads, c.writes);
    EXPECT_EQ(run.splice.kind, c.kind) << run.splice.message;
    // The kind alone could come from some other failure; finding the injected cause in the message
    // ties it to this fault.
    EXPECT_NE(run.splice.message.find(c.cause), std::string::npos) << run.splice.message;
  }
}

}  // namespace
}  // namespace jww
