// Failures of the open file under a drawing's save and load: every write of a save (first,
// middle, last; at the first, a middle and the last byte; memory running out), and every read
// of a load and of a header-only read (also memory running out at a read). Each is the save's
// or the load's own failure, naming its cause, and leaves the slot able to save or load again.
// What becomes of the files on disk is the writer's part (tests/memo/fault_injection_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/list_scan.h"
#include "format/memory_file.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_cfile.h"

namespace tav1::test {
namespace {

using Faults = FaultyCFile::Faults;

// The memo string sits right after the 8-byte magic and the version DWORD.
constexpr size_t kMemoOffset = 12;

class DrawingFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrawingRecipe recipe;
    recipe.version = 600;
    recipe.memo = kOldMemo;
    recipe.entities = 300;  // several archive buffers, so a save is many writes
    recipe.blocks = 3;
    oldBytes = GenerateDrawingBytes(recipe);
    ASSERT_EQ(oldBytes.substr(kMemoOffset, 1 + kOldMemo.size()),
              std::string(1, static_cast<char>(kOldMemo.size())) + kOldMemo);

    // The new memo is 300 bytes long, so its length prefix grows from one byte to FF 2C 01:
    // the new file is the old one with only the memo string exchanged.
    newMemo = std::string(300, 'm');
    newBytes = oldBytes.substr(0, kMemoOffset) + "\xFF\x2C\x01" + newMemo +
               oldBytes.substr(kMemoOffset + 1 + kOldMemo.size());
  }

  // Loads the drawing and gives it the new memo.
  void LoadAndEdit(jww::DrawingSlot& slot) {
    jww::MemoryFile file("drawing.jww", oldBytes);
    ASSERT_FALSE(slot.LoadFrom(file));
    slot.kiso.m_strMemo = newMemo;
  }

  const std::string kOldMemo = "old memo\r\nsecond line";
  std::string oldBytes;
  std::string newMemo;
  std::string newBytes;
};

TEST_F(DrawingFaultTest, EveryFailedWriteOfASaveIsReportedAndLeavesTheSlotAsItWas) {
  // A clean save first, to learn how many writes and bytes a save takes.
  jww::DrawingSlot slot;
  LoadAndEdit(slot);
  jww::MemoryFile clean;
  FaultyCFile counting(clean);
  ASSERT_FALSE(slot.SaveTo(counting));
  ASSERT_TRUE(clean.Bytes() == newBytes);
  const size_t writes = counting.WriteCalls();
  const uint64_t bytes = counting.BytesWritten();
  ASSERT_GE(writes, 3u);
  ASSERT_EQ(bytes, newBytes.size());

  const auto withFault = [](auto set) {
    Faults faults;
    set(faults);
    return faults;
  };
  const struct {
    const char* name;
    Faults faults;
    const char* cause;  // part of the error's message
  } cases[] = {
      {"first write", withFault([](Faults& f) { f.failWriteCall = 1; }), "write call 1"},
      {"middle write", withFault([&](Faults& f) { f.failWriteCall = writes / 2 + 1; }),
       "write call"},
      {"last write", withFault([&](Faults& f) { f.failWriteCall = writes; }), "write call"},
      {"first byte", withFault([](Faults& f) { f.failWriteAtByte = 0; }), "no space at byte 0"},
      {"middle byte", withFault([&](Faults& f) { f.failWriteAtByte = bytes / 2; }),
       "no space at byte"},
      {"last byte", withFault([&](Faults& f) { f.failWriteAtByte = bytes - 1; }),
       "no space at byte"},
      {"out of memory at a middle write",
       withFault([&](Faults& f) { f.outOfMemoryAtWriteCall = writes / 2 + 1; }),
       "out of memory"},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jww::MemoryFile target;
    FaultyCFile faulty(target, c.faults);

    const std::optional<jww::DrawingError> error = slot.SaveTo(faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::writeFailed);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    EXPECT_EQ(faulty.Injected(), 1u);

    // The slot is untouched by the failure: the next save writes the whole new drawing.
    jww::MemoryFile again;
    ASSERT_FALSE(slot.SaveTo(again));
    EXPECT_TRUE(again.Bytes() == newBytes);
  }
}

TEST_F(DrawingFaultTest, ADiskFullMidWriteHasPutOutOnlyTheBytesBeforeIt) {
  // Every byte offset that starts or ends an archive buffer, and the ones around it: the
  // failing write has put out part of its bytes before it fails.
  jww::DrawingSlot slot;
  LoadAndEdit(slot);
  for (uint64_t offset : {uint64_t{4095}, uint64_t{4096}, uint64_t{4097}, uint64_t{8191}}) {
    SCOPED_TRACE(offset);
    jww::MemoryFile target;
    Faults faults;
    faults.failWriteAtByte = offset;
    FaultyCFile faulty(target, faults);
    ASSERT_TRUE(slot.SaveTo(faulty));
    EXPECT_EQ(faulty.BytesWritten(), offset);
    EXPECT_TRUE(target.Bytes() == newBytes.substr(0, offset));
  }
}

