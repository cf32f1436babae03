// One drawing is one file whatever its spellings: the ways one file gets two names (a hard
// link, "./" and "..", letter case where the system ignores it, a Bak shared by two folders, a
// Bak that leads to another folder of drawings, a link back into the folder under -r), each
// refused before anything is written or handled once, and no pre-run version lost; and
// restore keeps what a drawing is as set does.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every file under `folder` with its bytes (links as "-> target").
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file() && entry.path().filename() != ".tav1.lock") {
      files[name] = TempDir::ReadBytes(entry.path().string());
    }
  }
  return files;
}

struct TwoNames {
  const char* name;
  // Makes the folder's files; the FILE arguments that name one file twice.
  std::vector<std::string> (*make)(const std::string& folder);
  const char* refusal;  // what the usage error says
};

std::vector<std::string> HardLink(const std::string& folder) {
  TempDir::WriteBytes(folder + "a.jww", DrawingBytes({.memo = "a"}));
  fs::create_hard_link(folder + "a.jww", folder + "b.jww");
  return {folder + "a.jww", folder + "b.jww"};
}

std::vector<std::string> DotDot(const std::string& folder) {
  TempDir::WriteBytes(folder + "a.jww", DrawingBytes({.memo = "a"}));
  fs::create_directories(folder + "sub");
  return {folder + "a.jww", folder + "sub/../a.jww"};
}

// A link to a folder, where the system lets this process make one (wine cannot).
bool MadeFolderLink(const std::string& target, const std::string& link) {
  std::error_code failed;
  fs::create_directory_symlink(target, link, failed);
  return !failed;
}

// The cases below that need a link to a folder give no files where none can be made.
std::vector<std::string> SharedBak(const std::string& folder) {
  // Two drawing folders whose Bak is one backup folder: their a.jww backups would be one file.
  fs::create_directories(folder + "common/Bak");
  for (const char* part : {"one", "two"}) {
    fs::create_directories(folder + part);
    TempDir::WriteBytes(folder + part + "/a.jww", DrawingBytes({.memo = part}));
    if (!MadeFolderLink(folder + "common/Bak", folder + part + "/Bak")) return {};
  }
  return {folder + "one/a.jww", folder + "two/a.jww"};
}

std::vector<std::string> ItsOwnBackup(const std::string& folder) {
  // A Bak that leads to a sibling folder of the run: one drawing is the other's backup.
  fs::create_directories(folder + "one");
  fs::create_directories(folder + "two");
  TempDir::WriteBytes(folder + "one/a.jww", DrawingBytes({.memo = "one"}));
  TempDir::WriteBytes(folder + "two/a.jww", DrawingBytes({.memo = "two"}));
  if (!MadeFolderLink(folder + "two", folder + "one/Bak")) return {};
  return {folder + "one/a.jww", folder + "two/a.jww"};
}

#ifdef _WIN32
std::vector<std::string> LetterCase(const std::string& folder) {
  TempDir::WriteBytes(folder + "a.jww", DrawingBytes({.memo = "a"}));
  return {folder + "a.jww", folder + "A.JWW"};
}
#endif

TEST(IdentityTest, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsWritten) {
  const std::vector<TwoNames> cases = {
      {"a hard link", HardLink, "names the same file as"},
      {"sub/..", DotDot, "names the same file as"},
      {"two folders whose Bak is one", SharedBak, "would be one file"},
      {"a Bak that leads to a folder of the run", ItsOwnBackup, "is the backup copy of"},
#ifdef _WIN32
      {"letter case", LetterCase, "names the same file as"},
#endif
  };
  for (const TwoNames& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::string> files = c.make(dir.Folder());
    if (files.empty()) continue;  // no links to folders here
    const auto before = Files(dir.Folder());
    for (const char* command : {"set", "restore"}) {
      std::vector<std::string> arguments{command};
      if (std::string(command) == "set") arguments.insert(arguments.end(), {"--line1", "X"});
      arguments.insert(arguments.end(), files.begin(), files.end());
      const RunResult run = RunJwwmemo(arguments);
      // restore exchanges each drawing with its own backup: only a file named twice clashes.
      const bool clashes = std::string(command) == "set" || std::string(c.refusal) == "names the same file as";
      if (!clashes) continue;
      EXPECT_EQ(run.exitCode, 2) << command << ": " << run.err;
      EXPECT_TRUE(Contains(run.err, c.refusal)) << command << ": " << run.err;
      EXPECT_EQ(Files(dir.Folder()), before) << command;
    }
  }
}

