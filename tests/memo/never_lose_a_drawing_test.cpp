// "実　行" when the world around the drawings moves: drawings damaged, edited or replaced by
// other programs between adding and writing, backups that would be the drawing itself,
// owners, groups, attributes and hard links, read-only drawings, interrupts and lack of
// memory. After each run every drawing is old, new or what the other program wrote, its old
// bytes exist somewhere, and no temporary file is left.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memo/batch_execute.h"
#include "memo/execute.h"
#include "memo/memo_messages.h"
#include "platform/interrupt_scope.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;
constexpr Mark kUnchanged = Mark::unchanged;

std::vector<std::string> SortedListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

// The extended attribute `name` of the file, or "(none)".
std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

// An access ACL in the kernel's form: owner rw, user 1234 r, group r, mask r, others r.
const std::string kAcl(
    "\x02\x00\x00\x00"
    "\x01\x00\x06\x00\xFF\xFF\xFF\xFF"
    "\x02\x00\x04\x00\xD2\x04\x00\x00"
    "\x04\x00\x04\x00\xFF\xFF\xFF\xFF"
    "\x10\x00\x04\x00\xFF\xFF\xFF\xFF"
    "\x20\x00\x04\x00\xFF\xFF\xFF\xFF",
    44);

// Writes `bytes` into the file itself (same inode), as a program that saves in place does.
void OverwriteInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Writes `bytes` into a new file renamed over `path`, as a program that saves safely does.
void ReplaceByRename(const std::string& path, const std::string& bytes) {
  TempDir::WriteBytes(path + ".other", bytes);
  ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
}

// Drawings a, b and c, memo "<name>\r\ntwo\r\nthree", line 1 of each edited to "new <name>".
class NeverLoseADrawingTest : public MemoFilesTest {
 protected:
  void SetUp() override {
    for (const std::string& name : kNames) {
      MakeDrawing(name, Memo(name));
      oldBytes.push_back(Bytes(name));
      newBytes.push_back(WithMemo(oldBytes.back(), Memo(name), "new " + name + "\r\ntwo\r\nthree"));
    }
    Choose(kNames);
    ASSERT_EQ(FileNames(), kNames);
    MarkAllEdited();
  }

  static std::string Memo(const std::string& name) { return name + "\r\ntwo\r\nthree"; }

  void MarkAllEdited() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      ASSERT_TRUE(commands.SetLineFromUser(static_cast<int>(i), 1, SjisText("new " + kNames[i])));
      doc.entries[i].mark2 = kUnchanged;
    }
  }

  // Puts the old drawings back, removes the backups and edits every line 1 again.
  void Rewind() {
    std::filesystem::remove_all(dir.PathOf("Bak"));
    std::filesystem::remove(dir.PathOf(".tav1.lock"));  // where a Bak that led here kept it
    for (size_t i = 0; i < kNames.size(); ++i) {
      std::filesystem::remove(dir.PathOf(kNames[i]));
      TempDir::WriteBytes(dir.PathOf(kNames[i]), oldBytes[i]);
      doc.entries[i].memo = SjisText(Memo(kNames[i]));
      doc.entries[i].line2 = SjisText("two");
    }
    MarkAllEdited();
    files.fault = nullptr;
    files.keepLog = true;
    logFrom = files.Log().size();
    window.messages.clear();
  }

  // The calls of the run so far that `test` takes.
  size_t CallsOfTheRun(const CallTest& test) const { return CountCalls(files, test, logFrom); }

  // Only the drawings, Bak and `extra` are in the folder, and only backups and the lock in
  // Bak: nothing the run made was left.
  void ExpectNoStrayFiles(std::vector<std::string> extra = {}) {
    std::vector<std::string> expected = kNames;
    expected.insert(expected.end(), extra.begin(), extra.end());
    if (std::filesystem::exists(dir.PathOf("Bak"))) expected.push_back("Bak");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedListing(dir.Folder()), expected);
    if (std::filesystem::is_directory(dir.PathOf("Bak")) &&
        !std::filesystem::is_symlink(dir.PathOf("Bak"))) {
      for (const std::string& name : SortedListing(dir.PathOf("Bak"))) {
        EXPECT_TRUE(std::count(kNames.begin(), kNames.end(), name) || name == ".tav1.lock")
            << "stray backup " << name;
      }
    }
  }

  const std::vector<std::string> kNames = {"a.jww", "b.jww", "c.jww"};
  std::vector<std::string> oldBytes;
  std::vector<std::string> newBytes;
  size_t logFrom = 0;  // the first line of the run's calls in the log
};

