// "実　行" over the system's own files, where a batch's flushes run while the next
// batch is prepared: over many batches every drawing gets exactly the bytes a load and a save
// give it and its backup holds its old bytes, a drawing that cannot be read fails alone, a
// cancel leaves the rows before it done and the others untouched, and no temporary file
// stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "memo/memo_commands.h"
#include "memo/memo_messages.h"
#include "memo/tav1_doc.h"
#include "platform/env.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// Forty drawings: the run's batches hold 4, 8, 16 and 12 of them.
constexpr size_t kDrawings = 40;

std::string NameOf(size_t i) { return "d" + std::to_string(i + 10) + ".jww"; }

// What a full load, the new memo and a save make of `bytes`.
std::string LoadedAndSaved(const std::string& bytes, const std::string& memo) {
  jww::DrawingSlot slot;
  jww::MemoryFile source("<drawing>", bytes);
  EXPECT_FALSE(slot.LoadFrom(source));
  slot.kiso.m_strMemo = memo;
  jww::MemoryFile saved;
  EXPECT_FALSE(slot.SaveTo(saved));
  return saved.Bytes();
}

// Files whose names begin with a dot: the run's own files (the backup folder's lock among them).
std::vector<std::string> HiddenFilesIn(const std::string& folder) {
  std::vector<std::string> hidden;
  if (!std::filesystem::is_directory(folder)) return hidden;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') hidden.push_back(name);
  }
  return hidden;
}

class BatchOverlapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> paths;
    for (size_t i = 0; i < kDrawings; ++i) {
      DrawingRecipe recipe;
      recipe.memo = "old\r\ntwo";
      recipe.entities = 30;
      recipe.seed = i + 1;
      paths.push_back(dir.PathOf(NameOf(i)));
      WriteDrawingFile(recipe, paths.back());
      oldBytes.push_back(TempDir::ReadBytes(paths.back()));
    }
    window.chooserAnswers.push_back(paths);
    commands.OnAddFiles();
    ASSERT_EQ(doc.entries.size(), kDrawings);
    // Typed row by row, the grid scrolled to each in turn.
    for (size_t i = 0; i < kDrawings; ++i) {
      commands.ScrollTo(static_cast<int>(i));
      const int gridRow = static_cast<int>(i) - commands.topIndex;
      ASSERT_TRUE(commands.SetLineFromUser(gridRow, 1, SjisText("new " + std::to_string(i))));
    }
  }

  void ExpectWritten(size_t i) {
    SCOPED_TRACE(NameOf(i));
    EXPECT_TRUE(TempDir::ReadBytes(dir.PathOf(NameOf(i))) ==
                LoadedAndSaved(oldBytes[i], "new " + std::to_string(i) + "\r\ntwo"));
    EXPECT_TRUE(TempDir::ReadBytes(dir.PathOf("Bak/" + NameOf(i))) == oldBytes[i]);
    EXPECT_EQ(doc.entries[i].mark1, Mark::done);
  }

  void ExpectUntouched(size_t i) {
    SCOPED_TRACE(NameOf(i));
    EXPECT_TRUE(TempDir::ReadBytes(dir.PathOf(NameOf(i))) == oldBytes[i]);
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/" + NameOf(i))));
    EXPECT_EQ(doc.entries[i].mark1, Mark::changed);
  }

  void ExpectNoTemporaryFiles() {
    EXPECT_TRUE(HiddenFilesIn(dir.Folder()).empty());
    EXPECT_EQ(HiddenFilesIn(dir.PathOf("Bak")), std::vector<std::string>{".tav1.lock"});
  }

  TempDir dir;
  RecordingWindow window;
  CTav1Doc doc{platform::Env::Native()};
  MemoCommands commands{doc, window};
  std::vector<std::string> oldBytes;
};

TEST_F(BatchOverlapTest, EveryDrawingOfEveryBatchIsWrittenWithItsBackup) {
  commands.OnExecute();
  for (size_t i = 0; i < kDrawings; ++i) ExpectWritten(i);
  EXPECT_TRUE(window.messages.empty());
  ExpectNoTemporaryFiles();
}

TEST_F(BatchOverlapTest, ADrawingThatCannotBeReadFailsAlone) {
  // One in the first batch, one in a batch prepared while another is flushed.
  for (const size_t gone : {2u, 21u}) std::filesystem::remove(dir.PathOf(NameOf(gone)));
  commands.OnExecute();
  for (size_t i = 0; i < kDrawings; ++i) {
    if (i != 2 && i != 21) {
      ExpectWritten(i);
      continue;
    }
    SCOPED_TRACE(NameOf(i));
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf(NameOf(i))));
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/" + NameOf(i))));
    EXPECT_EQ(doc.entries[i].mark1, Mark::failed);
  }
  EXPECT_EQ(window.messages, NotWrittenMessages({{NameOf(2), kMsgReasonNotReadable},
                                                 {NameOf(21), kMsgReasonNotReadable}}));
  ExpectNoTemporaryFiles();
}

TEST_F(BatchOverlapTest, ACancelLeavesTheRowsBeforeItDoneAndTheOthersUntouched) {
  window.stopAtProgress = 10;  // inside the second batch, while the first one is flushed
  commands.OnExecute();
  for (size_t i = 0; i < kDrawings; ++i) {
    if (i < 10) {
      ExpectWritten(i);
    } else {
      ExpectUntouched(i);
    }
  }
  ExpectNoTemporaryFiles();
}

}  // namespace
}  // namespace tav1::test
