// The text output of every command keeps one item a line and ends with its summary: memo
// lines and paths are escaped as show escapes them, and a folder that cannot be listed is
// that folder's failure while the other drawings are handled.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

TEST(TextOutput, MemoLinesWithControlCharactersStayOnTheirLine) {
  TempDir dir;
  const std::string path = dir.PathOf("d.jww");
  // A memo whose lines a lone CR or LF would break, and one that would colour a terminal.
  const std::string memo = "cr\ronly\r\nesc \x1b[31mred";
  const std::string drawing = DrawingBytes({.version = 600, .memo = memo});
  TempDir::WriteBytes(path, drawing);

  RunResult run = RunJwwmemo({"show", path});
  EXPECT_EQ(run.out, path + "\tcr\\ronly\tesc \\x1B[31mred\n1 drawing: 1 readable, 0 failed\n");

  run = RunJwwmemo({"set", "--line1", "new", "--line2", "two\ttabs\t", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, path + ": written, old bytes in " + dir.PathOf("Bak/d.jww") +
                         "\n  line 1: \"cr\\ronly\" -> \"new\"\n  line 2: \"esc \\x1B[31mred\" -> "
                         "\"two\\ttabs\\t\"\n1 drawing: 1 written, 0 unchanged, 0 failed\n");
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), WithMemo(drawing, memo, "new\r\ntwo\ttabs\t")));
}

TEST(TextOutput, ShowAndCheckEndWithASummaryLine) {
  TempDir dir;
  const std::string good = dir.PathOf("good.jww");
  const std::string loose = dir.PathOf("loose.jww");
  const std::string broken = dir.PathOf("broken.jww");
  TempDir::WriteBytes(good, DrawingBytes({.version = 600, .memo = "a\r\nb"}));
  // The memo's length written with a longer prefix than a save writes: it loads, but a save
  // gives other bytes.
  const std::string looseBytes =
      DrawingBytesWithMemoField({.version = 600}, Bytes({0xFF}) + Word(1) + "m");
  TempDir::WriteBytes(loose, looseBytes);
  TempDir::WriteBytes(broken, "JwwData.");

  const RunResult show = RunJwwmemo({"show", good, loose, broken});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_EQ(show.out, good + "\ta\tb\n" + loose + "\tm\t\n3 drawings: 2 readable, 1 failed\n");
  EXPECT_NE(show.err.find(broken + ": "), std::string::npos) << show.err;

  const RunResult check = RunJwwmemo({"check", good, loose, broken});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, good + ": identical\n" + loose + ": differs at byte 12 (file " +
                           std::to_string(looseBytes.size()) + " bytes, saved " +
                           std::to_string(looseBytes.size() - 2) +
                           " bytes)\n3 drawings: 1 identical, 1 different, 1 failed\n");

  // JSON and CSV output stay what they are: no summary in them.
  EXPECT_EQ(nlohmann::json::parse(RunJwwmemo({"show", "--json", good}).out).size(), 1u);
  EXPECT_EQ(RunJwwmemo({"show", "--csv", good}).out,
            "\xEF\xBB\xBFpath,line1,line2\r\n" + good + ",a,b\r\n");
}

#ifndef _WIN32  // Windows names hold no TAB, newline or other control character

TEST(TextOutput, PathsWithTabsAndNewlinesAreEscapedInEveryCommand) {
  TempDir dir;
  const std::string path = dir.PathOf("tab\there\nnewline.jww");
  const std::string shown = dir.PathOf("tab\\there\\nnewline.jww");
  TempDir::WriteBytes(path, DrawingBytes({.version = 600, .memo = "a\r\nb"}));
  const std::string broken = dir.PathOf("bad\nname.jww");
  TempDir::WriteBytes(broken, "not a drawing");

  RunResult run = RunJwwmemo({"show", path, broken});
  EXPECT_EQ(run.out, shown + "\ta\tb\n2 drawings: 1 readable, 1 failed\n");
  // The failure is one line on stderr, and it names the file.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.err.rfind(dir.PathOf("bad\\nname.jww: "), 0), 0u) << run.err;

  run = RunJwwmemo({"check", path});
  EXPECT_EQ(run.out, shown + ": identical\n1 drawing: 1 identical, 0 different, 0 failed\n");
  run = RunJwwmemo({"set", "--line1", "x", path});
  EXPECT_EQ(run.out,
            shown + ": written, old bytes in " + dir.PathOf("Bak/tab\\there\\nnewline.jww") +
                "\n  line 1: \"a\" -> \"x\"\n1 drawing: 1 written, 0 unchanged, 0 failed\n");
  run = RunJwwmemo({"restore", path});
  EXPECT_EQ(run.out, shown + ": exchanged with " + dir.PathOf("Bak/tab\\there\\nnewline.jww") +
                         "\n1 drawing: 1 restored, 0 skipped (no backup), 0 failed\n");
}