TEST_F(NeverLoseADrawingTest, ADrawingDamagedBeforeExecuteNeverReplacesTheGoodCopyInBak) {
  const std::string& a = oldBytes[0];
  const struct {
    const char* name;
    std::string bytes;  // what a.jww holds at the time of "実　行"
  } cases[] = {
      {"emptied", ""},
      {"cut inside the header", a.substr(0, 3000)},
      {"cut inside the entity list", a.substr(0, a.size() / 2)},
      {"a byte more at the end of a list", a.substr(0, a.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    // A first run left the good copy of a in Bak; a is edited again, then damaged.
    commands.OnExecute();
    ASSERT_EQ(Bytes("Bak/a.jww"), oldBytes[0]);
    ASSERT_TRUE(commands.SetLineFromUser(0, 1, SjisText("newer a.jww")));
    ASSERT_TRUE(commands.SetLineFromUser(1, 2, SjisText("newer two")));
    TempDir::WriteBytes(dir.PathOf("a.jww"), c.bytes);

    commands.OnExecute();

    EXPECT_TRUE(Bytes("a.jww") == c.bytes) << "a damaged drawing was rewritten";
    EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]) << "the good copy in Bak was replaced";
    EXPECT_EQ(doc.entries[0].mark1, kFailed);
    EXPECT_TRUE(Bytes("Bak/b.jww") == newBytes[1]);  // b's second backup is its first result
    EXPECT_TRUE(Bytes("b.jww") ==
                WithMemo(oldBytes[1], Memo("b.jww"), "new b.jww\r\nnewer two\r\nthree"));
    EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonNotReadable}}));
    ExpectNoStrayFiles();
  }
}

