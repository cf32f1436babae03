// The native file services: reading, replacing a file through a temporary file, the backup
// folder and copy, on real files in a temporary folder.
#include "format/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "format/exceptions.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using jww::CFileException;
using jww::FileIdentity;
using jww::FileInfo;
using jww::FileServices;
using jww::FileStatus;
using jww::ReplaceOptions;

// Exercises the file services on the real file system and compares what they report with what
// stat, the folder listing and the file's bytes show. The replacement tests share one path:
// CreateReplacement opens a writer for a target, Write takes bytes that the target does not show
// yet, and Commit puts them in place, while destroying the writer without a commit drops them.
// Listing the folder after the writer is gone is how leftover temporary files are caught. The
// umask, the file size limit and the signal handling belong to the whole process, so the tests
// that change them do it through scope objects or in a forked child.
FileServices& Native() { return FileServices::Native(); }

// The mask drops the file type and keeps the permission, set-id and sticky bits, so a regular
// file's 0100640 comes back as 0640. A failed stat is recorded as a test failure and gives 0,
// because the struct starts zeroed.
mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the process's umask for one test.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the previous one in a single call; there is no way to read
  // it without setting it.
  explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
  // Runs also when an ASSERT leaves the test early, so a later test never inherits the mask.
  ~ScopedUmask() { ::umask(m_saved); }

 private:
  mode_t m_saved;
};

TEST(FileServicesTest, AFileOpenedForReadingDeliversItsBytesAndRefusesWrites) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "0123456789");
  const auto file = Native().OpenForReading(path);
  EXPECT_EQ(file->GetFilePath(), path);
  EXPECT_EQ(file->GetLength(), 10u);
  // Smaller than the 10-byte file, so the reads come out as 8, 2 and 0 bytes. A short count is an
  // ordinary result, and 0 marks the end of the file without an exception.
  char buffer[8];
  EXPECT_EQ(file->Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(file->Read(buffer, 8), 2u);
  // Only the first 2 bytes belong to this read; the other 6 still hold "234567" from the read
  // before.
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file->Read(buffer, 8), 0u);
  EXPECT_THROW(file->Write("x", 1), CFileException);
  file->Close();
}

TEST(FileServicesTest, OpeningForReadingFailsWithTheCauseAndThePath) {
  TempDir dir;
  TempDir::WriteBytes(dir.PathOf("plain"), "x");
  struct Case {
    const char* name;
    std::string path;
    CFileException::Cause cause;
    int osError;
  };
  // Each row pairs the portable cause with the errno behind it. A plain read-only open of a folder
  // succeeds on Linux, so the EISDIR row needs the service to look at what it opened.
  const Case cases[] = {
      {"missing file", dir.PathOf("missing.jww"), CFileException::fileNotFound, ENOENT},
      {"folder", dir.Folder(), CFileException::accessDenied, EISDIR},
      {"path through a file", dir.PathOf("plain/x.jww"), CFileException::badPath, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Native().OpenForReading(c.path);
      // Reached only when no exception came; without it a wrongly successful open would pass
      // unnoticed.
      ADD_FAILURE() << "opened " << c.path;
    } catch (const CFileException& failure) {
      EXPECT_EQ(failure.m_cause, c.cause);
      EXPECT_EQ(failure.m_lOsError, c.osError);
      EXPECT_EQ(failure.m_strFileName, c.path);
      // The path travels in m_strFileName alone. Text that joins the path and what() therefore
      // names the file once.
      EXPECT_EQ(std::string(failure.what()).find(c.path), std::string::npos);
    }
  }
}

