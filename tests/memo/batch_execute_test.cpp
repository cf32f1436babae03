// "実　行" in batches whose flushes are grouped: a failure of any copy, flush or rename in
// the middle of a batch fails that drawing alone (old bytes, "■" kept, its message), the
// others of the batch are written; results and messages come in table order; and a crash at
// any step leaves every drawing old or new, every backup exact, and only temporary files
// that the next run removes.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "memo/batch_execute.h"
#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

// Hidden files (temporary files) in a folder; none when it does not exist.
std::vector<std::string> HiddenIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

// Six drawings d1..d6, memo "<name>\r\ntwo", line 1 of each edited; Bak holds an older backup
// of each ("previous <name>").
class BatchExecuteTest : public MemoFilesTest {
 protected:
  void SetUp() override { Prepare(); }

  // The drawings, their older backups and the edited table afresh, without faults.
  void Prepare() {
    doc.entries.clear();
    oldBytes.clear();
    newBytes.clear();
    files.faults = {};
    files.ResetCounts();
    window.messages.clear();
    std::filesystem::remove_all(dir.PathOf("Bak"));
    std::filesystem::create_directory(dir.PathOf("Bak"));
    for (const std::string& name : kNames) {
      MakeDrawing(name, name + "\r\ntwo");
      oldBytes.push_back(Bytes(name));
      newBytes.push_back(WithMemo(oldBytes.back(), name + "\r\ntwo", "new " + name + "\r\ntwo"));
      TempDir::WriteBytes(dir.PathOf("Bak/" + name), "previous " + name);
    }
    Choose(kNames);
    ASSERT_EQ(FileNames(), kNames);
    for (size_t i = 0; i < kNames.size(); ++i) {
      ASSERT_TRUE(commands.SetLineFromUser(static_cast<int>(i), 1, SjisText("new " + kNames[i])));
    }
  }

