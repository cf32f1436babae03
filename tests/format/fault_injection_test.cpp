// Failures of the file layer in the middle of a drawing's save and load: every write of a
// save (first, middle, last; at the first, a middle and the last byte), the flush, the
// rename and the creation of the replacement, and every read of a load (also memory running
// out at a read). After each the
// drawing on disk holds its old bytes or its complete new bytes, never anything between,
// no temporary file is left beside it, and the error names what failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/file_services.h"
#include "format/list_scan.h"
#include "format/memory_file.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_file_services.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using Faults = FaultyFileServices::Faults;

// The memo string sits right after the 8-byte magic and the version DWORD.
constexpr size_t kMemoOffset = 12;

std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class DrawingFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrawingRecipe recipe;
    recipe.version = 600;
    recipe.memo = kOldMemo;
    recipe.entities = 300;  // several archive buffers, so a save is many writes
    recipe.blocks = 3;
    path = folder.PathOf("drawing.jww");
    WriteDrawingFile(recipe, path);
    oldBytes = TempDir::ReadBytes(path);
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
    ASSERT_FALSE(slot.Load(path, jww::FileServices::Native()));
    slot.kiso.m_strMemo = newMemo;
  }

  const std::string kOldMemo = "old memo\r\nsecond line";
  TempDir folder;
  std::string path;
  std::string oldBytes;
  std::string newMemo;
  std::string newBytes;
};