TEST(FileServicesTest, ACommittedReplacementTakesThePlaceOfTheTargetWithItsPermissions) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old contents");
  // With the common umask of 022 a new file would get 0644, so finding 0640 after the commit shows
  // that the mode came from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  auto replacement = Native().CreateReplacement(path);
  EXPECT_EQ(replacement->GetFilePath(), path);
  replacement->Write("new ", 4);
  replacement->Write("bytes", 5);
  EXPECT_EQ(TempDir::ReadBytes(path), "old contents");  // nothing visible before the commit
  replacement->Close();
  replacement->Commit();
  // Destroys the writer before the folder is listed, so its cleanup after a successful commit is
  // part of what is checked: it must not remove the file just put in place.
  replacement.reset();

  EXPECT_EQ(TempDir::ReadBytes(path), "new bytes");
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, ANewFileGetsTheDefaultPermissions) {
  TempDir dir;
  // With no old file to take a mode from, the usual creation mode applies: 0666 without the bits
  // of 027 is 0640. The mask is set before the replacement is created, so it holds for every step
  // that could fix the mode.
  const ScopedUmask umask(027);
  const std::string path = dir.PathOf("new.jww");
  auto replacement = Native().CreateReplacement(path);
  replacement->Write("abc", 3);
  // There is no Close before this Commit: closing first is allowed but not required.
  replacement->Commit();
  EXPECT_EQ(TempDir::ReadBytes(path), "abc");
  EXPECT_EQ(PermissionsOf(path), 0640u);
}

TEST(FileServicesTest, AReplacementDroppedWithoutCommitLeavesNoTrace) {
  TempDir dir;
  const std::string existing = dir.PathOf("plan.jww");
  TempDir::WriteBytes(existing, "old contents");
  // The returned writer is a temporary object that dies at the end of the statement, so both drops
  // are complete before the checks below. The second one has no existing target, and the name
  // never.jww must not appear at all.
  Native().CreateReplacement(existing)->Write("new bytes", 9);
  Native().CreateReplacement(dir.PathOf("never.jww"))->Write("x", 1);
  EXPECT_EQ(TempDir::ReadBytes(existing), "old contents");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

// Files may grow only to a limit for one test; a write beyond it fails with EFBIG.
class ScopedFileSizeLimit {
 public:
  // The limit binds every regular file the process writes, redirected test output included, so the
  // scope should stay short.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // The default action of SIGXFSZ ends the process. It has to be ignored before the limit drops,
    // so that an oversized write returns EFBIG instead.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Only the soft limit is lowered. The hard limit stays, which is what lets an unprivileged
    // process raise the soft one again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps in reverse: the signal gets its old handling back only once the limit no
  // longer threatens a write.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
  }

 private:
  rlimit m_saved{};
  void (*m_savedHandler)(int);
};

TEST(FileServicesTest, AFailedWriteRaisesAndTheTargetStaysAsItWas) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old contents");
  {
    auto replacement = Native().CreateReplacement(path);
    const std::string block(4096, 'x');
    // The first block of 4096 bytes fits under 6000 and the second does not: 1904 of its bytes can
    // still go out before the failure. Declared after the replacement, the limit is lifted before
    // the replacement cleans up.
    const ScopedFileSizeLimit limit(6000);
    replacement->Write(block.data(), block.size());
    try {
      replacement->Write(block.data(), block.size());
      ADD_FAILURE() << "a write beyond the size limit succeeded";
    } catch (const CFileException& failure) {
      EXPECT_EQ(failure.m_cause, CFileException::hardIO);
      EXPECT_EQ(failure.m_lOsError, EFBIG);
      EXPECT_EQ(failure.m_strFileName, path);
      // rfind with position 0 tests for a prefix. The message must name byte 6000, not 4096, so
      // the part of the failing block that did get written is counted.
      EXPECT_EQ(std::string(failure.what()).rfind("write failed at byte 6000: ", 0), 0u)
          << failure.what();
    }
  }
  EXPECT_EQ(TempDir::ReadBytes(path), "old contents");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, AFailedCommitRaisesAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  auto replacement = Native().CreateReplacement(path);
  replacement->Write("abc", 3);
  // A folder appears where the file was to go: the rename over it must fail.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  // A file cannot be renamed over a folder, so the failure comes at the very last step, when the
  // temporary file is already complete and has to be removed.
  EXPECT_THROW(replacement->Commit(), CFileException);
  replacement.reset();
  EXPECT_TRUE(Native().IsDirectory(path));
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, ReplacingIsRefusedForAFolderAndForAReadOnlyFile) {
  TempDir dir;
  try {
    Native().CreateReplacement(dir.PathOf(""));
    ADD_FAILURE() << "a folder was to be replaced";
  } catch (const CFileException& failure) {
    EXPECT_EQ(failure.m_cause, CFileException::accessDenied);
  }

  // Read-only for everyone, the administrator included.
  const std::string path = dir.PathOf("locked.jww");
  TempDir::WriteBytes(path, "kept");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  try {
    // A rename needs write permission on the folder, not on the file it replaces, and the
    // administrator passes permission checks anyway. The system alone would not stop this, so the
    // refusal has to come from the file's mode.
    Native().CreateReplacement(path);
    ADD_FAILURE() << "a read-only file was to be replaced";
  } catch (const CFileException& failure) {
    EXPECT_EQ(failure.m_cause, CFileException::accessDenied);
  }
  EXPECT_EQ(TempDir::ReadBytes(path), "kept");
}

