// "実　行" and adding files with the file layer failing at every step in turn: each write of a
// new version and each read of a drawing in the whole run, the flush and the placing of each
// new version, keeping its old version in Bak, the backup folder, and drawings damaged between
// adding and executing. After each run every drawing holds either its old bytes or its
// complete new bytes, every backup is exact, nothing the run made is left, and the marks and
// the message after the run name the rows that were not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "durable/run.h"
#include "memo/execute.h"
#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;
constexpr Mark kUnchanged = Mark::unchanged;

std::string NotReadable(const std::string& name) {
  return name + std::string(kMsgSuffixNotReadable);
}


std::vector<std::string> SortedListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Three drawings a, b, c in the table, line 1 of each changed by the user.
class ExecuteUnderFaultsTest : public MemoFilesTest {
 protected:
  void SetUp() override {
    for (const std::string& name : kNames) {
      MakeDrawing(name, name + "\r\ntwo\r\nthree");
      oldBytes.push_back(Bytes(name));
      newBytes.push_back(
          WithMemo(oldBytes.back(), name + "\r\ntwo\r\nthree", "new " + name + "\r\ntwo\r\nthree"));
    }
    Choose(kNames);
    ASSERT_EQ(FileNames(), kNames);
    for (size_t i = 0; i < kNames.size(); ++i) {
      ASSERT_TRUE(commands.SetLineFromUser(static_cast<int>(i), 1, SjisText("new " + kNames[i])));
    }
  }

  // Puts the old drawings back, removes the backups and marks every line 1 changed again.
  void Rewind() {
    std::filesystem::remove_all(dir.PathOf("Bak"));
    for (size_t i = 0; i < kNames.size(); ++i) {
      TempDir::WriteBytes(dir.PathOf(kNames[i]), oldBytes[i]);
      doc.entries[i].mark1 = kChanged;
      doc.entries[i].mark2 = kUnchanged;
    }
    files.fault = nullptr;
    files.keepLog = true;
    logFrom = files.Log().size();
    window.messages.clear();
  }

  // Runs "実　行" and checks what every run must leave, whatever failed. Returns for each row
  // whether its drawing was rewritten.
  std::vector<bool> ExecuteAndCheck() {
    commands.OnExecute();
    std::vector<bool> written;
    for (size_t i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      const std::string now = Bytes(kNames[i]);
      const bool isNew = now == newBytes[i];
      EXPECT_TRUE(isNew || now == oldBytes[i]) << "neither the old nor the new drawing";
      if (isNew) {
        EXPECT_EQ(doc.entries[i].mark1, kDone);
        // A drawing is only rewritten after its exact backup copy.
        EXPECT_TRUE(Bytes("Bak/" + kNames[i]) == oldBytes[i]);
      }
      EXPECT_EQ(doc.entries[i].mark2, kUnchanged);
      written.push_back(isNew);
    }
    std::vector<std::string> expectedListing = kNames;
    if (std::filesystem::exists(dir.PathOf("Bak"))) {
      expectedListing.push_back("Bak");
      std::sort(expectedListing.begin(), expectedListing.end());
      for (const std::string& name : SortedListing(dir.PathOf("Bak"))) {
        EXPECT_TRUE(std::count(kNames.begin(), kNames.end(), name) || name == ".tav1.lock")
            << "stray backup " << name;
      }
    }
    EXPECT_EQ(SortedListing(dir.Folder()), expectedListing) << "a temporary file was left";
    return written;
  }

  // The calls of the run so far that `test` takes.
  size_t CallsOfTheRun(const CallTest& test) const { return CountCalls(files, test, logFrom); }

  // The flush of the drawings' own folder.
  CallTest FlushOfTheFolder() const {
    const std::string folder = dir.Folder().substr(0, dir.Folder().size() - 1);
    return Is("sync folder", Named(folder.substr(folder.find_last_of("/\\") + 1)));
  }

  const std::vector<std::string> kNames = {"a.jww", "b.jww", "c.jww"};
  std::vector<std::string> oldBytes;
  std::vector<std::string> newBytes;
  size_t logFrom = 0;  // the first line of the run's calls in the log
};

// A read of one of the drawings.
CallTest ADrawingRead() {
  return Either(Is("read", Named("a.jww")), Either(Is("read", Named("b.jww")), Is("read", Named("c.jww"))));
}

TEST_F(ExecuteUnderFaultsTest, EachFailedWriteOfTheRunCostsExactlyThatRow) {
  Rewind();
  EXPECT_EQ(ExecuteAndCheck(), (std::vector<bool>{true, true, true}));
  const size_t writes = CallsOfTheRun(Is("write", NewVersionOf()));
  ASSERT_GE(writes, kNames.size());

  for (size_t call = 1; call <= writes; ++call) {
    SCOPED_TRACE("write call " + std::to_string(call));
    Rewind();
    size_t injected = 0;
    files.fault = Noting(FailNth(Is("write", NewVersionOf()), call), injected);

    const std::vector<bool> written = ExecuteAndCheck();

    ASSERT_EQ(injected, 1u);
    ASSERT_EQ(std::count(written.begin(), written.end(), false), 1);
    const size_t failed = static_cast<size_t>(std::find(written.begin(), written.end(), false) -
                                              written.begin());
    EXPECT_EQ(window.messages, NotWrittenMessages({{kNames[failed], kMsgWriteFailed}}));
    for (size_t i = 0; i < kNames.size(); ++i) {
      // The failed row keeps "■": the next run writes it again.
      EXPECT_EQ(doc.entries[i].mark1, written[i] ? kDone : kChanged) << kNames[i];
    }
  }
}