  // Runs the rows as one batch; the rows whose result came, in the order they came. Each
  // result's message is shown as it comes, as the window does.
  std::vector<size_t> RunOneBatch(std::vector<RowResult>* results = nullptr) {
    std::vector<size_t> rows(kNames.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    std::vector<size_t> order;
    BatchCallbacks callbacks;
    callbacks.backupFolder = [&](const MemoEntry&) {
      return std::optional<DrawingPath>(dir.PathOf("Bak"));
    };
    callbacks.beforeRow = [](size_t) { return true; };
    callbacks.afterRow = [&](size_t i, const RowResult& result) {
      order.push_back(i);
      if (!result.message.empty()) window.ShowMessage(result.message);
      if (results) results->push_back(result);
    };
    BatchLimits limits;
    limits.rows = kNames.size();
    limits.firstRows = kNames.size();
    ExecuteRowsInBatches(doc, rows, callbacks, limits);
    return order;
  }

  const std::vector<std::string> kNames = {"d1.jww", "d2.jww", "d3.jww",
                                           "d4.jww", "d5.jww", "d6.jww"};
  std::vector<std::string> oldBytes;
  std::vector<std::string> newBytes;
};

TEST_F(BatchExecuteTest, EveryDrawingOfAGoodBatchIsWrittenWithItsBackupAndFlushedTogether) {
  std::vector<RowResult> results;
  EXPECT_EQ(RunOneBatch(&results), (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  for (size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(results[i].outcome, ExecuteOutcome::written);
    EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
    EXPECT_EQ(Bytes("Bak/" + kNames[i]), oldBytes[i]);
    EXPECT_EQ(doc.entries[i].mark1, kDone);
    EXPECT_EQ(doc.entries[i].line1, SjisText("new " + kNames[i]));
  }
  // Each file flushed once for the whole batch; the folder once, Bak twice (the drawings'
  // files given their second names there before they are replaced, and their backup names
  // after).
  EXPECT_EQ(files.counts().folderSyncs, 3u);
  EXPECT_EQ(files.counts().copyFlushes, kNames.size());
  EXPECT_EQ(files.counts().replacementFlushes, kNames.size());
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
  EXPECT_TRUE(HiddenIn(dir.PathOf("Bak")).empty());
}

// A failure at one step of the third drawing, in the middle of the batch.
TEST_F(BatchExecuteTest, AFailingStepInTheMiddleOfABatchFailsThatDrawingAlone) {
  const std::string third = kNames[2];
  const std::string thirdPath = dir.PathOf(kNames[2]);
  const struct {
    const char* step;
    std::function<void(FaultyFileServices::Faults&)> inject;
    ExecuteOutcome outcome;
    bool backupTaken;  // the third drawing's old bytes replaced the older backup
    std::string message;
  } cases[] = {
      {"the backup copy", [](auto& f) { f.failCopyFileCalls = {3}; }, ExecuteOutcome::backupFailed,
       false, third + std::string(kMsgSuffixBackupFailed)},
      {"the backup's flush", [](auto& f) { f.failCopyFlushCalls = {3}; },
       ExecuteOutcome::backupFailed, false, third + std::string(kMsgSuffixBackupFailed)},
      {"the backup's rename", [](auto& f) { f.failCopyNameCalls = {3}; },
       ExecuteOutcome::backupFailed, false, third + std::string(kMsgSuffixBackupFailed)},
      {"the replacement's write", [&](auto& f) { f.failWritesTo = thirdPath; },
       ExecuteOutcome::saveFailed, true, std::string(kMsgWriteFailed)},
      {"the replacement's flush", [](auto& f) { f.failReplacementFlushCalls = {3}; },
       ExecuteOutcome::saveFailed, true, std::string(kMsgWriteFailed)},
      {"the replacement's rename", [](auto& f) { f.failReplacementNameCalls = {3}; },
       ExecuteOutcome::saveFailed, true, std::string(kMsgWriteFailed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    Prepare();
    c.inject(files.faults);
    std::vector<RowResult> results;
    ASSERT_EQ(RunOneBatch(&results), (std::vector<size_t>{0, 1, 2, 3, 4, 5}))
        << "every drawing reported, in table order";
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      if (i == 2) {
        EXPECT_EQ(results[i].outcome, c.outcome);
        EXPECT_EQ(Bytes(kNames[i]), oldBytes[i]);
        EXPECT_EQ(Bytes("Bak/" + kNames[i]), c.backupTaken ? oldBytes[i] : "previous " + kNames[i]);
        EXPECT_EQ(doc.entries[i].mark1, kChanged);
        EXPECT_EQ(doc.entries[i].line1, SjisText("new " + kNames[i]));
        EXPECT_EQ(doc.entries[i].memo, SjisText(kNames[i] + "\r\ntwo"));
      } else {
        EXPECT_EQ(results[i].outcome, ExecuteOutcome::written);
        EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
        EXPECT_EQ(Bytes("Bak/" + kNames[i]), oldBytes[i]);
        EXPECT_EQ(doc.entries[i].mark1, kDone);
      }
    }
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
    EXPECT_TRUE(HiddenIn(dir.PathOf("Bak")).empty());
  }
}

// Another program saves the fourth drawing after it was prepared, before the batch puts it in
// place: its version stays, the row reads "×", the rest of the batch is written.
TEST_F(BatchExecuteTest, ADrawingSavedByAnotherProgramWhileItsBatchWaitedIsKept) {
  const std::string fourth = dir.PathOf(kNames[3]);
  files.faults.beforeCommit = [&](const std::string& path) {
    if (path != fourth) return;
    TempDir::WriteBytes(fourth + ".other", "theirs");
    ASSERT_EQ(::rename((fourth + ".other").c_str(), fourth.c_str()), 0);
  };
  std::vector<RowResult> results;
  RunOneBatch(&results);
  EXPECT_EQ(results[3].outcome, ExecuteOutcome::changedOnDisk);
  EXPECT_EQ(Bytes(kNames[3]), "theirs");
  EXPECT_EQ(doc.entries[3].mark1, kFailed);
  EXPECT_EQ(window.messages,
            std::vector<std::string>{kNames[3] + std::string(kMsgSuffixChangedOnDisk)});
  for (const size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
}

// The window's execute: the results of a batch come in table order, and cancelling stops
// after the batch at hand is in place.
TEST_F(BatchExecuteTest, CancelStopsAfterTheBatchAtHandIsInPlace) {
  window.stopAtProgress = 2;  // the first batch holds four drawings
  commands.OnExecute();
  for (size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    const bool written = i < 2;
    EXPECT_EQ(Bytes(kNames[i]), written ? newBytes[i] : oldBytes[i]);
    EXPECT_EQ(doc.entries[i].mark1, written ? kDone : kChanged);
  }
  EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
  EXPECT_TRUE(HiddenIn(dir.PathOf("Bak")).empty());
}

// A crash (the process ends at once) before each disk step in turn, in a child process:
// afterwards every drawing is old or new, every backup is exact (the older one or the
// drawing's old bytes), and a new drawing's old bytes are in Bak, as its backup or under a
// temporary name; the next run gives them the backup's name and removes the temporary files
// the crash left.
TEST_F(BatchExecuteTest, ACrashAtAnyStepLeavesOldOrNewDrawingsAndExactBackups) {
  bool completed = false;
  for (size_t step = 1; !completed && step < 200; ++step) {
    SCOPED_TRACE("crash at step " + std::to_string(step));
    Prepare();
    files.faults.crashAtStep = step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RunOneBatch();
      std::_Exit(3);  // no crash: the run went through every step
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    completed = WEXITSTATUS(status) == 3;
    std::vector<std::string> inBak;
    for (const std::string& hidden : HiddenIn(dir.PathOf("Bak"))) {
      inBak.push_back(Bytes("Bak/" + hidden));
    }
    size_t written = 0;
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const std::string now = Bytes(kNames[i]);
      const std::string backup = Bytes("Bak/" + kNames[i]);
      ASSERT_TRUE(now == oldBytes[i] || now == newBytes[i]) << "neither old nor new";
      ASSERT_TRUE(backup == oldBytes[i] || backup == "previous " + kNames[i]) << "inexact backup";
      if (now == newBytes[i]) {
        EXPECT_TRUE(backup == oldBytes[i] ||
                    std::find(inBak.begin(), inBak.end(), oldBytes[i]) != inBak.end())
            << "replaced before its old bytes were safe in Bak";
        ++written;
      }
    }
    if (completed) {
      EXPECT_EQ(written, kNames.size());
      EXPECT_TRUE(inBak.empty());
    }

    // The next run: its start is after the crash, and the crashed process is gone.
    const jww::InterruptScope nextRun;
    jww::FileServices::Native().RemoveLeftovers(dir.Folder());
    jww::FileServices::Native().RemoveLeftovers(dir.PathOf("Bak"));
    EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
    EXPECT_TRUE(HiddenIn(dir.PathOf("Bak")).empty());
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const std::string backup = Bytes("Bak/" + kNames[i]);
      if (Bytes(kNames[i]) == newBytes[i]) {
        EXPECT_EQ(backup, oldBytes[i]) << "the next run left the old bytes unnamed";
      } else {
        EXPECT_TRUE(backup == oldBytes[i] || backup == "previous " + kNames[i]);
        EXPECT_EQ(std::filesystem::hard_link_count(dir.PathOf(kNames[i])), 1u);
      }
    }
  }
  EXPECT_TRUE(completed);
}

// A temporary file of a program still running (this one) is never taken for a leftover.
TEST_F(BatchExecuteTest, TemporaryFilesOfARunningProgramStay) {
  auto replacement = files.CreateReplacement(dir.PathOf(kNames[0]));
  replacement->Write("x", 1);
  const std::vector<std::string> before = HiddenIn(dir.Folder());
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0].find(".tav1-" + std::to_string(::getpid()) + "."), std::string::npos);
  const jww::InterruptScope laterRun;
  jww::FileServices::Native().RemoveLeftovers(dir.Folder());
  EXPECT_EQ(HiddenIn(dir.Folder()), before);
}

}  // namespace
}  // namespace tav1::test
