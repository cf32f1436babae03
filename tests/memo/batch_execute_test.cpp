// "実　行" in batches whose flushes are grouped: a failure of any step of one drawing in the
// middle of a batch fails that drawing alone (old bytes, "■" kept, its message) and the others
// of the batch are written, or, past the point of no return, leaves it for the next run to
// finish; results and messages come in table order; and a process that dies at any call
// leaves every drawing old or new, and after the next run's recovery every version from before
// the run in the drawing or its backup, and nothing else.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "durable/run.h"
#include "memo/batch_execute.h"
#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

// Hidden files in a folder; none when it does not exist.
std::set<std::string> HiddenIn(const std::string& folder) {
  std::set<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const std::string& name : TempDir::NamesIn(folder)) {
    if (name.front() == '.') names.insert(name);
  }
  return names;
}

// What a backup folder holds besides the backups once every run in it ended well: its lock.
const std::set<std::string> kLockOnly = {".tav1.lock"};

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
    files.fault = nullptr;
    files.keepLog = true;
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
    logFrom = files.Log().size();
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

  // The calls of the run so far that `test` takes.
  size_t CallsOfTheRun(const CallTest& test) const { return CountCalls(files, test, logFrom); }

  // The flush of the drawings' own folder.
  CallTest FlushOfTheFolder() const {
    const std::string folder = dir.Folder().substr(0, dir.Folder().size() - 1);
    return Is("sync folder", Named(folder.substr(folder.find_last_of("/\\") + 1)));
  }

  // What the next run in the folder does first: it takes the backup folder's lock and recovers
  // what earlier runs left there, then ends.
  static void RecoverAsTheNextRun(const std::string& backupFolder) {
    durable::Run next(platform::Env::Native());
    const platform::Result<durable::Session*> entered = next.Enter(backupFolder);
    ASSERT_TRUE(entered) << entered.GetStatus().Message();
    const platform::Status ended = next.EndIdleSessions();
    EXPECT_TRUE(ended.IsOk()) << ended.Message();
  }

  const std::vector<std::string> kNames = {"d1.jww", "d2.jww", "d3.jww",
                                           "d4.jww", "d5.jww", "d6.jww"};
  std::vector<std::string> oldBytes;
  std::vector<std::string> newBytes;
  size_t logFrom = 0;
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
  // Each new version flushed once, and each drawing's own file, which becomes its backup.
  EXPECT_EQ(CallsOfTheRun(Is("sync", NewVersionOf())), kNames.size());
  for (const std::string& name : kNames) EXPECT_EQ(CallsOfTheRun(Is("sync", Named(name))), 1u);
  // Folders a few times for the whole batch, not once per drawing. Bak: the journal's name, the
  // drawings' files given their second names there before they are replaced, their backup
  // names after. The drawings' folder once they have their new versions.
  EXPECT_EQ(CallsOfTheRun(Is("sync folder", Named("Bak"))), 3u);
  EXPECT_EQ(CallsOfTheRun(FlushOfTheFolder()), 1u);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
  EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
}

