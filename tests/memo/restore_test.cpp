// Restoring a drawing from Bak: the two files exchanged, twice giving the original back, no
// backup or a damaged one leaving everything alone, and every failed step of the exchange
// leaving both versions on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "durable/run.h"
#include "memo/restore.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

// A backup folder after a run that ended well: the backup and the folder's lock.
const std::set<std::string> kBakAfterARun = {".tav1.lock", "a.jww"};

class RestoreTest : public MemoFilesTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.PathOf("Bak"));
    drawing = MakeDrawing("a.jww", "new\r\nlines");
    backup = MakeDrawing("Bak/a.jww", "old\r\nlines");
    drawingBytes = Bytes("a.jww");
    backupBytes = Bytes("Bak/a.jww");
    ASSERT_NE(drawingBytes, backupBytes);
  }

  std::string drawing;
  std::string backup;
  std::string drawingBytes;
  std::string backupBytes;
};

TEST_F(RestoreTest, ExchangesTheFilesAndASecondRestoreUndoesIt) {
  RestoreResult result = RestoreFromBackup(files, DrawingPath(drawing), false);
  EXPECT_EQ(result.outcome, RestoreOutcome::restored) << result.error.value_or("");
  EXPECT_EQ(result.backupPath, DrawingPath(backup));
  EXPECT_EQ(Bytes("a.jww"), backupBytes);
  EXPECT_EQ(Bytes("Bak/a.jww"), drawingBytes);

  result = RestoreFromBackup(files, DrawingPath(drawing), false);
  EXPECT_EQ(result.outcome, RestoreOutcome::restored);
  EXPECT_EQ(Bytes("a.jww"), drawingBytes);
  EXPECT_EQ(Bytes("Bak/a.jww"), backupBytes);
  // Nothing left beside the backup but the folder's lock.
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), kBakAfterARun);
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"Bak", "a.jww"}));
}

TEST_F(RestoreTest, DryRunNoBackupAndADamagedBackupTouchNothing) {
  files.keepLog = true;
  EXPECT_EQ(RestoreFromBackup(files, DrawingPath(drawing), true).outcome, RestoreOutcome::restored);
  EXPECT_EQ(CountCalls(files, ChangesFiles()), 0u) << "a dry run changed a file";
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{"a.jww"});

  const std::string lone = MakeDrawing("b.jww", "b");
  const RestoreResult none = RestoreFromBackup(files, DrawingPath(lone), false);
  EXPECT_EQ(none.outcome, RestoreOutcome::noBackup);
  EXPECT_NE(none.error->find("Bak/b.jww"), std::string::npos);

  TempDir::WriteBytes(backup, backupBytes.substr(0, backupBytes.size() / 2));
  const RestoreResult damaged = RestoreFromBackup(files, DrawingPath(drawing), false);
  EXPECT_EQ(damaged.outcome, RestoreOutcome::failed);
  EXPECT_NE(damaged.error->find("is no drawing"), std::string::npos) << *damaged.error;
  EXPECT_EQ(Bytes("a.jww"), drawingBytes);
  EXPECT_EQ(Bytes("Bak/a.jww"), backupBytes.substr(0, backupBytes.size() / 2));
  EXPECT_EQ(CountCalls(files, Either(Is("create", NewVersionOf()), MakesOldVersion())), 0u);
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), kBakAfterARun);
}

// A step of the exchange fails. Up to the drawing's replacement, both files stay as they were
// and nothing is left; once the drawing holds the backup's bytes, its old bytes are safe in Bak
// under a name of their own, the result says so, and the next run there names them the backup.
TEST_F(RestoreTest, EachFailedStepLeavesBothVersionsOnDisk) {
  const struct {
    const char* step;
    CallTest call;
    bool exchanged;  // the drawing holds the backup's bytes
  } cases[] = {
      {"making the new version", Is("create", NewVersionOf("a.jww")), false},
      {"writing it", Is("write", NewVersionOf("a.jww")), false},
      {"flushing it", Is("sync", NewVersionOf("a.jww")), false},
      {"keeping the drawing's file in Bak", MakesOldVersion("a.jww"), false},
      {"putting it in the drawing's place", Is("replace", NewVersionOf("a.jww"), Named("a.jww")),
       false},
      {"naming the old version the backup", Is("rename", OldVersionOf("a.jww"), Named("a.jww")),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TempDir::WriteBytes(drawing, drawingBytes);
    TempDir::WriteBytes(backup, backupBytes);
    size_t injected = 0;
    files.fault = Noting(FailEvery(c.call), injected);

    const RestoreResult result = RestoreFromBackup(files, DrawingPath(drawing), false);

    files.fault = nullptr;
    // Once, or again when the run's end tries to finish what failed.
    EXPECT_GE(injected, 1u);
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->find("(injected)"), std::string::npos) << *result.error;
    EXPECT_EQ(Bytes("Bak/a.jww"), backupBytes);
    if (!c.exchanged) {
      EXPECT_EQ(result.outcome, RestoreOutcome::failed);
      EXPECT_EQ(Bytes("a.jww"), drawingBytes);
      EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), kBakAfterARun);
      EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"Bak", "a.jww"}));
      continue;
    }
    EXPECT_EQ(result.outcome, RestoreOutcome::unfinished);
    EXPECT_EQ(Bytes("a.jww"), backupBytes);
    // The drawing's old bytes under their own name in Bak, which the error tells.
    std::string kept;
    for (const std::string& name : TempDir::NamesIn(dir.PathOf("Bak"))) {
      if (OldVersionOf("a.jww")(name)) kept = name;
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Bytes("Bak/" + kept), drawingBytes);
    EXPECT_NE(result.error->find(kept), std::string::npos) << *result.error;

    // The next run in the folder finishes the exchange.
    {
      durable::Run next(platform::Env::Native());
      ASSERT_TRUE(next.Enter(dir.PathOf("Bak")));
      EXPECT_TRUE(next.EndIdleSessions().IsOk());
    }
    EXPECT_EQ(Bytes("a.jww"), backupBytes);
    EXPECT_EQ(Bytes("Bak/a.jww"), drawingBytes);
    EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), kBakAfterARun);
  }
}

}  // namespace
}  // namespace tav1::test