TEST_F(DrawingFaultTest, EveryFailedStepOfASaveLeavesTheOldBytes) {
  // A clean save first, to learn how many writes and bytes a save takes.
  jww::DrawingSlot slot;
  LoadAndEdit(slot);
  FaultyFileServices counting;
  ASSERT_FALSE(slot.Save(path, counting));
  ASSERT_EQ(TempDir::ReadBytes(path), newBytes);
  const size_t writes = counting.counts().writeCalls;
  const uint64_t bytes = counting.counts().bytesWritten;
  ASSERT_GE(writes, 3u);
  ASSERT_EQ(bytes, newBytes.size());

  struct Case {
    const char* name;
    Faults faults;
    jww::DrawingError::Kind kind;
    const char* cause;  // part of the error's message
  };
  const auto withFault = [](auto set) {
    Faults faults;
    set(faults);
    return faults;
  };
  const Case cases[] = {
      {"first write", withFault([](Faults& f) { f.failWriteCall = 1; }),
       jww::DrawingError::writeFailed, "write call 1"},
      {"middle write", withFault([&](Faults& f) { f.failWriteCall = writes / 2 + 1; }),
       jww::DrawingError::writeFailed, "write call"},
      {"last write", withFault([&](Faults& f) { f.failWriteCall = writes; }),
       jww::DrawingError::writeFailed, "write call"},
      {"first byte", withFault([](Faults& f) { f.failWriteAtByte = 0; }),
       jww::DrawingError::writeFailed, "no space at byte 0"},
      {"middle byte", withFault([&](Faults& f) { f.failWriteAtByte = bytes / 2; }),
       jww::DrawingError::writeFailed, "no space at byte"},
      {"last byte", withFault([&](Faults& f) { f.failWriteAtByte = bytes - 1; }),
       jww::DrawingError::writeFailed, "no space at byte"},
      {"flush", withFault([](Faults& f) { f.failCommit = FaultyFileServices::CommitStep::flush; }),
       jww::DrawingError::writeFailed, "flush"},
      {"rename",
       withFault([](Faults& f) { f.failCommit = FaultyFileServices::CommitStep::rename; }),
       jww::DrawingError::writeFailed, "rename"},
      {"create", withFault([](Faults& f) { f.failCreateReplacement = true; }),
       jww::DrawingError::openFailed, "create replacement"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::WriteBytes(path, oldBytes);
    FaultyFileServices faulty;
    faulty.faults = c.faults;

    const std::optional<jww::DrawingError> error = slot.Save(path, faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    EXPECT_EQ(faulty.counts().injected.size(), 1u);
    EXPECT_EQ(faulty.counts().commits, 0u);
    EXPECT_TRUE(TempDir::ReadBytes(path) == oldBytes) << "the old bytes are gone";
    EXPECT_EQ(FolderListing(folder.Folder()), std::vector<std::string>{"drawing.jww"});

    // The slot is untouched by the failure: the next save writes the whole new drawing.
    ASSERT_FALSE(slot.Save(path, jww::FileServices::Native()));
    EXPECT_TRUE(TempDir::ReadBytes(path) == newBytes);
  }
}

TEST_F(DrawingFaultTest, ADiskFullMidWriteStillLeavesTheOldBytes) {
  // Every byte offset that starts or ends an archive buffer, and the ones around it: the
  // failing write has put out part of its bytes before it fails.
  jww::DrawingSlot slot;
  LoadAndEdit(slot);
  for (uint64_t offset : {uint64_t{4095}, uint64_t{4096}, uint64_t{4097}, uint64_t{8191}}) {
    SCOPED_TRACE(offset);
    TempDir::WriteBytes(path, oldBytes);
    FaultyFileServices faulty;
    faulty.faults.failWriteAtByte = offset;
    ASSERT_TRUE(slot.Save(path, faulty));
    EXPECT_EQ(faulty.counts().bytesWritten, offset);
    EXPECT_TRUE(TempDir::ReadBytes(path) == oldBytes);
    EXPECT_EQ(FolderListing(folder.Folder()), std::vector<std::string>{"drawing.jww"});
  }
}

TEST_F(DrawingFaultTest, EveryFailedReadOfALoadIsReportedAndChangesNothingOnDisk) {
  FaultyFileServices counting;
  {
    jww::DrawingSlot slot;
    ASSERT_FALSE(slot.Load(path, counting));
  }
  const size_t reads = counting.counts().readCalls;
  ASSERT_GE(reads, 3u);

  struct Case {
    const char* name;
    std::function<void(Faults&)> set;
    jww::DrawingError::Kind kind;
    const char* cause;
  };
  const Case cases[] = {
      {"open", [](Faults& f) { f.failOpenForReading = true; }, jww::DrawingError::openFailed,
       "open for reading"},
      {"first read", [](Faults& f) { f.failReadCall = 1; }, jww::DrawingError::readFailed,
       "read call 1"},
      {"middle read", [&](Faults& f) { f.failReadCall = reads / 2 + 1; },
       jww::DrawingError::readFailed, "read call"},
      {"last read", [&](Faults& f) { f.failReadCall = reads; }, jww::DrawingError::readFailed,
       "read call"},
      // Memory that runs out anywhere in a load fails this drawing only.
      {"out of memory at the first read", [](Faults& f) { f.outOfMemoryAtReadCall = 1; },
       jww::DrawingError::readFailed, "out of memory while reading at byte 0"},
      {"out of memory at a middle read",
       [&](Faults& f) { f.outOfMemoryAtReadCall = reads / 2 + 1; }, jww::DrawingError::readFailed,
       "out of memory while reading at byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileServices faulty;
    c.set(faulty.faults);
    jww::DrawingSlot slot;

    const std::optional<jww::DrawingError> error = slot.Load(path, faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    EXPECT_TRUE(TempDir::ReadBytes(path) == oldBytes);

    // The same slot loads the file completely once the reads succeed again, and writes it
    // back byte for byte.
    ASSERT_FALSE(slot.Load(path, jww::FileServices::Native()));
    jww::MemoryFile saved;
    ASSERT_FALSE(slot.SaveTo(saved));
    EXPECT_TRUE(saved.Bytes() == oldBytes);
  }
}

TEST_F(DrawingFaultTest, AFailedOpenOrReadOfAHeaderOnlyReadIsReported) {
  const struct {
    const char* name;
    std::function<void(Faults&)> set;
    jww::DrawingError::Kind kind;
    const char* cause;
  } cases[] = {
      {"open", [](Faults& f) { f.failOpenForReading = true; }, jww::DrawingError::openFailed,
       "open for reading"},
      {"the read", [](Faults& f) { f.failReadCall = 1; }, jww::DrawingError::readFailed,
       "read call 1"},
      {"out of memory at the read", [](Faults& f) { f.outOfMemoryAtReadCall = 1; },
       jww::DrawingError::readFailed, "no memory to read a file of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileServices faulty;
    c.set(faulty.faults);
    jww::DrawingSlot slot;

    const std::optional<jww::DrawingError> error = slot.LoadHeader(path, faulty);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
    EXPECT_FALSE(slot.HoldsHeaderOnly());
    EXPECT_TRUE(TempDir::ReadBytes(path) == oldBytes);
    ASSERT_FALSE(slot.LoadHeader(path, jww::FileServices::Native()));
    EXPECT_EQ(slot.kiso.m_strMemo, kOldMemo);
  }
}

// The walk of a drawing many blocks long: its counts, a failure of any of its reads and a cut
// inside it come out as the full load has them.
TEST(LargeDrawingHeaderRead, TheWalkOverManyBlocksKeepsTheCountsAndReportsEachFailedRead) {
  TempDir folder;
  DrawingRecipe recipe;
  recipe.version = 600;
  recipe.memo = "memo";
  recipe.blocks = 5;
  recipe.entities = tav1::test::EntitiesForSize(recipe, 9u << 20);
  const std::string path = folder.PathOf("large.jww");
  WriteDrawingFile(recipe, path);
  const std::string bytes = TempDir::ReadBytes(path);
  ASSERT_GT(bytes.size(), 5u << 20);

  jww::DrawingSlot full;
  ASSERT_FALSE(full.Load(path, jww::FileServices::Native()));
  jww::DrawingSlot quick;
  ASSERT_FALSE(quick.LoadHeader(path, jww::FileServices::Native()));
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
    FaultyFileServices faulty;
    faulty.faults.failReadCall = call;
    jww::DrawingSlot slot;
    const std::optional<jww::DrawingError> error = slot.LoadHeader(path, faulty);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find("read call " + std::to_string(call)), std::string::npos)
        << error->message;
    EXPECT_FALSE(slot.HoldsHeaderOnly());
  }
  {
    FaultyFileServices faulty;
    faulty.faults.outOfMemoryAtReadCall = reads / 2;
    jww::DrawingSlot slot;
    const std::optional<jww::DrawingError> error = slot.LoadHeader(path, faulty);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
    EXPECT_NE(error->message.find("out of memory while reading at byte"), std::string::npos)
        << error->message;
  }

  // Cut inside a block, and at a block's end: the load's verdict.
  for (const size_t cut : {bytes.size() - 1000, 20 * kBlock}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string cutPath = folder.PathOf("cut.jww");
    TempDir::WriteBytes(cutPath, bytes.substr(0, cut));
    jww::DrawingSlot cutFull;
    const std::optional<jww::DrawingError> loaded = cutFull.Load(cutPath, jww::FileServices::Native());
    jww::DrawingSlot cutQuick;
    const std::optional<jww::DrawingError> checked =
        cutQuick.LoadHeader(cutPath, jww::FileServices::Native());
    ASSERT_TRUE(loaded && checked);
    EXPECT_EQ(checked->message, loaded->message);
  }
}

}  // namespace
}  // namespace tav1::test
