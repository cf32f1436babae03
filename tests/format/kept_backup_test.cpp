// The backup of a drawing that a new file replaces is the drawing's own file, moved into the
// backup folder once the new file has its name: no byte is written twice, every byte,
// permission and time is kept, the backup never follows a later change of the drawing, and
// a run that ends between the steps leaves the old file where a later run puts it in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "format/file_services.h"
#include "format/temp_name.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using jww::FileServices;
using jww::FileStatus;
using jww::StagedCopy;

FileServices& Native() { return FileServices::Native(); }

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

void ReplaceWith(const std::string& path, const std::string& bytes) {
  auto replacement = Native().CreateReplacement(path);
  replacement->Write(bytes.data(), bytes.size());
  replacement->Commit();
}

// A drawing "plan.jww" (permissions 0604, a modification time of its own) and an older
// backup in Bak.
class KeptBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Native().CreateDirectory(dir.PathOf("Bak")).IsOk());
    MakeDrawing("plan.jww");
  }

  void MakeDrawing(const std::string& name) {
    TempDir::WriteBytes(dir.PathOf(name), "the drawing " + name);
    TempDir::WriteBytes(dir.PathOf("Bak/" + name), "previous " + name);
    ASSERT_EQ(::chmod(dir.PathOf(name).c_str(), 0604), 0);
    const timespec times[2] = {{981173106, 0}, {981173106, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.PathOf(name).c_str(), times, 0), 0);
  }

  // The backup started, flushed and given its temporary name.
  std::unique_ptr<StagedCopy> StartAndName(const std::string& name) {
    FileStatus status;
    std::unique_ptr<StagedCopy> backup = Native().StartBackupOfReplaced(
        dir.PathOf(name), dir.PathOf("Bak/" + name), std::nullopt, status);
    EXPECT_TRUE(backup) << status.Message();
    if (!backup) return backup;
    EXPECT_TRUE(backup->Flush().IsOk());
    std::string folder;
    EXPECT_TRUE(backup->CommitInFolder(folder).IsOk());
    EXPECT_EQ(folder, dir.PathOf("Bak"));
    return backup;
  }

  TempDir dir;
};

TEST_F(KeptBackupTest, TheReplacedDrawingsOwnFileBecomesItsBackup) {
  const std::string drawing = dir.PathOf("plan.jww");
  const ino_t oldFile = StatusOf(drawing).st_ino;
  std::unique_ptr<StagedCopy> backup = StartAndName("plan.jww");

  // Until the drawing is replaced, the backup is a second name of its file, hidden, and the
  // older backup is still in place.
  const std::set<std::string> names = TempDir::NamesIn(dir.PathOf("Bak"));
  ASSERT_EQ(names.size(), 2u);
  const std::string hidden = *names.begin();
  EXPECT_EQ(jww::OriginalNameOfKept(hidden), "plan.jww");
  EXPECT_EQ(StatusOf(dir.PathOf("Bak/" + hidden)).st_ino, oldFile);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/plan.jww")), "previous plan.jww");

  ReplaceWith(drawing, "new");
  std::string folder;
  ASSERT_TRUE(backup->Settle(folder).IsOk());
  EXPECT_EQ(folder, dir.PathOf("Bak"));
  backup.reset();

  const struct stat kept = StatusOf(dir.PathOf("Bak/plan.jww"));
  EXPECT_EQ(kept.st_ino, oldFile);
  EXPECT_EQ(kept.st_nlink, 1u);
  EXPECT_EQ(kept.st_mode & 07777, 0604u);
  EXPECT_EQ(kept.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(kept.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/plan.jww")), "the drawing plan.jww");
  EXPECT_EQ(TempDir::ReadBytes(drawing), "new");
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{"plan.jww"});
}

// A drawing that keeps its name after all gets a backup with bytes of its own; one whose
// backup is dropped before it is settled keeps the older backup and no second name.
TEST_F(KeptBackupTest, ADrawingThatKeepsItsNameNeverSharesItsFileWithTheBackup) {
  const std::string drawing = dir.PathOf("plan.jww");
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled" : "dropped unsettled");
    std::unique_ptr<StagedCopy> backup = StartAndName("plan.jww");
    if (settled) {
      std::string folder;
      ASSERT_TRUE(backup->Settle(folder).IsOk());
    }
    backup.reset();
    EXPECT_EQ(StatusOf(drawing).st_nlink, 1u);
    EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{"plan.jww"});
    TempDir::WriteBytes(drawing, "changed in place");
    EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/plan.jww")),
              settled ? "the drawing plan.jww" : "previous plan.jww");
    EXPECT_EQ(StatusOf(dir.PathOf("Bak/plan.jww")).st_mode & 07777, 0604u);
    TempDir::WriteBytes(drawing, "the drawing plan.jww");
    TempDir::WriteBytes(dir.PathOf("Bak/plan.jww"), "previous plan.jww");
  }
}