TEST_F(ExecuteUnderFaultsTest, AStepThatFailsForEveryFileLeavesEveryDrawingAsItWas) {
  const std::vector<std::string> writeFailed = NotWrittenMessages(
      {{"a.jww", kMsgWriteFailed}, {"b.jww", kMsgWriteFailed}, {"c.jww", kMsgWriteFailed}});
  const std::vector<std::string> backupFailed =
      NotWrittenMessages({{"a.jww", kMsgReasonBackupFailed},
                          {"b.jww", kMsgReasonBackupFailed},
                          {"c.jww", kMsgReasonBackupFailed}});
  const struct {
    const char* name;
    CallTest call;
    std::vector<std::string> messages;
  } cases[] = {
      {"writing the new version", Is("write", NewVersionOf()), writeFailed},
      {"the new version's flush", Is("sync", NewVersionOf()), writeFailed},
      {"the new version taking the drawing's place", Is("replace", NewVersionOf()), writeFailed},
      {"the old version kept in Bak", MakesOldVersion(), backupFailed},
      {"the backup folder", Is("make folder", Named("Bak")), backupFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    files.fault = FailEvery(c.call);

    EXPECT_EQ(ExecuteAndCheck(), (std::vector<bool>{false, false, false}));

    EXPECT_EQ(window.messages, c.messages);
    for (const MemoEntry& row : doc.entries) EXPECT_EQ(row.mark1, kChanged);
  }
}

// Making a folder that is there answers "already exists", whatever else would refuse it.
TEST_F(ExecuteUnderFaultsTest, AnExistingBackupFolderServesWhenItCannotBeCreated) {
  Rewind();
  std::filesystem::create_directory(dir.PathOf("Bak"));
  files.fault = FailEvery(Is("make folder"), Injected(platform::Status::alreadyExists, "File exists"));
  EXPECT_EQ(ExecuteAndCheck(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(window.messages.empty());
}

// Bak is made, but its name cannot be made durable (the flush of the drawings' folder fails):
// no row uses it until a flush of its name succeeds. Once: the first row fails and the next
// ones flush the name again before they use it; every time: no row is written.
TEST_F(ExecuteUnderFaultsTest, ABackupFolderServesNoRowUntilItsNameIsFlushed) {
  Rewind();
  files.fault = FailNth(FlushOfTheFolder(), 1);
  EXPECT_EQ(ExecuteAndCheck(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonBackupFailed}}));

  Rewind();
  std::filesystem::remove_all(dir.PathOf("Bak"));
  files.fault = FailEvery(FlushOfTheFolder());
  EXPECT_EQ(ExecuteAndCheck(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonBackupFailed},
                                                 {"b.jww", kMsgReasonBackupFailed},
                                                 {"c.jww", kMsgReasonBackupFailed}}));
}

// Past the point of no return: the drawings have their new versions, but their folder cannot
// be flushed. Each is told unfinished, its old version is in Bak (as its backup, or under a
// name of its own), and the next run in the folder settles what is left.
TEST_F(ExecuteUnderFaultsTest, AFolderFlushFailingAfterTheDrawingsWereReplacedIsFinishedByTheNextRun) {
  Rewind();
  std::filesystem::create_directory(dir.PathOf("Bak"));
  files.fault = FailEvery(FlushOfTheFolder(), Injected(), Is("replace", NewVersionOf()));

  commands.OnExecute();

  files.fault = nullptr;
  std::vector<std::pair<std::string, std::string_view>> unfinished;
  for (size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_TRUE(Bytes(kNames[i]) == newBytes[i]);
    bool oldInBak = false;
    for (const std::string& name : SortedListing(dir.PathOf("Bak"))) {
      oldInBak = oldInBak || Bytes("Bak/" + name) == oldBytes[i];
    }
    EXPECT_TRUE(oldInBak);
    EXPECT_EQ(doc.entries[i].mark1, kFailed);
    unfinished.emplace_back(kNames[i], kMsgReasonUnfinished);
  }
  EXPECT_EQ(window.messages, NotWrittenMessages(unfinished));

  {
    durable::Run next(platform::Env::Native());
    ASSERT_TRUE(next.Enter(dir.PathOf("Bak")));
    EXPECT_TRUE(next.EndIdleSessions().IsOk());
  }
  for (size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_TRUE(Bytes(kNames[i]) == newBytes[i]);
    EXPECT_TRUE(Bytes("Bak/" + kNames[i]) == oldBytes[i]);
  }
  EXPECT_EQ(SortedListing(dir.PathOf("Bak")),
            (std::vector<std::string>{".tav1.lock", "a.jww", "b.jww", "c.jww"}));
}