TEST(FileServicesTest, ReplacingThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  const std::string real = dir.PathOf("real.jww");
  const std::string link = dir.PathOf("link.jww");
  TempDir::WriteBytes(real, "old");
  // The link's text is relative and is resolved from the link's own folder, so it names the
  // real.jww beside it.
  ASSERT_EQ(::symlink("real.jww", link.c_str()), 0);
  auto replacement = Native().CreateReplacement(link);
  replacement->Write("new", 3);
  replacement->Commit();
  // Renaming onto the link's own name would turn it into a regular file and leave real.jww with
  // the old bytes; the two checks together rule that out.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::ReadBytes(real), "new");
}

TEST(FileServicesTest, CreateDirectoryIsTrueOnlyForANewFolder) {
  TempDir dir;
  const std::string bak = dir.PathOf("Bak");
  EXPECT_FALSE(Native().IsDirectory(bak));
  EXPECT_TRUE(Native().CreateDirectory(bak).IsOk());
  EXPECT_TRUE(Native().IsDirectory(bak));
  // An existing folder does not count as success, so a caller that only needs the folder to be
  // there has to ask IsDirectory as well.
  EXPECT_FALSE(Native().CreateDirectory(bak).IsOk());
  // Missing parents are not created; one call makes one level.
  EXPECT_FALSE(Native().CreateDirectory(dir.PathOf("missing/Bak")).IsOk());
  TempDir::WriteBytes(dir.PathOf("file"), "x");
  EXPECT_FALSE(Native().IsDirectory(dir.PathOf("file")));
}

TEST(FileServicesTest, ACopyKeepsBytesPermissionsAndModificationTime) {
  TempDir dir;
  const std::string from = dir.PathOf("plan.jww");
  ASSERT_TRUE(Native().CreateDirectory(dir.PathOf("Bak")).IsOk());
  const std::string to = dir.PathOf("Bak/plan.jww");
  std::string contents(200000, '\0');
  // The pattern repeats every 251 bytes, a prime, so it does not line up with power-of-two
  // buffers. Byte 4096 is 80 rather than 0, and a block that was lost, doubled or swapped would
  // show.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  TempDir::WriteBytes(from, contents);
  ASSERT_EQ(::chmod(from.c_str(), 0604), 0);
  // The first entry is the access time, the second the modification time. The odd nanoseconds show
  // that the copy keeps more than whole seconds.
  const timespec times[2] = {{981173106, 0}, {981173106, 123456789}};  // 2001-02-03
  ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
  // The destination already exists, so the copy also has to replace an older backup, contents and
  // mode alike.
  TempDir::WriteBytes(to, "an older backup");

  EXPECT_TRUE(Native().CopyFile(from, to).IsOk());
  EXPECT_EQ(TempDir::ReadBytes(to), contents);
  EXPECT_EQ(PermissionsOf(to), 0604u);
  struct stat copied {};
  ASSERT_EQ(::stat(to.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, AFailedCopyIsFalseAndLeavesTheDestinationAlone) {
  TempDir dir;
  const std::string to = dir.PathOf("copy.jww");
  TempDir::WriteBytes(to, "kept");
  // The two failures have kinds of their own, so a caller can tell a source that is gone from one
  // that is not a regular file.
  EXPECT_EQ(Native().CopyFile(dir.PathOf("missing.jww"), to).GetKind(), FileStatus::notFound);
  EXPECT_EQ(Native().CopyFile(dir.Folder(), to).GetKind(), FileStatus::notRegular);
  EXPECT_EQ(TempDir::ReadBytes(to), "kept");
  TempDir::WriteBytes(dir.PathOf("plan.jww"), "x");
  // The source is fine here and the destination's folder is missing. The copy does not create it.
  EXPECT_FALSE(Native().CopyFile(dir.PathOf("plan.jww"), dir.PathOf("missing/copy.jww")).IsOk());
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"copy.jww", "plan.jww"}));
}