TEST_F(NeverLoseADrawingTest, OnlyTheEditedLinesReplaceWhatTheFileHoldsAtExecute) {
  const struct {
    const char* name;
    bool editLine1;
    bool editLine2;
    std::string memoOnDisk;  // another program's memo, written after adding
    std::string memoAfter;
  } cases[] = {
      {"line 2 changed on disk, line 1 edited", true, false, "a.jww\r\nTWO\r\nthree",
       "E1\r\nTWO\r\nthree"},
      {"line 1 and line 3 changed on disk, line 2 edited", false, true,
       "ONE\r\ntwo\r\nTHREE\r\nfour", "ONE\r\nE2\r\nTHREE\r\nfour"},
      {"both edited, both changed on disk", true, true, "ONE\r\nTWO\r\nTHREE", "E1\r\nE2\r\nTHREE"},
      {"a memo without line 2 on disk, line 2 edited", false, true, "ONE", "ONE\r\nE2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    for (size_t i = 1; i < kNames.size(); ++i) doc.entries[i].mark1 = kUnchanged;
    doc.entries[0].mark1 = kUnchanged;
    if (c.editLine1) {
      ASSERT_TRUE(commands.SetLineFromUser(0, 1, SjisText("E1")));
    }
    if (c.editLine2) {
      ASSERT_TRUE(commands.SetLineFromUser(0, 2, SjisText("E2")));
    }
    const std::string onDisk = WithMemo(oldBytes[0], Memo("a.jww"), c.memoOnDisk);
    TempDir::WriteBytes(dir.PathOf("a.jww"), onDisk);

    commands.OnExecute();

    EXPECT_TRUE(Bytes("a.jww") == WithMemo(oldBytes[0], Memo("a.jww"), c.memoAfter));
    EXPECT_TRUE(Bytes("Bak/a.jww") == onDisk);
    EXPECT_EQ(doc.entries[0].memo, SjisText(c.memoAfter));  // the grid shows what the file holds
    EXPECT_TRUE(window.messages.empty());
    ExpectNoStrayFiles();
  }
}

TEST_F(NeverLoseADrawingTest, ADrawingWrittenByAnotherProgramDuringTheSaveIsKept) {
  const std::string other = WithMemo(oldBytes[0], Memo("a.jww"), "theirs\r\ntwo\r\nthree");
  // `inPlace`: the other program writes the drawing's own file. Where the drawing's file is
  // to become its backup, the bytes that were read are then gone from it, and the backup
  // folder keeps what it had (here nothing); where the backup is a copy, it holds them.
  const struct {
    const char* name;
    bool inPlace;
    std::function<void(const std::string&)> write;
  } cases[] = {
      {"saved through a new file", false,
       [&](const std::string& path) { ReplaceByRename(path, other); }},
      {"saved in place", true, [&](const std::string& path) { OverwriteInPlace(path, other); }},
      {"cut in place", true,
       [&](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 100), 0); }},
      {"same size, touched", true,
       [&](const std::string& path) {
         const timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    // Once a.jww's new version is on the disk, just before the run looks at a.jww again to put
    // it in its place.
    files.fault = RunBefore(
        Is("info", Named("a.jww")), [&] { c.write(dir.PathOf("a.jww")); },
        Is("sync", NewVersionOf("a.jww")));
    const std::string expectedOther = [&] {
      TempDir scratch;
      const std::string copy = scratch.PathOf("a.jww");
      TempDir::WriteBytes(copy, oldBytes[0]);
      c.write(copy);
      return TempDir::ReadBytes(copy);
    }();

    commands.OnExecute();

    EXPECT_TRUE(Bytes("a.jww") == expectedOther) << "the other program's save was lost";
    if (c.inPlace && !std::filesystem::exists(dir.PathOf("Bak/a.jww"))) {
      EXPECT_TRUE(Bytes("a.jww") == expectedOther);
    } else {
      EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]);  // the bytes that were read, exact
    }
    EXPECT_EQ(doc.entries[0].mark1, kFailed);
    EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonChangedOnDisk}}));
    EXPECT_TRUE(Bytes("b.jww") == newBytes[1]);
    EXPECT_TRUE(Bytes("c.jww") == newBytes[2]);
    ExpectNoStrayFiles();
  }
}

TEST_F(NeverLoseADrawingTest, ABackupThatWouldBeTheDrawingItselfIsRefused) {
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"Bak a link to the folder",
       [&] { std::filesystem::create_directory_symlink(".", dir.PathOf("Bak")); }},
      {"Bak/a.jww a hard link of a.jww",
       [&] {
         std::filesystem::create_directory(dir.PathOf("Bak"));
         std::filesystem::create_hard_link(dir.PathOf("a.jww"), dir.PathOf("Bak/a.jww"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    c.prepare();
    const bool wholeFolder = std::filesystem::is_symlink(dir.PathOf("Bak"));

    commands.OnExecute();

    EXPECT_TRUE(Bytes("a.jww") == oldBytes[0]);
    EXPECT_EQ(doc.entries[0].mark1, kChanged);
    std::vector<std::pair<std::string, std::string_view>> notWritten = {
        {"a.jww", kMsgReasonBackupFailed}};
    if (wholeFolder) {
      for (const char* name : {"b.jww", "c.jww"}) notWritten.emplace_back(name, kMsgReasonBackupFailed);
      EXPECT_TRUE(Bytes("b.jww") == oldBytes[1]);
    } else {
      EXPECT_TRUE(Bytes("b.jww") == newBytes[1]);
      EXPECT_TRUE(Bytes("Bak/b.jww") == oldBytes[1]);
    }
    EXPECT_EQ(window.messages, NotWrittenMessages(notWritten));
    // The backup folder's lock lies where Bak leads, here the drawings' own folder.
    ExpectNoStrayFiles(wholeFolder ? std::vector<std::string>{".tav1.lock"}
                                   : std::vector<std::string>{});
  }
}

// A link in Bak under the backup's name is a name like any other there: the backup takes it,
// and the drawing it led to is never written through it.
TEST_F(NeverLoseADrawingTest, ALinkInBakUnderTheBackupsNameGivesWayToTheBackup) {
  std::filesystem::create_directory(dir.PathOf("Bak"));
  std::filesystem::create_symlink(dir.PathOf("a.jww"), dir.PathOf("Bak/a.jww"));

  commands.OnExecute();

  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(Bytes("a.jww") == newBytes[0]);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.PathOf("Bak/a.jww")));
  EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]);
  EXPECT_EQ(doc.entries[0].mark1, kDone);
  ExpectNoStrayFiles();
}

