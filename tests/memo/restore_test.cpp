// Restoring a drawing from Bak: the two files exchanged, twice giving the original back, no
// backup or a damaged one leaving everything alone, and every failed step of the exchange
// leaving each file's bytes on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "memo/restore.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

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
  EXPECT_EQ(std::filesystem::directory_iterator(dir.PathOf("Bak"))->path().filename(), "a.jww");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.PathOf("Bak")),
                          std::filesystem::directory_iterator()),
            1);  // nothing left beside the backup
}

TEST_F(RestoreTest, DryRunNoBackupAndADamagedBackupTouchNothing) {
  EXPECT_EQ(RestoreFromBackup(files, DrawingPath(drawing), true).outcome, RestoreOutcome::restored);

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
  EXPECT_EQ(files.counts().copyFileCalls, 0u);
}

TEST_F(RestoreTest, EachFailedCopyLeavesBothFilesAsTheyWere) {
  // Copy 1 saves the drawing beside the backup, copy 2 puts the backup over the drawing,
  // copy 3 the saved bytes over the backup, copy 4 (after a failed 3) puts them back.
  for (size_t failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("copy " + std::to_string(failing) + " fails");
    files.ResetCounts();
    files.faults.failCopyFileCalls = {failing};
    const RestoreResult result = RestoreFromBackup(files, DrawingPath(drawing), false);
    EXPECT_EQ(result.outcome, RestoreOutcome::failed);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(Bytes("a.jww"), drawingBytes);
    EXPECT_EQ(Bytes("Bak/a.jww"), backupBytes);
    EXPECT_FALSE(std::filesystem::exists(backup + ".restoring"));
  }
  // When the way back fails too, the drawing's old bytes stay beside the backup, named.
  files.ResetCounts();
  files.faults.failCopyFileCalls = {3, 4};
  const RestoreResult result = RestoreFromBackup(files, DrawingPath(drawing), false);
  EXPECT_EQ(result.outcome, RestoreOutcome::failed);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find(backup + ".restoring"), std::string::npos) << *result.error;
  EXPECT_EQ(TempDir::ReadBytes(backup + ".restoring"), drawingBytes);
  EXPECT_EQ(Bytes("a.jww"), backupBytes);
  EXPECT_EQ(Bytes("Bak/a.jww"), backupBytes);
}

}  // namespace
}  // namespace tav1::test
