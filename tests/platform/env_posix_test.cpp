// The POSIX Env, call by call over the system's files: what each answers, what it refuses
// with which kind and words, and what it carries from one file to another.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/interrupt_scope.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using tav1::test::TempDir;

// Runs the native Env on real files and checks what it leaves on disk through raw POSIX calls such
// as stat and getxattr. A test usually gets a File from CreateNew or OpenForReading, works on it,
// closes or replaces it, then looks at the result by path in its own TempDir. The tests share this
// one reference and otherwise keep no state in common. Steps that depend on the file system or the
// user (attributes, ACLs, chown) are tried first, and their checks run only where the step worked.
// Children made by fork report through their exit code, because a gtest failure recorded there
// would never reach the parent.
Env& env = Env::Native();

// Reads until a count falls short of the chunk, which it takes as the end of the file. The odd
// size of 7 forces several reads: the 20 bytes used below arrive as 7, 7 and 6. A length divisible
// by 7 costs one more read, which returns 0.
std::string ReadAll(File& file) {
  std::string bytes;
  char chunk[7];
  for (;;) {
    Result<size_t> got = file.Read(chunk, sizeof chunk);
    EXPECT_TRUE(got.IsOk());
    if (!got) return bytes;
    bytes.append(chunk, *got);
    if (*got < sizeof chunk) return bytes;
  }
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(size));
}

// Follows symbolic links, as stat does. A failure is recorded and a zeroed struct returned, so the
// calling test goes on.
struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

TEST(EnvPosixTest, ReadingDeliversTheBytesAndRefusesWhatIsNoFileAtOnce) {
  TempDir dir;
  TempDir::WriteBytes(dir.PathOf("a"), "some bytes of a file");
  Result<std::unique_ptr<File>> file = env.OpenForReading(dir.PathOf("a"));
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(**file), "some bytes of a file");
  // "some " fills offsets 0 to 4, so 5 is where "bytes" begins. The handle stands at the end of
  // the file after ReadAll, and the seek has to bring it back.
  ASSERT_TRUE((*file)->SeekTo(5).IsOk());
  char word[5];
  ASSERT_EQ(*(*file)->Read(word, 5), 5u);
  EXPECT_EQ(std::string(word, 5), "bytes");
  EXPECT_FALSE((*file)->Write("x", 1).IsOk());

  // A blocking open of a FIFO for reading waits until a writer appears, and none ever does here.
  // An OpenForReading that did that would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0700), 0);
  struct Case {
    const char* name;
    Status::Kind kind;
    const char* words;
  };
  for (const Case& c : {Case{"fifo", Status::notRegular, "not a regular file (a FIFO)"},
                        Case{"folder", Status::notRegular, "not a regular file (a folder)"},
                        Case{"missing", Status::notFound, "No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    Result<std::unique_ptr<File>> refused = env.OpenForReading(dir.PathOf(c.name));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.GetStatus().GetKind(), c.kind);
    // Looks for the words anywhere in the message, so what the Env puts around them does not
    // matter here.
    EXPECT_NE(refused.GetStatus().Message().find(c.words), std::string::npos)
        << refused.GetStatus().Message();
  }
}

TEST(EnvPosixTest, ANewFileIsPrivateAndItsNameMustBeFree) {
  TempDir dir;
  Result<std::unique_ptr<File>> made = env.CreateNew(dir.PathOf("n"));
  ASSERT_TRUE(made);
  // st_mode also holds the file type, and the mask 0777 leaves just the permission bits to
  // compare.
  EXPECT_EQ(StatOf(dir.PathOf("n")).st_mode & 0777, 0600u);
  ASSERT_TRUE((*made)->Write("abc", 3).IsOk());
  // Cuts "abc" to "ab". The bytes are compared after Close, by path, so they are what another
  // reader would find.
  ASSERT_TRUE((*made)->Truncate(2).IsOk());
  ASSERT_TRUE((*made)->Sync().IsOk());
  ASSERT_TRUE((*made)->Close().IsOk());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("n")), "ab");
  Result<std::unique_ptr<File>> again = env.CreateNew(dir.PathOf("n"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.GetStatus().GetKind(), Status::alreadyExists);
  // Not through a link either.
  ASSERT_EQ(::symlink("elsewhere", dir.PathOf("link").c_str()), 0);
  // The link points at a name that does not exist, so a creation that followed it would succeed
  // and make "elsewhere". The link itself has to count as a taken name.
  EXPECT_FALSE(env.CreateNew(dir.PathOf("link")));
}