TEST_F(ExecuteUnderFaultsTest, EachFailedReadOfTheReloadsMarksThatRowFailed) {
  Rewind();
  ASSERT_EQ(ExecuteAndCheck(), (std::vector<bool>{true, true, true}));
  const size_t reads = CallsOfTheRun(ADrawingRead());
  ASSERT_GE(reads, kNames.size());

  for (size_t call = 1; call <= reads; ++call) {
    SCOPED_TRACE("read call " + std::to_string(call));
    Rewind();
    files.fault = FailNth(ADrawingRead(), call);

    const std::vector<bool> written = ExecuteAndCheck();

    ASSERT_EQ(std::count(written.begin(), written.end(), false), 1);
    const size_t failed = static_cast<size_t>(std::find(written.begin(), written.end(), false) -
                                              written.begin());
    EXPECT_EQ(window.messages, NotWrittenMessages({{kNames[failed], kMsgReasonNotReadable}}));
    for (size_t i = 0; i < kNames.size(); ++i) {
      EXPECT_EQ(doc.entries[i].mark1, written[i] ? kDone : kFailed) << kNames[i];
      // A drawing is copied only once it has loaded again, and then exactly.
      if (written[i]) {
        EXPECT_TRUE(Bytes("Bak/" + kNames[i]) == oldBytes[i]) << kNames[i];
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/" + kNames[i]))) << kNames[i];
      }
    }
  }
}

TEST_F(ExecuteUnderFaultsTest, ADrawingDamagedAfterAddingIsNotWritten) {
  const std::string& a = oldBytes[0];
  const struct {
    const char* name;
    std::string bytes;  // what a.jww holds at the time of "実　行"
  } cases[] = {
      {"emptied", ""},
      {"cut inside the magic", a.substr(0, 5)},
      {"cut inside the memo", a.substr(0, kMemoOffset + 3)},
      {"cut inside the header", a.substr(0, 3000)},
      {"cut inside the entity list", a.substr(0, a.size() / 2)},
      {"last byte cut", a.substr(0, a.size() - 1)},
      {"unknown class in the first entity",
       [&] {
         std::string bytes = a;
         const size_t at = bytes.find("CData");
         bytes[at] = 'X';
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rewind();
    TempDir::WriteBytes(dir.PathOf("a.jww"), c.bytes);

    commands.OnExecute();

    EXPECT_TRUE(Bytes("a.jww") == c.bytes) << "a damaged drawing was rewritten";
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/a.jww")))
        << "a damaged drawing was copied";
    EXPECT_EQ(doc.entries[0].mark1, kFailed);
    EXPECT_TRUE(Bytes("b.jww") == newBytes[1]);
    EXPECT_TRUE(Bytes("c.jww") == newBytes[2]);
    EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonNotReadable}}));
  }
}

TEST_F(ExecuteUnderFaultsTest, ADrawingReplacedByAFolderIsMarkedFailed) {
  Rewind();
  std::filesystem::remove(dir.PathOf("a.jww"));
  std::filesystem::create_directory(dir.PathOf("a.jww"));

  commands.OnExecute();

  EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("a.jww")));
  EXPECT_EQ(doc.entries[0].mark1, kFailed);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/a.jww")));
  EXPECT_TRUE(Bytes("b.jww") == newBytes[1]);
  EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonNotReadable}}));
}

TEST_F(MemoFilesTest, EachFailedReadWhileAddingLeavesOutThatFileAlone) {
  const std::vector<std::string> names = {"a.jww", "b.jww", "c.jww"};
  for (const std::string& name : names) MakeDrawing(name, name);
  files.keepLog = true;
  Choose(names);
  ASSERT_EQ(FileNames(), names);
  const size_t reads = CountCalls(files, Is("read"));
  ASSERT_GE(reads, names.size());

  for (size_t call = 1; call <= reads; ++call) {
    SCOPED_TRACE("read call " + std::to_string(call));
    commands.OnClearAll();
    files.fault = FailNth(Is("read"), call);
    window.messages.clear();

    Choose(names);

    ASSERT_EQ(window.messages.size(), 1u);
    ASSERT_EQ(doc.entries.size(), names.size() - 1);
    const std::vector<std::string> added = FileNames();
    for (const std::string& name : names) {
      const bool isAdded = std::count(added.begin(), added.end(), name) == 1;
      EXPECT_EQ(isAdded, window.messages[0] != NotReadable(name)) << name;
    }
    for (const MemoEntry& row : doc.entries) {
      EXPECT_EQ(row.line1, SjisText(row.fileName.Utf8()));  // ASCII names
      EXPECT_EQ(row.mark1, kUnchanged);
    }
  }
}

}  // namespace
}  // namespace tav1::test