// A failed inspection is recorded but does not stop the test; the caller then gets the identity of
// a default FileInfo.
FileIdentity IdentityOf(const std::string& path) {
  FileInfo info;
  EXPECT_TRUE(Native().Inspect(path, info).IsOk()) << path;
  return info.identity;
}

TEST(FileServicesTest, InspectTellsTheKindLinksAndWhetherAnyoneMayWrite) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "12345");
  FileInfo info;
  ASSERT_TRUE(Native().Inspect(path, info).IsOk());
  EXPECT_EQ(info.type, FileInfo::Type::regular);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.links, 1u);
  EXPECT_FALSE(info.readOnly);
  // A hard link is a second name for the same file, so the count rises to 2, and the chmod through
  // one name holds for both.
  ASSERT_EQ(::link(path.c_str(), dir.PathOf("other.jww").c_str()), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(Native().Inspect(path, info).IsOk());
  EXPECT_EQ(info.links, 2u);
  EXPECT_TRUE(info.readOnly);
  EXPECT_TRUE(info.identity.IsSameFile(IdentityOf(dir.PathOf("other.jww"))));
  ASSERT_TRUE(Native().Inspect(dir.Folder(), info).IsOk());
  EXPECT_EQ(info.type, FileInfo::Type::directory);
  const FileStatus missing = Native().Inspect(dir.PathOf("missing"), info);
  EXPECT_EQ(missing.GetKind(), FileStatus::notFound);
  EXPECT_EQ(missing.OsError(), ENOENT);
  EXPECT_NE(missing.Message().find(std::strerror(ENOENT)), std::string::npos);
}

TEST(FileServicesTest, PlanRewriteChoosesInPlaceWhereANewFileWouldLoseTheDrawingsIdentity) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "x");
  jww::RewritePlan plan;
  ASSERT_TRUE(Native().PlanRewrite(path, plan).IsOk());
  EXPECT_FALSE(plan.inPlace);

  // A new file renamed over this name would leave other.jww holding the old contents. With two
  // names on one file, the plan therefore has to turn to writing in place.
  ASSERT_EQ(::link(path.c_str(), dir.PathOf("other.jww").c_str()), 0);
  ASSERT_TRUE(Native().PlanRewrite(path, plan).IsOk());
  EXPECT_TRUE(plan.inPlace);
  EXPECT_EQ(plan.whyInPlace, "it has 2 hard links");

  const struct {
    const char* name;
    std::string path;
    FileStatus::Kind kind;
  } refused[] = {
      {"read-only for everyone", path, FileStatus::accessDenied},
      {"a folder", dir.Folder(), FileStatus::notRegular},
      {"missing", dir.PathOf("missing.jww"), FileStatus::notFound},
  };
  // The first row depends on this chmod. The file still has its two hard links, so the row also
  // shows that the read-only refusal comes before the choice of writing in place.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const FileStatus status = Native().PlanRewrite(c.path, plan);
    EXPECT_EQ(status.GetKind(), c.kind) << status.Message();
  }
}

