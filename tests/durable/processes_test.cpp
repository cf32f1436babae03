// Writers in processes of their own over the system's files: two at once in one folder give
// the result of one after the other, whichever went first; a run in another PID namespace,
// where process numbers mean nothing to this one, keeps to the folder's lock; and files that
// merely look like a run's leftovers, a user's own or another user's in a shared folder, are
// never touched.
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "durable/run.h"
#include "memo/add_files.h"
#include "memo/batch_execute.h"
#include "memo/memo_commands.h"
#include "memo/restore.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDrawings = 8;

std::string Name(int k) { return "d" + std::to_string(k) + ".jww"; }

// A folder of drawings with an older backup of each.
void MakeFolder(const std::string& folder) {
  fs::create_directories(folder + "/Bak");
  for (int k = 1; k <= kDrawings; ++k) {
    DrawingRecipe recipe;
    recipe.entities = 200;
    recipe.seed = static_cast<uint64_t>(k);
    recipe.memo = "d" + std::to_string(k) + "\r\ntwo";
    WriteDrawingFile(recipe, folder + "/" + Name(k));
    recipe.memo = "previous\r\ntwo";
    WriteDrawingFile(recipe, folder + "/Bak/" + Name(k));
  }
}

// Every file of the folder and its Bak but the lock file, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == ".tav1.lock") continue;
    files[fs::relative(entry.path(), folder).string()] = TempDir::ReadBytes(entry.path().string());
  }
  return files;
}

std::vector<DrawingPath> Drawings(const std::string& folder) {
  std::vector<DrawingPath> paths;
  for (int k = 1; k <= kDrawings; ++k) paths.emplace_back(folder + "/" + Name(k));
  return paths;
}

using Writer = std::function<void(const std::string& folder)>;

// `jwwmemo set --line1 TEXT` over the folder's drawings.
Writer Set(std::string text) {
  return [text](const std::string& folder) {
    CTav1Doc doc(platform::Env::Native());
    AddRules rules;
    rules.naturalOrder = false;
    AddFiles(doc, Drawings(folder), rules, AddCallbacks{});
    std::vector<size_t> rows;
    for (size_t i = 0; i < doc.entries.size(); ++i) {
      MemoEntry& row = doc.entries[i];
      if (row.line1 != SjisText(text)) row.mark1 = Mark::changed;
      row.line1 = SjisText(text);
      rows.push_back(i);
    }
    BatchCallbacks callbacks;
    callbacks.backupFolder = [](const MemoEntry& row) {
      return std::optional<DrawingPath>(BackupFolderFor(row.folder));
    };
    callbacks.beforeRow = [](size_t) { return true; };
    callbacks.afterRow = [](size_t, const RowResult&) {};
    ExecuteRowsInBatches(doc, rows, callbacks);
  };
}

// The window: line 2 of every row edited, then "実　行".
Writer Execute(std::string text) {
  return [text](const std::string& folder) {
    CTav1Doc doc(platform::Env::Native());
    RecordingWindow window;
    MemoCommands commands(doc, window);
    std::vector<std::string> paths;
    for (int k = 1; k <= kDrawings; ++k) paths.push_back(folder + "/" + Name(k));
    window.chooserAnswers.push_back(paths);
    commands.OnAddFiles();
    for (int row = 0; row < kDrawings && row < 10; ++row) commands.SetLineFromUser(row, 2, SjisText(text));
    commands.OnExecute();
  };
}

// `jwwmemo restore` of every drawing.
Writer Restore() {
  return [](const std::string& folder) {
    durable::Run run(platform::Env::Native());
    for (const DrawingPath& path : Drawings(folder)) RestoreFromBackup(run, path, false);
  };
}

