// jwwmemo set where drawings could be lost: a drawing named with its own backup, a backup
// folder that is a link to the drawings' folder, hard links, read-only drawings, a dry run
// that foresees refusals, and an interrupt in the middle of a run. Every failure line says
// why; no original bytes are lost and no temporary file is left.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace tav1::test {
namespace {

// Hidden files anywhere under `folder` (the files a run makes: new versions, old versions on
// their way into Bak, journals) but the backup folder's lock, which stays.
std::vector<std::string> HiddenFilesUnder(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && name != ".tav1.lock") hidden.push_back(entry.path());
  }
  return hidden;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SetSafety, AFileThatIsAnotherFilesBackupIsAUsageError) {
  TempDir folder;
  std::filesystem::create_directories(folder.PathOf("Bak"));
  std::filesystem::create_directories(folder.PathOf("sub"));
  const std::string drawing = folder.PathOf("a.jww");
  const std::string backup = folder.PathOf("Bak/a.jww");
  const std::string before = DrawingBytes({.memo = "a"});
  const std::string backupBefore = DrawingBytes({.memo = "older a"});
  TempDir::WriteBytes(drawing, before);
  TempDir::WriteBytes(backup, backupBefore);

  // What `find . -name '*.jww'` gives after one run, in either order and through "..".
  const std::vector<std::vector<std::string>> arguments = {
      {drawing, backup}, {backup, drawing}, {folder.PathOf("sub/../Bak/a.jww"), drawing}};
  for (const std::vector<std::string>& files : arguments) {
    SCOPED_TRACE(files[0]);
    std::vector<std::string> command = {"set", "--line1", "b"};
    command.insert(command.end(), files.begin(), files.end());
    const RunResult run = RunJwwmemo(command);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "is the backup copy of")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(drawing), before));
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(backup), backupBefore));
  }

  // Without backups the two are two drawings like any others.
  const RunResult run = RunJwwmemo({"set", "--no-backup", "--line1", "b", drawing, backup});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(drawing), DrawingBytes({.memo = "b\r\n"})));
}

TEST(SetSafety, RefusalsNameTheFileAndTheReasonAndLoseNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    void (*prepare)(const TempDir& folder, const std::string& drawing);
    std::string error;  // the failure line after "PATH: "
  };
  const std::vector<Case> cases = {
      {"Bak a link to the folder",
       {},
       [](const TempDir& folder, const std::string&) {
         std::filesystem::create_directory_symlink(".", folder.PathOf("Bak"));
       },
       "a.jwwのバックアップに失敗しました: the backup copy {Bak}/a.jww is the drawing itself"},
      {"read-only drawing",
       {},
       [](const TempDir&, const std::string& drawing) {
         ASSERT_EQ(::chmod(drawing.c_str(), 0444), 0);
       },
       "書き出しオープン失敗: the file is read-only"},
      {"hard-linked drawing without backup",
       {"--no-backup"},
       [](const TempDir& folder, const std::string& drawing) {
         std::filesystem::create_hard_link(drawing, folder.PathOf("link.jww"));
       },
       "書き出しオープン失敗: it can only be rewritten in place (it has 2 hard links), which "
       "needs a backup copy; none is made with --no-backup"},
      {"backup folder blocked by a file",
       {},
       [](const TempDir& folder, const std::string&) {
         TempDir::WriteBytes(folder.PathOf("Bak"), "in the way");
       },
       "a.jwwのバックアップに失敗しました: Bak is a file, not a folder: {Bak} cannot hold the "
       "backups"},
  };
  for (const Case& c : cases) {
    for (const bool dryRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dryRun ? " (dry run)" : ""));
      TempDir folder;
      const std::string drawing = folder.PathOf("a.jww");
      const std::string before = DrawingBytes({.memo = "a\r\nb"});
      TempDir::WriteBytes(drawing, before);
      c.prepare(folder, drawing);
      std::string error = c.error;
      const size_t at = error.find("{Bak}");
      if (at != std::string::npos) error.replace(at, 5, folder.PathOf("Bak"));
      if (dryRun) error = "would not be written: " + error;

      std::vector<std::string> command = {"set", "--json", "--line1", "new"};
      command.insert(command.end(), c.options.begin(), c.options.end());
      if (dryRun) command.push_back("--dry-run");
      command.push_back(drawing);
      const RunResult run = RunJwwmemo(command);

      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, drawing + ": " + error + "\n");
      const nlohmann::json report = nlohmann::json::parse(run.out);
      EXPECT_EQ(report[0]["ok"], false);
      EXPECT_EQ(report[0]["written"], false);
      EXPECT_EQ(report[0]["error"], error);
      EXPECT_TRUE(SameBytes(TempDir::ReadBytes(drawing), before));
      EXPECT_TRUE(HiddenFilesUnder(folder.Folder()).empty());
    }
  }
}