TEST_F(DrawingFaultTest, EveryFailedReadOfALoadIsReported) {
  size_t reads = 0;
  {
    jww::MemoryFile file("drawing.jww", oldBytes);
    FaultyCFile counting(file);
    jww::DrawingSlot slot;
    ASSERT_FALSE(slot.LoadFrom(counting));
    reads = counting.ReadCalls();
  }
  ASSERT_GE(reads, 3u);

  const struct {
    const char* name;
    std::function<void(Faults&)> set;
    const char* cause;
  } cases[] = {
      {"first read", [](Faults& f) { f.failReadCall = 1; }, "read call 1"},
      {"middle read", [&](Faults& f) { f.failReadCall = reads / 2 + 1; }, "read call"},
      {"last read", [&](Faults& f) { f.failReadCall = reads; }, "read call"},
      // Memory that runs out anywhere in a load fails this drawing only.
      {"out of memory at the first read", [](Faults& f) { f.outOfMemoryAtReadCall = 1; },
       "out of memory while reading at byte 0"},
      {"out of memory at a middle read",
       [&](Faults& f) { f.outOfMemoryAtReadCall = reads / 2 + 1; },
       "out of memory while reading at byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Faults faults;
    c.set(faults);
    jww::MemoryFile file("drawing.jww", oldBytes);
    FaultyCFile faulty(file, faults);
    jww::DrawingSlot slot;

    const std::optional<jww::DrawingError> error = slot.LoadFrom(faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;

    // The same slot loads the file completely once the reads succeed again, and writes it
    // back byte for byte.
    jww::MemoryFile again("drawing.jww", oldBytes);
    ASSERT_FALSE(slot.LoadFrom(again));
    jww::MemoryFile saved;
    ASSERT_FALSE(slot.SaveTo(saved));
    EXPECT_TRUE(saved.Bytes() == oldBytes);
  }
}

TEST_F(DrawingFaultTest, AFailedReadOfAHeaderOnlyReadIsReported) {
  const struct {
    const char* name;
    std::function<void(Faults&)> set;
    const char* cause;
  } cases[] = {
      {"the read", [](Faults& f) { f.failReadCall = 1; }, "read call 1"},
      {"out of memory at the read", [](Faults& f) { f.outOfMemoryAtReadCall = 1; },
       "no memory to read a file of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Faults faults;
    c.set(faults);
    jww::MemoryFile file("drawing.jww", oldBytes);
    FaultyCFile faulty(file, faults);
    jww::DrawingSlot slot;

    const std::optional<jww::DrawingError> error = slot.LoadHeader(faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    EXPECT_FALSE(slot.HoldsHeaderOnly());
    jww::MemoryFile again("drawing.jww", oldBytes);
    ASSERT_FALSE(slot.LoadHeader(again));
    EXPECT_EQ(slot.kiso.m_strMemo, kOldMemo);
  }
}

// The walk of a drawing many blocks long: its counts, a failure of any of its reads and a cut
// inside it come out as the full load has them.
TEST(LargeDrawingHeaderRead, TheWalkOverManyBlocksKeepsTheCountsAndReportsEachFailedRead) {
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.memo = "memo";
  recipe.blocks = 5;
  recipe.entities = tav1::test::EntitiesForSize(recipe, 9u << 20);
  const std::string bytes = GenerateDrawingBytes(recipe);
  ASSERT_GT(bytes.size(), 5u << 20);
  const auto loadHeader = [&](jww::DrawingSlot& slot, const std::string& drawing,
                              const Faults& faults) {
    jww::MemoryFile file("large.jww", drawing);
    FaultyCFile faulty(file, faults);
    return slot.LoadHeader(faulty);
  };

  jww::DrawingSlot full;
  jww::MemoryFile fullFile("large.jww", bytes);
  ASSERT_FALSE(full.LoadFrom(fullFile));
  jww::DrawingSlot quick;
  ASSERT_FALSE(loadHeader(quick, bytes, {}));
  EXPECT_TRUE(quick.HoldsHeaderOnly());
  EXPECT_EQ(quick.EntityCount(), full.EntityCount());
  EXPECT_EQ(quick.BlockCount(), full.BlockCount());
  EXPECT_EQ(quick.kiso.m_strMemo, full.kiso.m_strMemo);

  // The reads are of a block each: the header's block, then the walk's blocks up to the one
  // holding the end of the lists.
  constexpr size_t kBlock = jww::ScanStream::kBlockBytes;
  const size_t reads = (bytes.size() + kBlock - 1) / kBlock;
  for (const size_t call : {size_t{2}, reads / 2, reads}) {
    SCOPED_TRACE("read call " + std::to_string(call));
    Faults faults;
    faults.failReadCall = call;
    jww::DrawingSlot slot;
    const std::optional<jww::DrawingError> error = loadHeader(slot, bytes, faults);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find("read call " + std::to_string(call)), std::string::npos)
        << error->message;
    EXPECT_FALSE(slot.HoldsHeaderOnly());
  }
  {
    Faults faults;
    faults.outOfMemoryAtReadCall = reads / 2;
    jww::DrawingSlot slot;
    const std::optional<jww::DrawingError> error = loadHeader(slot, bytes, faults);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find("out of memory while reading at byte"), std::string::npos)
        << error->message;
  }

  // Cut inside a block, and at a block's end: the load's verdict.
  for (const size_t cut : {bytes.size() - 1000, 20 * kBlock}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string cutBytes = bytes.substr(0, cut);
    jww::DrawingSlot cutFull;
    jww::MemoryFile cutFile("cut.jww", cutBytes);
    const std::optional<jww::DrawingError> loaded = cutFull.LoadFrom(cutFile);
    jww::DrawingSlot cutQuick;
    const std::optional<jww::DrawingError> checked = loadHeader(cutQuick, cutBytes, {});
    ASSERT_TRUE(loaded && checked);
    EXPECT_EQ(checked->message, loaded->message);
  }
}

}  // namespace
}  // namespace tav1::test