// Another program's save between reading a file and replacing it: the replacement is refused
// at its commit, whether it writes through a new file or in place, and the other program's
// bytes stay.
TEST(FileServicesTest, AFileWrittenByAnotherProgramSinceItWasReadIsNotReplaced) {
  // The three cases change different things: the rename puts another file under the name, the
  // direct write keeps the file but takes it from 13 bytes to 6, and the removal leaves nothing to
  // compare with. Inside these functions an ASSERT returns from the function only, not from the
  // test.
  const struct {
    const char* name;
    std::function<void(const std::string&)> otherProgram;
  } writes[] = {
      {"renamed over it",
       [](const std::string& path) {
         TempDir::WriteBytes(path + ".tmp", "theirs");
         ASSERT_EQ(::rename((path + ".tmp").c_str(), path.c_str()), 0);
       }},
      {"written in place", [](const std::string& path) { TempDir::WriteBytes(path, "theirs"); }},
      {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
  };
  for (const bool inPlace : {false, true}) {
    for (const auto& c : writes) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", new file"));
      TempDir dir;
      const std::string path = dir.PathOf("plan.jww");
      TempDir::WriteBytes(path, "ours, as read");
      ReplaceOptions options;
      options.expected = IdentityOf(path);
      options.inPlace = inPlace;
      auto replacement = Native().CreateReplacement(path, options);
      replacement->Write("new bytes", 9);
      // Placed after the creation and the write, so a check made only when the replacement is
      // created would miss the change.
      c.otherProgram(path);
      std::set<std::string> namesBefore;  // without the replacement's temporary file
      for (const std::string& name : TempDir::NamesIn(dir.Folder())) {
        // The temporary file lies beside the target under a name starting with ".plan.jww." and
        // still exists at this point, so it is left out of the expected names. In the removed case
        // the set is empty, and the refused commit must not bring the file back.
        if (name.rfind(".plan.jww.", 0) != 0) namesBefore.insert(name);
      }

      EXPECT_THROW(replacement->Commit(), CFileException);
      replacement.reset();

      EXPECT_EQ(TempDir::NamesIn(dir.Folder()), namesBefore) << "a temporary file was left";
      if (std::filesystem::exists(path)) {
        EXPECT_EQ(TempDir::ReadBytes(path), "theirs");
      }
    }
  }
}

TEST(FileServicesTest, AnInPlaceRewriteKeepsTheFileAndEveryLink) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  const std::string link = dir.PathOf("link.jww");
  // 24 bytes are replaced by 9, so the rewrite also has to shorten the file; otherwise the last 15
  // old bytes would stay behind the new ones.
  TempDir::WriteBytes(path, "the old, longer contents");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  const FileIdentity before = IdentityOf(path);
  ReplaceOptions options;
  options.expected = before;
  options.inPlace = true;

  auto replacement = Native().CreateReplacement(path, options);
  replacement->Write("new ", 4);
  replacement->Write("bytes", 5);
  // Even in place, the new bytes are held back until the commit.
  EXPECT_EQ(TempDir::ReadBytes(path), "the old, longer contents");
  replacement->Commit();

  EXPECT_EQ(TempDir::ReadBytes(path), "new bytes");
  EXPECT_EQ(TempDir::ReadBytes(link), "new bytes");
  // Size and contents have changed, yet this must hold: IsSameFile asks whether it is the same
  // file, not whether it is unchanged.
  EXPECT_TRUE(IdentityOf(path).IsSameFile(before));
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"link.jww", "plan.jww"}));
}

TEST(FileServicesTest, AReplacementKeepsOwnerGroupPermissionsAndExtendedAttributes) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old");
  // Extended attributes are checked where the file system holds them.
  const bool attributes = ::setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0;
  const bool root = ::geteuid() == 0;
  // Giving a file to another owner takes privilege. Run as root, the test shows that the ids 1234
  // are carried over to a file root created; otherwise it compares the user's own ids.
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 1234), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  auto replacement = Native().CreateReplacement(path);
  replacement->Write("new", 3);
  replacement->Commit();

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(TempDir::ReadBytes(path), "new");
  // Both files existed side by side before the rename, so their inode numbers cannot coincide.
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (attributes) {
    char value[16];
    const ssize_t size = ::getxattr(path.c_str(), "user.note", value, sizeof value);
    // getxattr returns -1 on failure; the guard turns that into an empty string instead of a huge
    // length.
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<size_t>(size) : 0), "kept");
  }
}