TEST(EnvPosixTest, ANewVersionTakesTheDrawingsOwnerModeAttributesAndAclButNotTheFolders) {
  TempDir dir;
  const std::string folder = dir.PathOf("acl");
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  // The folder's default ACL grants user 4242 everything on files made in it.
  const unsigned char defaultAcl[] = {2, 0, 0, 0,                                    //
                                      0x01, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,        // owner rw
                                      0x02, 0, 7, 0, 0x92, 0x10, 0, 0,              // user 4242 rwx
                                      0x04, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF,        // group r
                                      0x10, 0, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF,        // mask rwx
                                      0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};       // other -
  // Fails on a file system without POSIX ACLs. The check that the new file inherits an ACL is then
  // left out, while the rest of the test still runs.
  const bool acls = ::setxattr(folder.c_str(), "system.posix_acl_default", defaultAcl,
                               sizeof defaultAcl, 0) == 0;
  const std::string drawing = folder + "/d.jww";
  TempDir::WriteBytes(drawing, "old");
  // The drawing itself has no ACL, mode 0640 and an attribute of its own.
  ::removexattr(drawing.c_str(), "system.posix_acl_access");
  // Comes after the ACL is removed: while a file has an ACL with a mask, chmod changes that mask
  // in place of the owning group's entry.
  ASSERT_EQ(::chmod(drawing.c_str(), 0640), 0);
  const bool attributes = ::setxattr(drawing.c_str(), "user.note", "kept", 4, 0) == 0;
  // Giving a file to another user takes root, so for other users the owner and group are neither
  // changed nor checked.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(drawing.c_str(), 1234, 1235), 0);
  }

  Result<std::unique_ptr<File>> fresh = env.CreateNew(folder + "/.d.jww.new");
  ASSERT_TRUE(fresh);
  if (acls) {
    EXPECT_NE(Attribute(folder + "/.d.jww.new", "system.posix_acl_access"), "<none>");
  }
  // Has to come before ReplaceFile, since afterwards the path names the new file and the old
  // owner, mode and attributes can no longer be read from it.
  ASSERT_TRUE(env.GiveIdentityOf(drawing, **fresh).IsOk());
  ASSERT_TRUE(env.ReplaceFile(folder + "/.d.jww.new", drawing).IsOk());

  const struct stat after = StatOf(drawing);
  // The wider mask 07777 takes in the set-user-ID, set-group-ID and sticky bits as well, so none
  // of them may appear either.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Attribute(drawing, "system.posix_acl_access"), "<none>") << "user 4242 may read it";
  if (attributes) {
    EXPECT_EQ(Attribute(drawing, "user.note"), "kept");
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 1235u);
  }
}