TEST(IdentityTest, TwoFoldersSharingABakAreWrittenWithoutBackupsOrInTwoRuns) {
  TempDir dir;
  const std::vector<std::string> files = SharedBak(dir.Folder());
  if (files.empty()) GTEST_SKIP() << "no links to folders here";
  const RunResult together = RunJwwmemo({"set", "--no-backup", "--line1", "X", files[0], files[1]});
  EXPECT_EQ(together.exitCode, 0) << together.err;
  for (const std::string& file : files) {
    const RunResult run = RunJwwmemo({"set", "--line1", "Y", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_TRUE(fs::exists(dir.PathOf("common/Bak/a.jww")));
}

#ifndef _WIN32
TEST(IdentityTest, ABakThatLeadsToAFolderOfDrawingsNeverReplacesOne) {
  TempDir dir;
  fs::create_directories(dir.PathOf("work"));
  fs::create_directories(dir.PathOf("other"));
  const std::string theirs = DrawingBytes({.memo = "someone else's"});
  TempDir::WriteBytes(dir.PathOf("work/a.jww"), DrawingBytes({.memo = "mine"}));
  TempDir::WriteBytes(dir.PathOf("work/b.jww"), DrawingBytes({.memo = "b"}));
  TempDir::WriteBytes(dir.PathOf("other/a.jww"), theirs);
  fs::create_directory_symlink(dir.PathOf("other"), dir.PathOf("work/Bak"));
  const RunResult run = RunJwwmemo({"set", "--line1", "X", dir.PathOf("work/a.jww"), dir.PathOf("work/b.jww")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "which is no backup folder")) << run.err;
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("other/a.jww")), theirs);
  // A name that no drawing there has is free for a backup.
  EXPECT_TRUE(Contains(run.out, "b.jww: written")) << run.out;
}

TEST(IdentityTest, UnderRecursionEachFolderIsVisitedOnceWhateverLinksLeadBack) {
  TempDir dir;
  fs::create_directories(dir.PathOf("w/sub"));
  TempDir::WriteBytes(dir.PathOf("w/a.jww"), DrawingBytes({.memo = "a"}));
  TempDir::WriteBytes(dir.PathOf("w/sub/b.jww"), DrawingBytes({.memo = "b"}));
  fs::create_directory_symlink(".", dir.PathOf("w/here"));
  fs::create_directory_symlink("..", dir.PathOf("w/sub/up"));
  const RunResult shown = RunJwwmemo({"show", "-r", dir.PathOf("w")});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  size_t drawings = 0;
  for (size_t at = shown.out.find(".jww\t"); at != std::string::npos; at = shown.out.find(".jww\t", at + 1)) {
    ++drawings;
  }
  EXPECT_EQ(drawings, 2u) << shown.out;
  const RunResult set = RunJwwmemo({"set", "-r", "--line1", "X", dir.PathOf("w")});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_TRUE(Contains(set.out, "2 drawings: 2 written")) << set.out;
}

TEST(IdentityTest, RestoreKeepsWhatTheDrawingIsAsSetDoes) {
  TempDir dir;
  const std::string before = DrawingBytes({.memo = "before"});
  const std::string backup = DrawingBytes({.memo = "backup"});
  fs::create_directories(dir.PathOf("w/Bak"));
  fs::create_directories(dir.PathOf("real"));
  // A drawing that is a link to a file elsewhere: the link stays a link, its file is restored.
  TempDir::WriteBytes(dir.PathOf("real/linked.jww"), before);
  fs::create_symlink(dir.PathOf("real/linked.jww"), dir.PathOf("w/linked.jww"));
  TempDir::WriteBytes(dir.PathOf("w/Bak/linked.jww"), backup);
  // A drawing with a second name: both names show the restored bytes.
  TempDir::WriteBytes(dir.PathOf("w/hard.jww"), before);
  fs::create_hard_link(dir.PathOf("w/hard.jww"), dir.PathOf("real/other-name.jww"));
  TempDir::WriteBytes(dir.PathOf("w/Bak/hard.jww"), backup);
  // A drawing nobody may write: refused, as set refuses it.
  TempDir::WriteBytes(dir.PathOf("w/locked.jww"), before);
  TempDir::WriteBytes(dir.PathOf("w/Bak/locked.jww"), backup);
  ::chmod(dir.PathOf("w/locked.jww").c_str(), 0444);
  // Another user's drawing (when the administrator runs it): its owner stays.
  TempDir::WriteBytes(dir.PathOf("w/theirs.jww"), before);
  TempDir::WriteBytes(dir.PathOf("w/Bak/theirs.jww"), backup);
  const bool root = ::geteuid() == 0;
  if (root) ::chown(dir.PathOf("w/theirs.jww").c_str(), 1234, 1234);

  const RunResult run = RunJwwmemo({"restore", dir.PathOf("w/linked.jww"), dir.PathOf("w/hard.jww"),
                                    dir.PathOf("w/locked.jww"), dir.PathOf("w/theirs.jww")});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.PathOf("w/linked.jww")));
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("real/linked.jww")), backup);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("w/Bak/linked.jww")), before);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("w/hard.jww")), backup);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("real/other-name.jww")), backup) << "the link split";
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("w/Bak/hard.jww")), before);
  EXPECT_TRUE(Contains(run.err, "locked.jww: ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "read-only")) << run.err;
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("w/locked.jww")), before);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("w/theirs.jww")), backup);
  if (root) {
    struct stat status;
    ASSERT_EQ(::stat(dir.PathOf("w/theirs.jww").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1234u);
  }
}
#endif

}  // namespace
}  // namespace tav1::test