// A drawing with other names, or one whose name a later run could not give back to a kept
// file: a plain copy, named at once, that does not follow the drawing.
TEST_F(KeptBackupTest, WhereTheFileCannotBeMovedAsideTheBackupIsACopy) {
  const std::string longName = std::string(jww::kMaxTempBaseName, 'x') + ".jww";
  MakeDrawing(longName);
  ASSERT_EQ(::link(dir.PathOf("plan.jww").c_str(), dir.PathOf("other name.jww").c_str()), 0);
  for (const std::string& name : {std::string("plan.jww"), longName}) {
    SCOPED_TRACE(name.size());
    std::unique_ptr<StagedCopy> backup = StartAndName(name);
    EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/" + name)), "the drawing " + name);
    EXPECT_NE(StatusOf(dir.PathOf("Bak/" + name)).st_ino, StatusOf(dir.PathOf(name)).st_ino);
    std::string folder;
    ASSERT_TRUE(backup->Settle(folder).IsOk());
    EXPECT_EQ(folder, "");
  }
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), (std::set<std::string>{"plan.jww", longName}));
}

// A run that ended between the steps (here a child process that ends at once): the next
// run gives the old file of a replaced drawing the backup's name, unless the backup there is
// a later version, and takes a second name of a drawing that kept its own away.
TEST_F(KeptBackupTest, ALaterRunPutsWhatAnEndedRunKeptInPlace) {
  for (const std::string name : {"kept.jww", "replaced.jww", "newer backup.jww"}) {
    MakeDrawing(name);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<StagedCopy> backups[] = {StartAndName("kept.jww"), StartAndName("replaced.jww"),
                                             StartAndName("newer backup.jww")};
    ReplaceWith(dir.PathOf("replaced.jww"), "new");
    ReplaceWith(dir.PathOf("newer backup.jww"), "new");
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(TempDir::NamesIn(dir.PathOf("Bak")).size(), 7u)
      << "three kept files beside four backups";
  // Meanwhile a later version of the third drawing was backed up (a clock tick later: the
  // file system's change times are as coarse as that).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TempDir::WriteBytes(dir.PathOf("Bak/newer backup.jww"), "a later backup");

  const jww::InterruptScope laterRun;
  Native().RemoveLeftovers(dir.PathOf("Bak"));
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")),
            (std::set<std::string>{"plan.jww", "kept.jww", "replaced.jww", "newer backup.jww"}));
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/kept.jww")), "previous kept.jww");
  EXPECT_EQ(StatusOf(dir.PathOf("kept.jww")).st_nlink, 1u);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/replaced.jww")), "the drawing replaced.jww");
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/newer backup.jww")), "a later backup");
}

TEST(KeptNameTest, OnlyAKeptFilesNameGivesTheNameItIsToTake) {
  const struct {
    std::string name;
    std::string original;
  } cases[] = {
      {".plan.jww.tav1-123.aB3xYz.kept", "plan.jww"},
      {".a.tav1-b.jww.tav1-9.000000.kept", "a.tav1-b.jww"},
      {".plan.jww.tav1-123.aB3xYz", ""},       // a temporary copy, not a kept file
      {".plan.jww.tav1-123.aB3xY.kept", ""},   // five characters
      {".plan.jww.tav1-x12.aB3xYz.kept", ""},  // no process number
      {"plan.jww.tav1-123.aB3xYz.kept", ""},   // not hidden
      {"." + std::string(jww::kMaxTempBaseName, 'x') + ".tav1-1.aB3xYz.kept", ""},  // cut
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jww::OriginalNameOfKept(c.name), c.original) << c.name;
  }
}

}  // namespace
}  // namespace tav1::test