TEST(FileServicesTest, ACopyOntoTheSourceItselfOrFromAChangedSourceIsRefused) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "the drawing");
  // Bak leads back to the folder itself, so Bak/plan.jww is the source by another path, and
  // hard.jww is the source by another name. Comparing path strings would miss both.
  ASSERT_EQ(::symlink(".", dir.PathOf("Bak").c_str()), 0);
  ASSERT_EQ(::link(path.c_str(), dir.PathOf("hard.jww").c_str()), 0);

  for (const std::string& to : {dir.PathOf("Bak/plan.jww"), dir.PathOf("hard.jww")}) {
    SCOPED_TRACE(to);
    const FileStatus status = Native().CopyFile(path, to);
    EXPECT_EQ(status.GetKind(), FileStatus::sameFile) << status.Message();
    EXPECT_EQ(TempDir::ReadBytes(path), "the drawing");
  }

  const FileIdentity read = IdentityOf(path);
  TempDir::WriteBytes(path, "written since");
  const std::string copy = dir.PathOf("copy.jww");
  // The identity was taken before the second write, so the copy is refused and no destination
  // appears. The same call with a fresh identity goes through.
  EXPECT_EQ(Native().CopyFile(path, copy, read).GetKind(), FileStatus::changed);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(Native().CopyFile(path, copy, IdentityOf(path)).IsOk());
  EXPECT_EQ(TempDir::ReadBytes(copy), "written since");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()),
            (std::set<std::string>{"Bak", "copy.jww", "hard.jww", "plan.jww"}));
}

TEST(FileServicesTest, AnInterruptStopsAReplacementAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old");
  {
    // Declared before the replacement and so destroyed after it: the replacement's cleanup still
    // runs while signals are only noted.
    const jww::InterruptScope interrupts;
    auto replacement = Native().CreateReplacement(path);
    replacement->Write("new", 3);
    ASSERT_FALSE(Native().Interrupted());
    // raise returns after the handler has run in this thread, so the checks can follow at once.
    ASSERT_EQ(::raise(SIGTERM), 0);  // noted, not fatal

    EXPECT_TRUE(Native().Interrupted());
    EXPECT_EQ(interrupts.Signal(), SIGTERM);
    EXPECT_THROW(replacement->Write("more", 4), CFileException);
    // Commit refuses as well as Write, so code that ignored the failed write still could not put
    // an incomplete file in place.
    EXPECT_THROW(replacement->Commit(), CFileException);
  }
  // The noted signal goes away with its scope and does not carry over into later work.
  EXPECT_FALSE(Native().Interrupted());
  EXPECT_EQ(TempDir::ReadBytes(path), "old");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, ASecondInterruptEndsTheProcessAfterRemovingTheTemporaryFile) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not return into the test framework or run the destructor of the folder it
  // shares with the parent, which is why it leaves through _exit. Its 0 differs from the expected
  // status, so surviving both signals would show as a failure.
  if (child == 0) {
    const jww::InterruptScope interrupts;
    // The second signal ends the child before this object's destructor can run, so the temporary
    // file has to be removed on the way out by the signal handling itself.
    auto replacement = Native().CreateReplacement(path);
    replacement->Write("new", 3);
    ::raise(SIGINT);
    ::raise(SIGINT);
    ::_exit(0);  // not reached: the second signal ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must exit by itself rather than be killed by the signal; the status follows the
  // shell convention, 128 + 2 = 130 for SIGINT.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(TempDir::ReadBytes(path), "old");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, AnInPlaceRewriteThatFailsPutsTheOldBytesBack) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  const std::string link = dir.PathOf("link.jww");
  const std::string old(3000, 'o');
  TempDir::WriteBytes(path, old);
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  ReplaceOptions options;
  options.expected = IdentityOf(path);
  options.inPlace = true;
  auto replacement = Native().CreateReplacement(path, options);
  const std::string longer(9000, 'n');
  // The 9000 bytes are handed over before the limit applies, so the failure comes in Commit, when
  // the target itself is being written.
  replacement->Write(longer.data(), longer.size());
  {
    // At most 6000 of the 9000 new bytes can reach the file before EFBIG, while the 3000 old bytes
    // fit when they are put back. The file also has to shrink to its old length for the comparison
    // below to hold.
    const ScopedFileSizeLimit limit(6000);  // the new bytes do not fit, the old ones do
    try {
      replacement->Commit();
      ADD_FAILURE() << "a write beyond the size limit succeeded";
    } catch (const CFileException& failure) {
      EXPECT_EQ(failure.m_lOsError, EFBIG);
    }
  }
  EXPECT_EQ(TempDir::ReadBytes(path), old);
  EXPECT_EQ(TempDir::ReadBytes(link), old);
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"link.jww", "plan.jww"}));
}