// A failure at one step of the third drawing, in the middle of the batch. Up to the new
// version taking the drawing's place, the drawing and its older backup stay as they were;
// after it, the old version is safe in Bak under a name of its own and the row is unfinished.
TEST_F(BatchExecuteTest, AFailingStepInTheMiddleOfABatchFailsThatDrawingAlone) {
  const std::string third = kNames[2];
  const std::string backupFailed = third + std::string(kMsgSuffixBackupFailed);
  const std::string writeFailed(kMsgWriteFailed);
  const struct {
    const char* step;
    CallTest call;
    ExecuteOutcome outcome;
    std::string message;
  } cases[] = {
      {"the new version's write", Is("write", NewVersionOf(third)), ExecuteOutcome::saveFailed,
       writeFailed},
      {"the new version's flush", Is("sync", NewVersionOf(third)), ExecuteOutcome::saveFailed,
       writeFailed},
      {"keeping the drawing's file in Bak", MakesOldVersion(third), ExecuteOutcome::backupFailed,
       backupFailed},
      {"the new version taking the drawing's place", Is("replace", NewVersionOf(third)),
       ExecuteOutcome::saveFailed, writeFailed},
      {"the old version taking the backup's name", Is("rename", OldVersionOf(third)),
       ExecuteOutcome::unfinished, third + std::string(kMsgSuffixUnfinished)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    Prepare();
    size_t injected = 0;
    files.fault = Noting(FailEvery(c.call), injected);
    std::vector<RowResult> results;
    ASSERT_EQ(RunOneBatch(&results), (std::vector<size_t>{0, 1, 2, 3, 4, 5}))
        << "every drawing reported, in table order";
    files.fault = nullptr;
    // Once, or again when the run's end tries to finish what failed.
    EXPECT_GE(injected, 1u);
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      if (i != 2) {
        EXPECT_EQ(results[i].outcome, ExecuteOutcome::written);
        EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
        EXPECT_EQ(Bytes("Bak/" + kNames[i]), oldBytes[i]);
        EXPECT_EQ(doc.entries[i].mark1, kDone);
        continue;
      }
      EXPECT_EQ(results[i].outcome, c.outcome) << results[i].reason;
      EXPECT_NE(results[i].reason.find("(injected)"), std::string::npos) << results[i].reason;
      EXPECT_EQ(Bytes("Bak/" + kNames[i]), "previous " + kNames[i]);
      EXPECT_EQ(doc.entries[i].line1, SjisText("new " + kNames[i]));
      EXPECT_EQ(doc.entries[i].memo, SjisText(kNames[i] + "\r\ntwo"));
      if (c.outcome != ExecuteOutcome::unfinished) {
        EXPECT_EQ(Bytes(kNames[i]), oldBytes[i]);
        EXPECT_EQ(doc.entries[i].mark1, kChanged);
      } else {
        EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
        EXPECT_EQ(doc.entries[i].mark1, kFailed);
      }
    }
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
    if (c.outcome != ExecuteOutcome::unfinished) {
      EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
      continue;
    }
    // The old version under its own name, and the journal that tells the next run about it.
    std::string kept;
    for (const std::string& name : HiddenIn(dir.PathOf("Bak"))) {
      if (OldVersionOf(third)(name)) kept = name;
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Bytes("Bak/" + kept), oldBytes[2]);
    EXPECT_NE(results[2].reason.find(kept), std::string::npos) << results[2].reason;
    RecoverAsTheNextRun(dir.PathOf("Bak"));
    EXPECT_EQ(Bytes("Bak/" + third), oldBytes[2]);
    EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
  }
}

// The drawing's own file becomes its backup: when it cannot be flushed, the backup failed, and
// the row says so, as it says so when a copy cannot be.
TEST_F(BatchExecuteTest, AFailedFlushOfTheFileThatBecomesTheBackupIsTheBackupsFailure) {
  const std::string third = kNames[2];
  files.fault = FailEvery(Is("sync", Named(third)));
  std::vector<RowResult> results;
  RunOneBatch(&results);
  ASSERT_EQ(results.size(), kNames.size());
  EXPECT_EQ(results[2].outcome, ExecuteOutcome::backupFailed) << results[2].reason;
  EXPECT_EQ(window.messages, std::vector<std::string>{third + std::string(kMsgSuffixBackupFailed)});
  EXPECT_EQ(Bytes(third), oldBytes[2]);
  EXPECT_EQ(Bytes("Bak/" + third), "previous " + third);
}