TEST_F(NeverLoseADrawingTest, ARewriteKeepsOwnerGroupModeAclAndAttributes) {
  const std::string a = dir.PathOf("a.jww");
  // Extended attributes are checked where the file system holds them.
  const bool attributes = ::setxattr(a.c_str(), "user.x", "kept", 4, 0) == 0;
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(a.c_str(), 1234, 1234), 0);
  }
  ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
  const bool acl =
      ::setxattr(a.c_str(), "system.posix_acl_access", kAcl.data(), kAcl.size(), 0) == 0;
  const timespec times[2] = {{981173106, 0}, {981173106, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  const struct stat before = StatOf(a);

  commands.OnExecute();

  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(Bytes("a.jww") == newBytes[0]);
  const struct stat after = StatOf(a);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (attributes) {
    EXPECT_EQ(AttributeOf(a, "user.x"), "kept");
  }
  if (acl) {
    EXPECT_EQ(AttributeOf(a, "system.posix_acl_access"), kAcl);
  }
  if (root) {
    EXPECT_EQ(after.st_uid, 1234u);
  }

  // The backup copy keeps the mode, the modification time and the attributes.
  const std::string bak = dir.PathOf("Bak/a.jww");
  EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]);
  const struct stat copy = StatOf(bak);
  EXPECT_EQ(copy.st_mode, before.st_mode);
  EXPECT_EQ(copy.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(copy.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  if (attributes) {
    EXPECT_EQ(AttributeOf(bak, "user.x"), "kept");
  }
  if (acl) {
    EXPECT_EQ(AttributeOf(bak, "system.posix_acl_access"), kAcl);
  }
  ExpectNoStrayFiles();
}

TEST_F(NeverLoseADrawingTest, AHardLinkedDrawingIsRewrittenInPlaceAfterAVerifiedBackup) {
  std::filesystem::create_hard_link(dir.PathOf("a.jww"), dir.PathOf("a-link.jww"));
  const ino_t inode = StatOf(dir.PathOf("a.jww")).st_ino;

  commands.OnExecute();

  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(Bytes("a.jww") == newBytes[0]);
  EXPECT_TRUE(Bytes("a-link.jww") == newBytes[0]) << "the other link kept the old memo";
  EXPECT_EQ(StatOf(dir.PathOf("a.jww")).st_ino, inode);
  EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]);
  EXPECT_EQ(doc.entries[0].mark1, kDone);

  // Without a backup such a drawing is refused.
  ASSERT_TRUE(commands.SetLineFromUser(0, 1, SjisText("once more")));
  const RowResult result = ExecuteOneRow(doc, 0, std::nullopt);
  EXPECT_EQ(result.outcome, ExecuteOutcome::saveFailed);
  EXPECT_NE(result.reason.find("2 hard links"), std::string::npos) << result.reason;
  EXPECT_TRUE(Bytes("a.jww") == newBytes[0]);
  ExpectNoStrayFiles({"a-link.jww"});
}

