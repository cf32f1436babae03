// Files put out of the way by a rename are closed on the releasing threads: none of them stays
// open, however many a run replaces, and the replacements and backups are in place as before.
#include "format/released_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "format/file_services.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using jww::FileServices;

using FileKey = std::pair<dev_t, ino_t>;

FileKey KeyOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_dev, status.st_ino};
}

// The files this process holds open, by device and inode.
std::multiset<FileKey> OpenFiles() {
  std::multiset<FileKey> open;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return open;
  const int own = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
    struct stat status {};
    if (::fstatat(own, entry->d_name, &status, 0) == 0) open.emplace(status.st_dev, status.st_ino);
  }
  ::closedir(fds);
  return open;
}

// Twice as many replaced files as the releasing threads let wait at once, so that callers
// also close their own.
constexpr int kDrawings = 300;

TEST(ReleasedFilesTest, EveryFileReplacedByARunIsLetGoAndTheNewOnesAreInPlace) {
  TempDir dir;
  ASSERT_TRUE(FileServices::Native().CreateDirectory(dir.PathOf("Bak")).IsOk());
  std::vector<FileKey> replaced;
  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    TempDir::WriteBytes(dir.PathOf(name), "old " + name);
    TempDir::WriteBytes(dir.PathOf("Bak/" + name), "older backup of " + name);
    replaced.push_back(KeyOf(dir.PathOf(name)));
    replaced.push_back(KeyOf(dir.PathOf("Bak/" + name)));
  }
  const std::multiset<FileKey> openBefore = OpenFiles();

  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    ASSERT_TRUE(FileServices::Native().CopyFile(dir.PathOf(name), dir.PathOf("Bak/" + name)).IsOk());
    auto replacement = FileServices::Native().CreateReplacement(dir.PathOf(name));
    const std::string bytes = "new " + name;
    replacement->Write(bytes.data(), bytes.size());
    replacement->Commit();
  }
  jww::WaitForReleasedFiles();

  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    EXPECT_EQ(TempDir::ReadBytes(dir.PathOf(name)), "new " + name);
    EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/" + name)), "old " + name);
  }
  const std::multiset<FileKey> openAfter = OpenFiles();
  EXPECT_EQ(openAfter, openBefore);
  for (const FileKey& key : replaced) EXPECT_EQ(openAfter.count(key), 0u);
}

TEST(ReleasedFilesTest, OnlyAFileItselfIsHeldNeverALinkOrANameThatIsNotThere) {
  TempDir dir;
  const std::string file = dir.PathOf("plan.jww");
  TempDir::WriteBytes(file, "bytes");
  ASSERT_EQ(::symlink(file.c_str(), dir.PathOf("link.jww").c_str()), 0);

  EXPECT_EQ(jww::HoldBeforeReplacing(dir.PathOf("link.jww")), -1);
  EXPECT_EQ(jww::HoldBeforeReplacing(dir.PathOf("missing.jww")), -1);
  // Held where the file system allows it; then it is the file itself.
  const int held = jww::HoldBeforeReplacing(file);
  if (held >= 0) {
    struct stat status {};
    ASSERT_EQ(::fstat(held, &status), 0);
    EXPECT_EQ(FileKey(status.st_dev, status.st_ino), KeyOf(file));
  }
  jww::ReleaseLater(held);
  jww::ReleaseLater(-1);  // nothing to do
  jww::WaitForReleasedFiles();
  EXPECT_EQ(OpenFiles().count(KeyOf(file)), 0u);
}

}  // namespace
}  // namespace tav1::test
