// Recovery from a journal, state by state: what an ended run can leave of one drawing (its new
// version N, its backup's temporary name K, the drawing D, its backup B), and what the next
// run makes of it. Files that no journal of this user lists are never touched.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "durable/coding.h"
#include "durable/journal_records.h"
#include "durable/recovery.h"
#include "durable/run.h"
#include "tests/support/memory_env.h"

namespace durable {
namespace {

using tav1::test::MemoryEnv;

constexpr char kJournal[] = "/w/Bak/.tav1-journal-00000000000000aa";

// The entry of d.jww as a run writes it, relative to /w/Bak.
JournalEntry Entry(Mode mode, bool committed) {
  JournalEntry entry;
  entry.number = 1;
  entry.drawing = "../d.jww";
  entry.newVersion = "../.d.jww.tav1-1.new";
  entry.backupTemp = ".d.jww.tav1-1.old";
  entry.backup = "d.jww";
  entry.committed = committed;
  entry.mode = mode;
  return entry;
}

std::string Journal(const JournalEntry& entry) {
  std::string journal = EncodeHeader() + EncodeIntent(entry);
  if (entry.committed) journal += EncodeCommit({&entry});
  return journal;
}

// What is left: "D", "N", "K" for the drawing, its new version and its temporary backup, each
// with the version it holds; "B" the backup.
struct Leftover {
  std::optional<std::string> drawing, fresh, temp, backup;
  bool tempIsDrawingsFile = false;  // K a second name of D's file
};

struct Case {
  const char* name;
  Mode mode;
  bool committed;
  Leftover before;
  Leftover after;
};

void MakeWorld(MemoryEnv& env, const Leftover& left, JournalEntry& entry) {
  env.MakeFolders("/w/Bak");
  if (left.drawing) env.WriteFile("/w/d.jww", *left.drawing);
  if (left.fresh) env.WriteFile("/w/.d.jww.tav1-1.new", *left.fresh);
  if (left.tempIsDrawingsFile) {
    env.MakeHardLink("/w/d.jww", "/w/Bak/.d.jww.tav1-1.old");
  } else if (left.temp) {
    env.WriteFile("/w/Bak/.d.jww.tav1-1.old", *left.temp);
  }
  if (left.backup) env.WriteFile("/w/Bak/d.jww", *left.backup);
  // A rewrite in place is resumed only into the file that was read.
  if (left.drawing) entry.fileNumber = env.Info("/w/d.jww")->id.file;
  env.WriteFile(kJournal, Journal(entry));
}

TEST(RecoveryTest, EachLeftoverIsFinishedOrUndoneAsItsModeSays) {
  const std::string oldV = "old version";
  const std::string newV = "new version";
  const std::string prev = "previous backup";
  const std::string half = "new vers";  // a rewrite in place cut short
  const std::string other = "another program's save";
  const std::vector<Case> cases = {
      {"not committed: what was made goes", Mode::copy, false, {oldV, newV, oldV, prev}, {oldV, {}, {}, prev}},
      {"not committed, in place: nothing was written", Mode::inPlace, false, {oldV, newV, oldV, prev}, {oldV, {}, {}, prev}},
      {"no backup, not replaced", Mode::replace, true, {oldV, newV, {}, prev}, {oldV, {}, {}, prev}},
      {"no backup, replaced", Mode::replace, true, {newV, {}, {}, prev}, {newV, {}, {}, prev}},
      {"copy, not replaced", Mode::copy, true, {oldV, newV, oldV, prev}, {oldV, {}, {}, prev}},
      {"copy, replaced: the copy becomes the backup", Mode::copy, true, {newV, {}, oldV, prev}, {newV, {}, {}, oldV}},
      {"copy, done", Mode::copy, true, {newV, {}, {}, oldV}, {newV, {}, {}, oldV}},
      {"kept, second name, not replaced", Mode::kept, true,
       {oldV, newV, {}, prev, true}, {oldV, {}, {}, prev}},
      {"kept, replaced: the old file becomes the backup", Mode::kept, true, {newV, {}, oldV, prev}, {newV, {}, {}, oldV}},
      {"kept, another program replaced D: the old file becomes the backup", Mode::kept, true,
       {other, newV, oldV, prev}, {other, {}, {}, oldV}},
      {"no backup, the drawing's name lost: the new version takes it", Mode::replace, true,
       {{}, newV, {}, prev}, {newV, {}, {}, prev}},
      {"copy, the drawing's name lost: the new version takes it", Mode::copy, true,
       {{}, newV, oldV, prev}, {newV, {}, {}, oldV}},
      {"kept, the drawing's name lost: the new version takes it", Mode::kept, true,
       {{}, newV, oldV, prev}, {newV, {}, {}, oldV}},
      {"in place, cut short: written again from N", Mode::inPlace, true, {half, newV, oldV, prev}, {newV, {}, {}, oldV}},
      {"in place, written, backup not yet named", Mode::inPlace, true, {newV, newV, oldV, prev}, {newV, {}, {}, oldV}},
      {"in place, done but N left", Mode::inPlace, true, {newV, newV, {}, oldV}, {newV, {}, {}, oldV}},
      {"in place, D removed since: its old bytes become the backup", Mode::inPlace, true,
       {{}, newV, oldV, prev}, {{}, {}, {}, oldV}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalEntry entry = Entry(c.mode, c.committed);
    entry.newSize = newV.size();
    entry.newCrc = coding::Crc32c(newV);
    MemoryEnv env;
    MakeWorld(env, c.before, entry);
    ASSERT_TRUE(RecoverBackupFolder(env, "/w/Bak").IsOk());
    EXPECT_EQ(env.ReadFile("/w/d.jww"), c.after.drawing);
    EXPECT_EQ(env.ReadFile("/w/.d.jww.tav1-1.new"), c.after.fresh);
    EXPECT_EQ(env.ReadFile("/w/Bak/.d.jww.tav1-1.old"), c.after.temp);
    EXPECT_EQ(env.ReadFile("/w/Bak/d.jww"), c.after.backup);
    EXPECT_FALSE(env.ReadFile(kJournal).has_value()) << "the journal stays";
  }
}

TEST(RecoveryTest, ANewVersionThatChangedSinceIsNotWrittenIntoTheDrawingAndTheJournalStays) {
  JournalEntry entry = Entry(Mode::inPlace, true);
  entry.newSize = 11;
  entry.newCrc = coding::Crc32c("new version");
  MemoryEnv env;
  MakeWorld(env, {"new vers", "tampered!!!", "old version", "previous"}, entry);
  const platform::Status recovered = RecoverBackupFolder(env, "/w/Bak");
  EXPECT_FALSE(recovered.IsOk());
  EXPECT_NE(recovered.Message().find("missing or changed"), std::string::npos) << recovered.Message();
  EXPECT_EQ(env.ReadFile("/w/d.jww"), "new vers");
  EXPECT_EQ(env.ReadFile("/w/Bak/.d.jww.tav1-1.old"), "old version");
  EXPECT_TRUE(env.ReadFile(kJournal).has_value());
}

TEST(RecoveryTest, FilesNoJournalListsAreNeverTouchedWhateverTheirNames) {
  MemoryEnv env;
  env.MakeFolders("/w/Bak");
  const std::map<std::string, std::string> lookAlikes = {
      {"/w/.d.jww.tav1-1234.new", "a user's file"},
      {"/w/Bak/.d.jww.tav1-99999.XXXXXX.kept", "another"},
      {"/w/Bak/.tav1-journal-ffffffffffffffff", "not a journal at all"},
      {"/w/Bak/d.jww", "a backup"},
      {"/w/d.jww", "a drawing"},
  };
  for (const auto& [path, bytes] : lookAlikes) env.WriteFile(path, bytes);
  // A journal of this user's that lists other names.
  env.WriteFile(kJournal, Journal(Entry(Mode::copy, false)));
  ASSERT_TRUE(RecoverBackupFolder(env, "/w/Bak").IsOk());
  for (const auto& [path, bytes] : lookAlikes) EXPECT_EQ(env.ReadFile(path), bytes) << path;
  EXPECT_FALSE(env.ReadFile(kJournal).has_value());
}

// A run ended after its new version took the drawing's name and before the copy took the
// backup's; then someone (another user of a shared folder) put a file under the new version's
// old name. The copy is still the pre-run version's only home: it becomes the backup.
TEST(RecoveryTest, AFilePutUnderTheNewVersionsNameCannotMakeTheCopyGo) {
  JournalEntry entry = Entry(Mode::copy, true);
  MemoryEnv env;
  env.MakeFolders("/w/Bak");
  env.WriteFile("/w/d.jww", "old version");
  entry.fileNumber = env.Info("/w/d.jww")->id.file;  // the file that was read
  env.WriteFile("/w/Bak/.d.jww.tav1-1.old", "old version");
  env.WriteFile("/w/.d.jww.tav1-1.new", "new version");
  ASSERT_TRUE(env.Rename("/w/.d.jww.tav1-1.new", "/w/d.jww").IsOk());
  env.WriteFile("/w/.d.jww.tav1-1.new", "planted");
  env.WriteFile(kJournal, Journal(entry));

  ASSERT_TRUE(RecoverBackupFolder(env, "/w/Bak").IsOk());
  EXPECT_EQ(env.ReadFile("/w/d.jww"), "new version");
  EXPECT_EQ(env.ReadFile("/w/Bak/d.jww"), "old version");
  EXPECT_FALSE(env.ReadFile("/w/Bak/.d.jww.tav1-1.old").has_value());
}

TEST(RecoveryTest, AJournalCutInItsHeaderGoesAndOneOfAnotherUserStopsTheFolder) {
  MemoryEnv env;
  env.MakeFolders("/w/Bak");
  env.WriteFile(kJournal, EncodeHeader().substr(0, 5));
  ASSERT_TRUE(RecoverBackupFolder(env, "/w/Bak").IsOk());
  EXPECT_FALSE(env.ReadFile(kJournal).has_value());

  // Another user's run ended there: its files stay as they are, and no run of this user may
  // write in that folder until that user's next run has finished it.
  env.WriteFile("/w/d.jww", "new version");
  env.WriteFile("/w/Bak/.d.jww.tav1-1.old", "old version");
  env.WriteFile(kJournal, Journal(Entry(Mode::kept, true)));
  env.SetOwner(kJournal, 501);
  const platform::Status refused = RecoverBackupFolder(env, "/w/Bak");
  EXPECT_EQ(refused.GetKind(), platform::Status::accessDenied);
  EXPECT_NE(refused.Message().find("another user"), std::string::npos) << refused.Message();
  EXPECT_EQ(env.ReadFile("/w/Bak/.d.jww.tav1-1.old"), "old version");
  durable::Run run(env);
  EXPECT_FALSE(run.Enter("/w/Bak").IsOk());
}

TEST(RunTest, ASecondRunWaitsForTheFolderAndSaysSoOnceOrFailsWithoutWaiting) {
  MemoryEnv env;
  env.MakeFolders("/w/Bak");
  env.HoldForeignLock("/w/Bak/.tav1.lock");
  {
    RunOptions options;
    options.wait = false;
    durable::Run run(env, options);
    platform::Result<Session*> entered = run.Enter("/w/Bak");
    ASSERT_FALSE(entered.IsOk());
    EXPECT_EQ(entered.GetStatus().GetKind(), platform::Status::busy);
    EXPECT_EQ(entered.GetStatus().Message(), "another run is writing in /w");
  }
  env.ReleaseForeignLocksAfterPauses(env.Pauses() + 3);
  std::vector<std::string> told;
  RunOptions options;
  options.waiting = [&](const std::string& folder) { told.push_back(folder); };
  durable::Run run(env, options);
  EXPECT_TRUE(run.Enter("/w/Bak").IsOk());
  EXPECT_EQ(told, std::vector<std::string>{"/w"});
  // An interrupt ends a wait.
  env.HoldForeignLock("/w/Other/Bak/.tav1.lock");
  env.MakeFolders("/w/Other");
  env.ReleaseForeignLocksAfterPauses(-1);
  env.SetInterrupted(true);
  EXPECT_EQ(run.Enter("/w/Other/Bak").GetStatus().GetKind(), platform::Status::interrupted);
}

TEST(RunTest, ABakThatIsAFileIsToldAsSuch) {
  MemoryEnv env;
  env.MakeFolders("/w");
  env.WriteFile("/w/Bak", "a file");
  durable::Run run(env);
  platform::Result<Session*> entered = run.Enter("/w/Bak");
  ASSERT_FALSE(entered.IsOk());
  EXPECT_EQ(entered.GetStatus().Message(), "Bak is a file, not a folder: /w/Bak cannot hold the backups");
}

}  // namespace
}  // namespace durable