// A group member edits a colleague's drawing: a new file could not be given the colleague as
// owner, so the drawing is rewritten in place after its backup copy was verified.
TEST_F(NeverLoseADrawingTest, AColleaguesDrawingKeepsItsOwnerWhenAGroupMemberRewritesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const std::string a = dir.PathOf("a.jww");
  ASSERT_EQ(::chown(a.c_str(), 1234, 1234), 0);
  ASSERT_EQ(::chmod(a.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(dir.Folder().c_str(), 0777), 0);
  const struct stat before = StatOf(a);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The editor: user 1235, a member of group 1234.
    const gid_t group = 1234;
    if (::setgroups(1, &group) != 0 || ::setgid(1234) != 0 || ::setuid(1235) != 0) ::_exit(2);
    for (size_t i = 1; i < kNames.size(); ++i) doc.entries[i].mark1 = kUnchanged;
    commands.OnExecute();
    ::_exit(doc.entries[0].mark1 == kDone && window.messages.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_TRUE(Bytes("a.jww") == newBytes[0]);
  const struct stat after = StatOf(a);
  EXPECT_EQ(after.st_ino, before.st_ino);  // rewritten in place
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 1234u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_TRUE(Bytes("Bak/a.jww") == oldBytes[0]);
  EXPECT_EQ(StatOf(dir.PathOf("Bak/a.jww")).st_mode, before.st_mode);
  ExpectNoStrayFiles();
}

TEST_F(NeverLoseADrawingTest, ADrawingNobodyMayWriteIsNotRewrittenEvenByRoot) {
  ASSERT_EQ(::chmod(dir.PathOf("a.jww").c_str(), 0444), 0);

  commands.OnExecute();

  EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgSaveOpenFailed}}));
  EXPECT_TRUE(Bytes("a.jww") == oldBytes[0]);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/a.jww")));
  EXPECT_EQ(doc.entries[0].mark1, kChanged);
  EXPECT_TRUE(Bytes("b.jww") == newBytes[1]);
  EXPECT_EQ(PredictRow(doc, 0, BackupFolderFor(DrawingPath(dir.Folder()))).outcome,
            ExecuteOutcome::saveFailed);
  ExpectNoStrayFiles();
}

// Ctrl+C at each call of a run that makes, writes or names a file, in turn: the run stops once
// the drawings already put in place are settled; every drawing is old or new, those written
// (a first part of the table) with their backups, and nothing the run made is left.
TEST_F(NeverLoseADrawingTest, AnInterruptAtAnyStepStopsTheRunWithEveryDrawingOldOrNew) {
  // The rows as the window executes them, without ending the program at the interrupt as the
  // window then does.
  const auto execute = [&] {
    const platform::InterruptScope interrupts;
    BatchCallbacks callbacks;
    callbacks.backupFolder = [&](const MemoEntry&) {
      return std::optional<DrawingPath>(BackupFolderFor(DrawingPath(dir.Folder())));
    };
    callbacks.beforeRow = [](size_t) { return true; };
    callbacks.afterRow = [&](size_t, const RowResult& result) {
      if (!result.message.empty()) window.ShowMessage(result.message);
    };
    ExecuteRowsInBatches(doc, {0, 1, 2}, callbacks);
    return interrupts.Signal();
  };
  Rewind();
  ASSERT_EQ(execute(), 0);
  // The steps, and which of them puts the last drawing in place: an interrupt before it stops
  // the run short of that drawing at least.
  size_t steps = 0;
  size_t lastPlaced = 0;
  for (size_t k = logFrom; k < files.Log().size(); ++k) {
    const Call call = ParseCall(files.Log()[k].substr(files.Log()[k].find(' ') + 1));
    if (!ChangesFiles()(call)) continue;
    ++steps;
    if (Is("replace", NewVersionOf())(call)) lastPlaced = steps;
  }
  ASSERT_GT(lastPlaced, kNames.size());

  for (size_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE("interrupt at step " + std::to_string(step));
    Rewind();
    size_t seen = 0;
    files.fault = [&](const std::string& call) -> std::optional<platform::Status> {
      if (ChangesFiles()(ParseCall(call)) && ++seen == step) ::raise(SIGINT);
      return std::nullopt;
    };

    EXPECT_EQ(execute(), SIGINT);

    files.fault = nullptr;
    bool stopped = false;
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const bool written = Bytes(kNames[i]) == newBytes[i];
      EXPECT_TRUE(written || Bytes(kNames[i]) == oldBytes[i]);
      if (written) {
        EXPECT_FALSE(stopped) << "a file was written after the interrupt";
        EXPECT_EQ(doc.entries[i].mark1, kDone);
        EXPECT_TRUE(Bytes("Bak/" + kNames[i]) == oldBytes[i]);
      } else {
        stopped = true;
        EXPECT_EQ(doc.entries[i].mark1, kChanged);
      }
    }
    EXPECT_EQ(stopped, step < lastPlaced);
    EXPECT_TRUE(window.messages.empty());
    ExpectNoStrayFiles();
  }
}

