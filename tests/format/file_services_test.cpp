// The native file services: reading, replacing a file through a temporary file, the backup
// folder and copy, on real files in a temporary folder.
#include "format/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "format/exceptions.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using jww::CFileException;
using jww::FileServices;

FileServices& Native() { return FileServices::Native(); }

// The names in a folder, hidden ones included.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the process's umask for one test.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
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
  char buffer[8];
  EXPECT_EQ(file->Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(file->Read(buffer, 8), 2u);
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
  const Case cases[] = {
      {"missing file", dir.PathOf("missing.jww"), CFileException::fileNotFound, ENOENT},
      {"folder", dir.Folder(), CFileException::accessDenied, EISDIR},
      {"path through a file", dir.PathOf("plain/x.jww"), CFileException::badPath, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Native().OpenForReading(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const CFileException& failure) {
      EXPECT_EQ(failure.m_cause, c.cause);
      EXPECT_EQ(failure.m_lOsError, c.osError);
      EXPECT_EQ(failure.m_strFileName, c.path);
      EXPECT_EQ(std::string(failure.what()).find(c.path), std::string::npos);
    }
  }
}

TEST(FileServicesTest, ACommittedReplacementTakesThePlaceOfTheTargetWithItsPermissions) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  TempDir::WriteBytes(path, "old contents");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  auto replacement = Native().CreateReplacement(path);
  EXPECT_EQ(replacement->GetFilePath(), path);
  replacement->Write("new ", 4);
  replacement->Write("bytes", 5);
  EXPECT_EQ(TempDir::ReadBytes(path), "old contents");  // nothing visible before the commit
  replacement->Close();
  replacement->Commit();
  replacement.reset();

  EXPECT_EQ(TempDir::ReadBytes(path), "new bytes");
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, ANewFileGetsTheDefaultPermissions) {
  TempDir dir;
  const ScopedUmask umask(027);
  const std::string path = dir.PathOf("new.jww");
  auto replacement = Native().CreateReplacement(path);
  replacement->Write("abc", 3);
  replacement->Commit();
  EXPECT_EQ(TempDir::ReadBytes(path), "abc");
  EXPECT_EQ(PermissionsOf(path), 0640u);
}

TEST(FileServicesTest, AReplacementDroppedWithoutCommitLeavesNoTrace) {
  TempDir dir;
  const std::string existing = dir.PathOf("plan.jww");
  TempDir::WriteBytes(existing, "old contents");
  Native().CreateReplacement(existing)->Write("new bytes", 9);
  Native().CreateReplacement(dir.PathOf("never.jww"))->Write("x", 1);
  EXPECT_EQ(TempDir::ReadBytes(existing), "old contents");
  EXPECT_EQ(NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

// Files may grow only to a limit for one test; a write beyond it fails with EFBIG.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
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
    const ScopedFileSizeLimit limit(6000);
    replacement->Write(block.data(), block.size());
    try {
      replacement->Write(block.data(), block.size());
      ADD_FAILURE() << "a write beyond the size limit succeeded";
    } catch (const CFileException& failure) {
      EXPECT_EQ(failure.m_cause, CFileException::hardIO);
      EXPECT_EQ(failure.m_lOsError, EFBIG);
      EXPECT_EQ(failure.m_strFileName, path);
      EXPECT_EQ(std::string(failure.what()).rfind("write failed at byte 6000: ", 0), 0u)
          << failure.what();
    }
  }
  EXPECT_EQ(TempDir::ReadBytes(path), "old contents");
  EXPECT_EQ(NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, AFailedCommitRaisesAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.PathOf("plan.jww");
  auto replacement = Native().CreateReplacement(path);
  replacement->Write("abc", 3);
  // A folder appears where the file was to go: the rename over it must fail.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  EXPECT_THROW(replacement->Commit(), CFileException);
  replacement.reset();
  EXPECT_TRUE(Native().IsDirectory(path));
  EXPECT_EQ(NamesIn(dir.Folder()), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, ReplacingIsRefusedForAFolderAndForAReadOnlyFile) {
  TempDir dir;
  try {
    Native().CreateReplacement(dir.PathOf(""));
    ADD_FAILURE() << "a folder was to be replaced";
  } catch (const CFileException& failure) {
    EXPECT_EQ(failure.m_cause, CFileException::accessDenied);
  }

  if (::geteuid() == 0) GTEST_SKIP() << "root may write to read-only files";
  const std::string path = dir.PathOf("locked.jww");
  TempDir::WriteBytes(path, "kept");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  try {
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
  ASSERT_EQ(::symlink("real.jww", link.c_str()), 0);
  auto replacement = Native().CreateReplacement(link);
  replacement->Write("new", 3);
  replacement->Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::ReadBytes(real), "new");
}

TEST(FileServicesTest, CreateDirectoryIsTrueOnlyForANewFolder) {
  TempDir dir;
  const std::string bak = dir.PathOf("Bak");
  EXPECT_FALSE(Native().IsDirectory(bak));
  EXPECT_TRUE(Native().CreateDirectory(bak));
  EXPECT_TRUE(Native().IsDirectory(bak));
  EXPECT_FALSE(Native().CreateDirectory(bak));
  EXPECT_FALSE(Native().CreateDirectory(dir.PathOf("missing/Bak")));
  TempDir::WriteBytes(dir.PathOf("file"), "x");
  EXPECT_FALSE(Native().IsDirectory(dir.PathOf("file")));
}

TEST(FileServicesTest, ACopyKeepsBytesPermissionsAndModificationTime) {
  TempDir dir;
  const std::string from = dir.PathOf("plan.jww");
  ASSERT_TRUE(Native().CreateDirectory(dir.PathOf("Bak")));
  const std::string to = dir.PathOf("Bak/plan.jww");
  std::string contents(200000, '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  TempDir::WriteBytes(from, contents);
  ASSERT_EQ(::chmod(from.c_str(), 0604), 0);
  const timespec times[2] = {{981173106, 0}, {981173106, 123456789}};  // 2001-02-03
  ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
  TempDir::WriteBytes(to, "an older backup");

  EXPECT_TRUE(Native().CopyFile(from, to));
  EXPECT_EQ(TempDir::ReadBytes(to), contents);
  EXPECT_EQ(PermissionsOf(to), 0604u);
  struct stat copied {};
  ASSERT_EQ(::stat(to.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(NamesIn(dir.PathOf("Bak")), std::set<std::string>{"plan.jww"});
}

TEST(FileServicesTest, AFailedCopyIsFalseAndLeavesTheDestinationAlone) {
  TempDir dir;
  const std::string to = dir.PathOf("copy.jww");
  TempDir::WriteBytes(to, "kept");
  EXPECT_FALSE(Native().CopyFile(dir.PathOf("missing.jww"), to));
  EXPECT_FALSE(Native().CopyFile(dir.Folder(), to));
  EXPECT_EQ(TempDir::ReadBytes(to), "kept");
  TempDir::WriteBytes(dir.PathOf("plan.jww"), "x");
  EXPECT_FALSE(Native().CopyFile(dir.PathOf("plan.jww"), dir.PathOf("missing/copy.jww")));
  EXPECT_EQ(NamesIn(dir.Folder()), (std::set<std::string>{"copy.jww", "plan.jww"}));
}

}  // namespace
}  // namespace tav1::test