// A chain of folders in `parent` whose path grows past the longest path the system opens
// (PATH_MAX), so that listing its far end fails for every user, root too. Made and removed
// through descriptors, one name at a time.
class TooLongChain {
 public:
  explicit TooLongChain(const std::string& parent) : m_parent(parent) {
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    for (int k = 0; k < kDepth && fd >= 0; ++k) {
      const int next = mkdirat(fd, kName.c_str(), 0755) == 0
                           ? openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY)
                           : -1;
      close(fd);
      fd = next;
    }
    EXPECT_GE(fd, 0) << "cannot make the chain of folders in " << parent;
    if (fd >= 0) close(fd);
  }
  ~TooLongChain() {
    const int fd = open(m_parent.c_str(), O_RDONLY | O_DIRECTORY);
    Remove(fd, kName);
    close(fd);
  }
  TooLongChain(const TooLongChain&) = delete;
  TooLongChain& operator=(const TooLongChain&) = delete;

  // The first folder of the chain whose path the system refuses.
  std::string FirstRefused() const {
    std::string path = m_parent;
    while (path.size() < PATH_MAX) path += "/" + kName;
    return path;
  }

 private:
  static constexpr int kDepth = 20;
  inline static const std::string kName = std::string(250, 'd');

  static void Remove(int parentFd, const std::string& name) {
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    if (DIR* folder = fdopendir(fd)) {
      while (const dirent* entry = readdir(folder)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") Remove(fd, child);
      }
      closedir(folder);
    }
    unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
  }

  std::string m_parent;
};

TEST(UnreadableFolders, AFolderThatCannotBeListedFailsAloneAndTheRunGoesOn) {
  TempDir dir;
  fs::create_directories(dir.PathOf("deep"));
  fs::create_directories(dir.PathOf("sub"));
  const std::string memo = "m%%\r\nn";
  for (const char* name : {"a.jww", "sub/b.jww"}) {
    TempDir::WriteBytes(dir.PathOf(name), DrawingBytes({.version = 600, .memo = memo}));
  }
  const TooLongChain chain(dir.PathOf("deep"));
  const std::string unlisted = chain.FirstRefused();
  // Where permissions bite, a folder nobody may read fails the same way.
  const bool permissionsBite = geteuid() != 0;
  if (permissionsBite) {
    fs::create_directories(dir.PathOf("sub/locked"));
    chmod(dir.PathOf("sub/locked").c_str(), 0);
  }
  const size_t failures = permissionsBite ? 2 : 1;
  const std::string drawings = std::to_string(2 + failures) + " drawings: ";

  const RunResult show = RunJwwmemo({"show", "-r", dir.Folder()});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_NE(show.out.find(dir.PathOf("a.jww") + "\tm%%\tn\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find(dir.PathOf("sub/b.jww") + "\tm%%\tn\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find(drawings + "2 readable, " + std::to_string(failures) + " failed\n"),
            std::string::npos)
      << show.out;
  EXPECT_NE(show.err.find(unlisted + ": cannot read the folder: "), std::string::npos) << show.err;
  if (permissionsBite) {
    EXPECT_NE(show.err.find(dir.PathOf("sub/locked") + ": cannot read the folder: "),
              std::string::npos)
        << show.err;
  }

  const RunResult json = RunJwwmemo({"check", "--json", "-r", dir.Folder()});
  EXPECT_EQ(json.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  ASSERT_EQ(report.size(), 2 + failures);
  EXPECT_EQ(report[1]["path"], unlisted);  // in its place: after a.jww, before sub's drawings
  EXPECT_EQ(report[1]["ok"], false);
  EXPECT_EQ(report[1]["error"].get<std::string>().rfind("cannot read the folder: ", 0), 0u);

  // set writes the drawings it can list, numbered in their places, and fails the folder.
  const RunResult set = RunJwwmemo({"set", "--start", "1", "-r", dir.Folder()});
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_NE(
      set.out.find(drawings + "2 written, 0 unchanged, " + std::to_string(failures) + " failed\n"),
      std::string::npos)
      << set.out;
  const std::string drawing = DrawingBytes({.version = 600, .memo = memo});
  EXPECT_TRUE(
      SameBytes(TempDir::ReadBytes(dir.PathOf("a.jww")), WithMemo(drawing, memo, "m1\r\nn")));
  EXPECT_TRUE(
      SameBytes(TempDir::ReadBytes(dir.PathOf("sub/b.jww")), WithMemo(drawing, memo, "m3\r\nn")));

  if (permissionsBite) chmod(dir.PathOf("sub/locked").c_str(), 0755);
}

#endif

}  // namespace
}  // namespace tav1::test