TEST(EnvPosixTest, ABackupCopyKeepsBytesModeTimesAndAttributes) {
  TempDir dir;
  const std::string from = dir.PathOf("d.jww");
  // 300003 bytes with a tail unlike the rest, so a copy that loses its last part shows in the
  // comparison.
  TempDir::WriteBytes(from, std::string(300000, 'x') + "end");
  ASSERT_EQ(::chmod(from.c_str(), 0604), 0);
  const bool attributes = ::setxattr(from.c_str(), "user.note", "kept", 4, 0) == 0;
  // The first entry is the access time, the second the modification time. The 500 nanoseconds make
  // a copy that keeps whole seconds alone fail.
  const timespec times[2] = {{981173106, 0}, {981173106, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
  Result<std::unique_ptr<File>> source = env.OpenForReading(from);
  Result<std::unique_ptr<File>> copy = env.CreateNew(dir.PathOf("copy"));
  ASSERT_TRUE(source && copy);
  char skipped[10];
  ASSERT_TRUE((*source)->Read(skipped, sizeof skipped));  // the copy starts at the beginning all the same
  // The modification time is checked after Close, so neither closing nor a write still outstanding
  // may move it past the time copied here.
  ASSERT_TRUE(env.CopyForBackup(**source, **copy).IsOk());
  ASSERT_TRUE((*copy)->Close().IsOk());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("copy")), TempDir::ReadBytes(from));
  const struct stat status = StatOf(dir.PathOf("copy"));
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(status.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(status.st_mtim.tv_nsec, 500);
  if (attributes) {
    EXPECT_EQ(Attribute(dir.PathOf("copy"), "user.note"), "kept");
  }
}

TEST(EnvPosixTest, AnOpenFileGetsASecondNameThatKeepsItWhenItsOwnIsTaken) {
  TempDir dir;
  TempDir::WriteBytes(dir.PathOf("d.jww"), "the old file");
  Result<std::unique_ptr<File>> held = env.OpenForReading(dir.PathOf("d.jww"));
  ASSERT_TRUE(held);
  // The new name has to reach the file behind the open handle, whatever its old path names by
  // then. A second link to the same name is refused instead of replacing it.
  ASSERT_TRUE(env.LinkOpenFile(**held, dir.PathOf("kept")).IsOk());
  EXPECT_EQ(env.LinkOpenFile(**held, dir.PathOf("kept")).GetKind(), Status::alreadyExists);
  TempDir::WriteBytes(dir.PathOf("new"), "the new file");
  ASSERT_TRUE(env.ReplaceFile(dir.PathOf("new"), dir.PathOf("d.jww")).IsOk());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("kept")), "the old file");
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("d.jww")), "the new file");
  // A file that lost every name gets none back.
  ASSERT_EQ(::unlink(dir.PathOf("kept").c_str()), 0);
  // ReplaceFile took the name d.jww from the old file and unlink took "kept", so its link count is
  // zero although the handle still holds its bytes.
  EXPECT_EQ(env.LinkOpenFile(**held, dir.PathOf("again")).GetKind(), Status::notFound);
}

TEST(EnvPosixTest, InfoTellsTheFileItsLinksAndWhetherAnyoneMayWriteIt) {
  TempDir dir;
  TempDir::WriteBytes(dir.PathOf("a"), "12345");
  ASSERT_EQ(::link(dir.PathOf("a").c_str(), dir.PathOf("b").c_str()), 0);
  ASSERT_EQ(::symlink("a", dir.PathOf("s").c_str()), 0);
  Result<FileInfo> a = env.Info(dir.PathOf("a"));
  Result<FileInfo> b = env.Info(dir.PathOf("b"));
  Result<FileInfo> viaLink = env.Info(dir.PathOf("s"));
  Result<FileInfo> link = env.LinkInfo(dir.PathOf("s"));
  ASSERT_TRUE(a && b && viaLink && link);
  EXPECT_EQ(a->id, b->id);
  EXPECT_EQ(a->id, viaLink->id);
  // The hard links a and b count, the symbolic link s does not.
  EXPECT_EQ(a->links, 2u);
  EXPECT_EQ(a->size, 5u);
  EXPECT_TRUE(a->IsRegular());
  EXPECT_EQ(link->type, FileInfo::Type::symlink);
  EXPECT_FALSE(a->nobodyMayWrite);
  // With 0444 no write bit is left for owner, group or others. The answer has to follow those
  // bits, because root could write the file regardless.
  ASSERT_EQ(::chmod(dir.PathOf("a").c_str(), 0444), 0);
  EXPECT_TRUE(env.Info(dir.PathOf("a"))->nobodyMayWrite);
  EXPECT_EQ(*env.RealPath(dir.PathOf("s")), *env.RealPath(dir.PathOf("a")));
  Result<std::vector<std::string>> names = env.List(dir.Folder());
  ASSERT_TRUE(names);
  // These are a, b and s, so the entries "." and ".." are not in the list.
  EXPECT_EQ(names->size(), 3u);
}