// The flushes of a batch started to run beside the caller: each job runs once, off the
// caller's thread and with the interrupt signals held back there (the handler must run on
// the batch's own thread), and the outcomes come in the order of the jobs. Dropped without
// being waited for, the flushes are still waited for.
TEST(FileServicesTest, FlushesStartedTogetherRunBesideTheCallerWithTheSignalsHeldBack) {
  constexpr size_t kJobs = 20;
  std::vector<std::thread::id> ranOn(kJobs);
  // Each job writes only its own element, so no lock is needed. The -1 stands for a job that never
  // ran, which neither 0 nor 1 could show.
  std::vector<int> interruptBlocked(kJobs, -1);
  std::vector<std::function<FileStatus()>> jobs;
  for (size_t k = 0; k < kJobs; ++k) {
    // k is captured by value because the jobs run after the loop has moved on; the vectors are
    // captured by reference and must outlive the jobs.
    jobs.emplace_back([&, k] {
      ranOn[k] = std::this_thread::get_id();
      // With a null set, pthread_sigmask changes nothing and only reports the mask of the thread
      // it runs on.
      sigset_t mask;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      interruptBlocked[k] = sigismember(&mask, SIGINT);
      // Jobs 0, 3, 6 up to 18 fail, 7 of the 20, each with its number in the message, so a result
      // that landed at the wrong index would be noticed.
      return k % 3 == 0 ? FileStatus::Error(FileStatus::ioError, "job " + std::to_string(k), EIO)
                        : FileStatus::Ok();
    });
  }
  // Wait returns once the jobs are finished, and only then may the vectors they filled be read
  // here.
  const std::vector<FileStatus> results = Native().StartFlushTogether(jobs)->Wait();
  ASSERT_EQ(results.size(), kJobs);
  for (size_t k = 0; k < kJobs; ++k) {
    SCOPED_TRACE("job " + std::to_string(k));
    EXPECT_EQ(results[k].IsOk(), k % 3 != 0);
    if (!results[k].IsOk()) {
      EXPECT_NE(results[k].Message().find("job " + std::to_string(k)), std::string::npos);
    }
    EXPECT_NE(ranOn[k], std::this_thread::get_id());
    EXPECT_EQ(interruptBlocked[k], 1);
  }
  sigset_t mine;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0) << "the caller's signals stay as they were";

  std::vector<int> done(kJobs, 0);
  jobs.clear();
  for (size_t k = 0; k < kJobs; ++k) {
    jobs.emplace_back([&done, k] {
      // The short sleep keeps jobs unfinished when the handle is dropped, so a destructor that did
      // not wait would leave zeros in done.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      done[k] = 1;
      return FileStatus::Ok();
    });
  }
  // Destroys the handle without calling Wait. The jobs hold references to done, so the destructor
  // may not return while one is still running.
  Native().StartFlushTogether(jobs).reset();
  EXPECT_EQ(done, std::vector<int>(kJobs, 1));
}

}  // namespace
}  // namespace tav1::test