// Another program saves the fourth drawing after it was prepared, before the batch puts it in
// place: its version stays, the row reads "×", the rest of the batch is written.
TEST_F(BatchExecuteTest, ADrawingSavedByAnotherProgramWhileItsBatchWaitedIsKept) {
  const std::string fourth = dir.PathOf(kNames[3]);
  // Just before the batch looks at the drawing again, once its new version is on the disk.
  files.fault = RunBefore(
      Is("info", Named(kNames[3])),
      [&] {
        TempDir::WriteBytes(fourth + ".other", "theirs");
        ASSERT_EQ(::rename((fourth + ".other").c_str(), fourth.c_str()), 0);
      },
      Is("sync", NewVersionOf(kNames[3])));
  std::vector<RowResult> results;
  RunOneBatch(&results);
  EXPECT_EQ(results[3].outcome, ExecuteOutcome::changedOnDisk);
  EXPECT_EQ(Bytes(kNames[3]), "theirs");
  EXPECT_EQ(doc.entries[3].mark1, kFailed);
  EXPECT_EQ(window.messages,
            std::vector<std::string>{kNames[3] + std::string(kMsgSuffixChangedOnDisk)});
  for (const size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
  // The bytes that were read are the backup: the other program's save made them the old
  // version's last name.
  EXPECT_EQ(Bytes("Bak/" + kNames[3]), oldBytes[3]);
  EXPECT_TRUE(HiddenIn(dir.Folder()).empty());
  EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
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
  EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
}

// The process dies at each call of the run in turn (a child process ends there, between two
// system calls). Every drawing is then old or new, and a new drawing's old bytes are in Bak,
// as its backup or under a name of their own. The next run in the folder recovers: afterwards
// every drawing is old or new with every version from before the run in the drawing or its
// backup, each drawing has one name, and the folder and Bak hold only the drawings, their
// backups and the lock.
TEST_F(BatchExecuteTest, ADeathAtAnyCallLeavesOldOrNewDrawingsAndTheNextRunKeepsEveryVersion) {
  // A clean run first, to learn how many calls a run makes.
  const size_t before = files.Calls();
  RunOneBatch();
  const size_t calls = files.Calls() - before;
  for (size_t i = 0; i < kNames.size(); ++i) ASSERT_EQ(Bytes(kNames[i]), newBytes[i]);

  bool completed = false;
  for (size_t k = 1; !completed && k <= calls + 1; ++k) {
    SCOPED_TRACE("death at call " + std::to_string(k) + " of " + std::to_string(calls));
    Prepare();
    files.keepLog = false;
    const size_t start = files.Calls();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      files.dieAt = start + k;
      files.exitAtDeath = 99;
      RunOneBatch();
      std::_Exit(3);  // no death: the run went through every call
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(WEXITSTATUS(status) == 99 || WEXITSTATUS(status) == 3) << WEXITSTATUS(status);
    completed = WEXITSTATUS(status) == 3;

    std::vector<std::string> hiddenInBak;
    for (const std::string& name : HiddenIn(dir.PathOf("Bak"))) {
      hiddenInBak.push_back(Bytes("Bak/" + name));
    }
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const std::string now = Bytes(kNames[i]);
      const std::string backup = Bytes("Bak/" + kNames[i]);
      ASSERT_TRUE(now == oldBytes[i] || now == newBytes[i]) << "neither old nor new";
      ASSERT_TRUE(backup == oldBytes[i] || backup == "previous " + kNames[i]) << "inexact backup";
      if (now == newBytes[i]) {
        EXPECT_TRUE(backup == oldBytes[i] || std::find(hiddenInBak.begin(), hiddenInBak.end(),
                                                       oldBytes[i]) != hiddenInBak.end())
            << "replaced before its old bytes were safe in Bak";
      }
    }
    if (completed) {
      for (size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
      EXPECT_EQ(HiddenIn(dir.PathOf("Bak")), kLockOnly);
    }

    RecoverAsTheNextRun(dir.PathOf("Bak"));

    std::set<std::string> expectedInBak = kLockOnly;
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const std::string now = Bytes(kNames[i]);
      const std::string backup = Bytes("Bak/" + kNames[i]);
      ASSERT_TRUE(now == oldBytes[i] || now == newBytes[i]) << "neither old nor new";
      if (now == newBytes[i]) {
        EXPECT_EQ(backup, oldBytes[i]) << "the next run left the old version without its name";
      } else {
        EXPECT_EQ(backup, "previous " + kNames[i]) << "the backup of an untouched drawing changed";
      }
      EXPECT_EQ(std::filesystem::hard_link_count(dir.PathOf(kNames[i])), 1u);
      expectedInBak.insert(kNames[i]);
    }
    std::set<std::string> expectedInFolder(kNames.begin(), kNames.end());
    expectedInFolder.insert("Bak");
    EXPECT_EQ(TempDir::NamesIn(dir.Folder()), expectedInFolder);
    EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), expectedInBak);
    if (HasFailure()) break;
  }
  EXPECT_TRUE(completed);
}

// Files that look like those this program makes, but that no journal lists (another program's,
// or older ones), are never taken for a run's leftovers.
TEST_F(BatchExecuteTest, FilesNoJournalListsAreLeftAlone) {
  const std::vector<std::string> strangers = {".d1.jww.tav1-0123abcd.new", ".d2.jww.tav1-77.old",
                                              ".tav1-journal-feed"};
  for (const std::string& name : strangers) {
    TempDir::WriteBytes(dir.PathOf(name), "not this run's " + name);
    // Bak's journals are read by the next run: a file of that name there is one.
    if (!AJournal()(name)) TempDir::WriteBytes(dir.PathOf("Bak/" + name), "not this run's " + name);
  }
  RunOneBatch();
  for (size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(Bytes(kNames[i]), newBytes[i]);
  for (const std::string& name : strangers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Bytes(name), "not this run's " + name);
    if (!AJournal()(name)) {
      EXPECT_EQ(Bytes("Bak/" + name), "not this run's " + name);
    }
  }
}

}  // namespace
}  // namespace tav1::test