TEST(EnvPosixTest, AFolderLockHoldsAgainstAnotherProcessAndAnotherHandleUntilReleased) {
  TempDir dir;
  const std::string lockPath = dir.PathOf(".tav1.lock");
  Result<std::unique_ptr<Lock>> held = env.TryLock(lockPath);
  ASSERT_TRUE(held);
  // A common umask of 022 would turn a creation mode of 0666 into 0644, so the lock file's mode
  // must not depend on the umask.
  EXPECT_EQ(StatOf(lockPath).st_mode & 0777, 0666u) << "every user who reaches the folder may wait for it";
  // Another handle of this process: open-file-description locks meet each other.
  EXPECT_EQ(env.TryLock(lockPath).GetStatus().GetKind(), Status::busy);
  // The child shares the parent's open file description, to which the lock belongs. It leaves
  // through _exit so that no destructor runs there: an unlock in the child would end the parent's
  // lock too.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(Env::Native().TryLock(lockPath).GetStatus().GetKind() == Status::busy ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Destroys the Lock inside the Result, which is what releases it. The Result itself stays.
  held->reset();
  EXPECT_TRUE(env.TryLock(lockPath));
}

TEST(EnvPosixTest, SyncsOfManyFilesAllRunAndTellEachOutcome) {
  TempDir dir;
  std::vector<std::unique_ptr<File>> files;
  std::vector<File*> pointers;
  for (int k = 0; k < 20; ++k) {
    Result<std::unique_ptr<File>> made = env.CreateNew(dir.PathOf("f" + std::to_string(k)));
    ASSERT_TRUE(made);
    ASSERT_TRUE((*made)->Write("x", 1).IsOk());
    files.push_back(std::move(*made));
    // The vector may move its unique_ptrs as it grows, but the File objects stay where they are,
    // so these pointers remain valid while the vector lives.
    pointers.push_back(files.back().get());
  }
  for (const Status& synced : env.SyncAll(pointers)) EXPECT_TRUE(synced.IsOk());
  std::unique_ptr<PendingSyncs> pending = env.StartSyncAll(pointers);
  const std::vector<Status> later = pending->Wait();
  // The count is checked first, since the loop below would pass on an empty list.
  ASSERT_EQ(later.size(), pointers.size());
  for (const Status& synced : later) EXPECT_TRUE(synced.IsOk());
}

TEST(EnvPosixTest, AnInterruptIsNotedAndASecondOneWaitsForAHoldToEnd) {
  // Runs in a child because the second interrupt ends the process. Its exit codes tell the cases
  // apart: 1 when the first interrupt was not noted, 2 when the second did not end the process.
  const pid_t child = ::fork();
  if (child == 0) {
    // Must exist before the first raise, as the default action of SIGINT would kill the child at
    // once.
    InterruptScope scope;
    ::raise(SIGINT);
    if (!Env::Native().Interrupted() || scope.Signal() != SIGINT) ::_exit(1);
    {
      const std::unique_ptr<InterruptHold> hold = Env::Native().HoldInterrupts();
      ::raise(SIGINT);  // held back: the work under the hold finishes
      ::write(STDOUT_FILENO, "", 0);
    }
    ::_exit(2);  // not reached: the second interrupt ended the process when the hold ended
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // SIGINT is 2, so the code is 130, the shell's usual one for an interrupted program. WIFEXITED
  // above demands a regular exit, not death by the signal.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
}

}  // namespace
}  // namespace platform