// Runs `writer` in a child process that starts when `start` is written to; its pid.
pid_t Spawn(const Writer& writer, const std::string& folder, int startPipe) {
  const pid_t child = ::fork();
  if (child == 0) {
    char go;
    if (::read(startPipe, &go, 1) != 1) ::_exit(3);
    writer(folder);
    ::_exit(0);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Pair {
  const char* name;
  Writer first;
  Writer second;
};

TEST(TwoRunsAtOnceTest, GiveTheResultOfOneAfterTheOther) {
  const std::vector<Pair> pairs = {
      {"set and set", Set("one"), Set("two")},
      {"set and the same set", Set("same"), Set("same")},
      {"set and restore", Set("one"), Restore()},
      {"restore and restore", Restore(), Restore()},
      {"実　行 and set", Execute("window"), Set("one")},
      {"実　行 and restore", Execute("window"), Restore()},
  };
  TempDir dir;
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    // One after the other, both ways.
    const std::string firstThenSecond = dir.PathOf(std::string("serial1-") + pair.name);
    const std::string secondThenFirst = dir.PathOf(std::string("serial2-") + pair.name);
    MakeFolder(firstThenSecond);
    MakeFolder(secondThenFirst);
    pair.first(firstThenSecond);
    pair.second(firstThenSecond);
    pair.second(secondThenFirst);
    pair.first(secondThenFirst);
    const auto ab = Snapshot(firstThenSecond);
    const auto ba = Snapshot(secondThenFirst);

    // At once, several times: each time one of the two.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string folder = dir.PathOf("together-" + std::to_string(attempt) + pair.name);
      MakeFolder(folder);
      int start[2];
      ASSERT_EQ(::pipe(start), 0);
      const pid_t a = Spawn(pair.first, folder, start[0]);
      const pid_t b = Spawn(pair.second, folder, start[0]);
      ASSERT_EQ(::write(start[1], "gg", 2), 2);
      ::close(start[0]);
      ::close(start[1]);
      EXPECT_EQ(Wait(a), 0);
      EXPECT_EQ(Wait(b), 0);
      const auto together = Snapshot(folder);
      EXPECT_TRUE(together == ab || together == ba) << "attempt " << attempt;
    }
  }
}

TEST(OtherNamespaceTest, ARunWhoseProcessNumbersMeanNothingHereKeepsToTheLock) {
  TempDir dir;
  const std::string folder = dir.PathOf("w");
  MakeFolder(folder);
  // This run holds the folder, with a temporary file of its own in flight.
  durable::Run holder(platform::Env::Native());
  ASSERT_TRUE(holder.Enter(folder + "/Bak").IsOk());
  TempDir::WriteBytes(folder + "/.d1.jww.tav1-0000000000000001.new", "in flight");
  const auto before = Snapshot(folder);

  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // A new PID namespace: the next process made is number 1 there, as under another
    // machine's or wine's numbering.
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    const pid_t inner = ::fork();
    if (inner == 0) {
      durable::RunOptions options;
      options.wait = false;
      durable::Run run(platform::Env::Native(), options);
      platform::Result<durable::Session*> entered = run.Enter(folder + "/Bak");
      const char verdict = entered ? 'y' : entered.GetStatus().GetKind() == platform::Status::busy ? 'b' : 'n';
      (void)!::write(result[1], &verdict, 1);
      ::_exit(getpid() == 1 ? 0 : 4);
    }
    ::_exit(Wait(inner));
  }
  const int exit = Wait(child);
  if (exit == 77) GTEST_SKIP() << "no second PID namespace here (unshare needs the privilege)";
  EXPECT_EQ(exit, 0) << "the inner run was not process 1 of its namespace";
  char verdict = '?';
  ASSERT_EQ(::read(result[0], &verdict, 1), 1);
  EXPECT_EQ(verdict, 'b') << "the other run did not meet the lock";
  EXPECT_EQ(Snapshot(folder), before);
}

TEST(LookAlikeFilesTest, AreNeverRenamedOrRemovedWhoeverOwnsThem) {
  TempDir dir;
  const std::string folder = dir.PathOf("shared");
  MakeFolder(folder);
  const std::map<std::string, std::string> lookAlikes = {
      {"/.d1.jww.tav1-0000000000000001.new", "a user's notes"},
      {"/.d2.jww.tav1-4242.XXXXXX", "an old leftover of another program"},
      {"/Bak/.d3.jww.tav1-1.000001.kept", "another"},
      {"/Bak/.tav1-journal-0000000000000009", "not a journal"},
  };
  for (const auto& [name, bytes] : lookAlikes) TempDir::WriteBytes(folder + name, bytes);
  const bool root = ::geteuid() == 0;
  if (root) {
    // A shared folder with the sticky bit: another user's look-alike and private drawing.
    ::chmod(folder.c_str(), 01777);
    ::chown((folder + "/.d1.jww.tav1-0000000000000001.new").c_str(), 1001, 1001);
    ::chown((folder + "/" + Name(2)).c_str(), 1002, 1002);
    ::chmod((folder + "/" + Name(2)).c_str(), 0600);
  }
  Set("written")(folder);
  for (const auto& [name, bytes] : lookAlikes) {
    EXPECT_EQ(TempDir::ReadBytes(folder + name), bytes) << name;
  }
  if (root) {
    struct stat status;
    ASSERT_EQ(::stat((folder + "/.d1.jww.tav1-0000000000000001.new").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1001u);
    ASSERT_EQ(::stat((folder + "/" + Name(2)).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1002u) << "the drawing changed hands";
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

}  // namespace
}  // namespace tav1::test