TEST(SetSafety, AHardLinkedDrawingIsRewrittenForEveryLink) {
  TempDir folder;
  const std::string drawing = folder.PathOf("a.jww");
  const std::string link = folder.PathOf("other name.jww");
  const std::string before = DrawingBytes({.memo = "a\r\nb", .lines = 2});
  TempDir::WriteBytes(drawing, before);
  std::filesystem::create_hard_link(drawing, link);

  const RunResult run = RunJwwmemo({"set", "--line2", "B", drawing});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string after = DrawingBytes({.memo = "a\r\nB", .lines = 2});
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(drawing), after));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(link), after));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(folder.PathOf("Bak/a.jww")), before));
  EXPECT_TRUE(HiddenFilesUnder(folder.Folder()).empty());
}

// Runs jwwmemo with its stdout on a pipe, sends `signal` once the first line arrived, and
// returns the exit status and all it printed.
RunResult RunAndInterrupt(const std::vector<std::string>& arguments, int signal) {
  RunResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  TempDir errFolder;
  const std::string errPath = errFolder.PathOf("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = JWWMEMO_PATH;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawnError =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawnError != 0) {
    ::close(pipeFds[0]);
    ADD_FAILURE() << "cannot start " << program;
    return result;
  }
  bool sent = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.out.append(buffer, static_cast<size_t>(got));
    if (!sent && result.out.find('\n') != std::string::npos) {
      ::kill(child, signal);
      sent = true;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.err = TempDir::ReadBytes(errPath);
  return result;
}

TEST(SetSafety, AnInterruptStopsTheRunAfterTheFilesAlreadyReported) {
  const std::string oldMemo = "old\r\ntwo";
  // Large enough that each rewrite takes a while (each is flushed to disk twice).
  const std::string old = GenerateDrawingBytes(
      {.version = 600, .memo = oldMemo, .entities = 4000, .blocks = 2, .seed = 7});
  const std::string written =
      old.substr(0, 12) + "\x08new\r\ntwo" + old.substr(12 + 1 + oldMemo.size());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir folder;
    constexpr size_t kFiles = 60;
    std::vector<std::string> paths;
    const std::vector<std::string> oldBytes(kFiles, old);
    const std::vector<std::string> newBytes(kFiles, written);
    for (size_t i = 0; i < kFiles; ++i) {
      paths.push_back(folder.PathOf("d" + std::to_string(100 + i) + ".jww"));
      TempDir::WriteBytes(paths.back(), old);
    }
    std::vector<std::string> arguments = {"set", "--line1", "new"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());

    const RunResult run = RunAndInterrupt(arguments, signal);

    EXPECT_EQ(run.exitCode, 128 + signal) << run.err;
    EXPECT_TRUE(Contains(run.err, "interrupted by SIG")) << run.err;
    size_t writtenFiles = 0;
    for (size_t i = 0; i < kFiles; ++i) {
      SCOPED_TRACE(paths[i]);
      const std::string now = TempDir::ReadBytes(paths[i]);
      const bool isNew = now == newBytes[i];
      EXPECT_TRUE(isNew || now == oldBytes[i]) << "neither the old nor the new drawing";
      // Each file written was reported before the run ended, and only those.
      EXPECT_EQ(isNew, Contains(run.out, paths[i] + ": written")) << run.out;
      if (isNew) {
        EXPECT_TRUE(TempDir::ReadBytes(folder.PathOf(
                        "Bak/" + std::filesystem::path(paths[i]).filename().string())) ==
                    oldBytes[i]);
      }
      writtenFiles += isNew ? 1 : 0;
    }
    EXPECT_GE(writtenFiles, 1u);
    EXPECT_LT(writtenFiles, kFiles) << "the run ended before the signal came";
    EXPECT_TRUE(HiddenFilesUnder(folder.Folder()).empty());
  }
}

}  // namespace
}  // namespace tav1::test