TEST_F(NeverLoseADrawingTest, RunningOutOfMemoryWhileSavingFailsThatDrawingAlone) {
  Rewind();
  commands.OnExecute();
  const size_t writes = CallsOfTheRun(Is("write", NewVersionOf()));
  for (const size_t call : {size_t{1}, writes / 2, writes}) {
    SCOPED_TRACE("bad_alloc at write " + std::to_string(call));
    Rewind();
    files.fault = OutOfMemoryAt(Is("write", NewVersionOf()), call);

    commands.OnExecute();

    std::vector<std::pair<std::string, std::string_view>> failed;
    for (size_t i = 0; i < kNames.size(); ++i) {
      const bool written = Bytes(kNames[i]) == newBytes[i];
      EXPECT_TRUE(written || Bytes(kNames[i]) == oldBytes[i]) << kNames[i];
      EXPECT_EQ(doc.entries[i].mark1, written ? kDone : kChanged) << kNames[i];
      if (!written) failed.emplace_back(kNames[i], kMsgWriteFailed);
    }
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_EQ(window.messages, NotWrittenMessages(failed));
    ExpectNoStrayFiles();
  }
}

TEST_F(NeverLoseADrawingTest, ADryRunForeseesTheRefusals) {
  const DrawingPath backupFolder = BackupFolderFor(DrawingPath(dir.Folder()));
  EXPECT_EQ(PredictRow(doc, 0, backupFolder).outcome, ExecuteOutcome::written);

  TempDir::WriteBytes(dir.PathOf("Bak"), "a file where the backup folder belongs");
  RowResult predicted = PredictRow(doc, 0, backupFolder);
  EXPECT_EQ(predicted.outcome, ExecuteOutcome::backupFailed);
  EXPECT_NE(predicted.reason.find("not a folder"), std::string::npos) << predicted.reason;
  std::filesystem::remove(dir.PathOf("Bak"));

  std::filesystem::create_directory_symlink(".", dir.PathOf("Bak"));
  predicted = PredictRow(doc, 0, backupFolder);
  EXPECT_EQ(predicted.outcome, ExecuteOutcome::backupFailed);
  EXPECT_NE(predicted.reason.find("drawing itself"), std::string::npos) << predicted.reason;
  std::filesystem::remove(dir.PathOf("Bak"));

  std::filesystem::create_hard_link(dir.PathOf("a.jww"), dir.PathOf("a-link.jww"));
  EXPECT_EQ(PredictRow(doc, 0, backupFolder).outcome, ExecuteOutcome::written);
  EXPECT_EQ(PredictRow(doc, 0, std::nullopt).outcome, ExecuteOutcome::saveFailed);
  EXPECT_EQ(PredictRow(doc, 1, std::nullopt).outcome, ExecuteOutcome::written);

  // Nothing was written or made.
  for (size_t i = 0; i < kNames.size(); ++i) EXPECT_TRUE(Bytes(kNames[i]) == oldBytes[i]);
  ExpectNoStrayFiles({"a-link.jww"});
}

}  // namespace
}  // namespace tav1::test
