// "実　行" end to end on real files: the rewritten drawings, the backup copies, the marks,
// and what happens when the backup, the reload or the save fails.
#include "memo/execute.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "memo/memo_messages.h"
#include "tests/format/entity_test_support.h"
#include "tests/memo/memo_files_fixture.h"
#include "tests/support/hand_bytes.h"

namespace tav1::test {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;
constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(BackupFolderTest, IsTheSubfolderBakOfTheTablesFolder) {
  EXPECT_EQ(BackupFolderFor(DrawingPath("/work/")), DrawingPath("/work/Bak"));
  // Relative paths: next to the files.
  EXPECT_EQ(BackupFolderFor(DrawingPath()), DrawingPath("Bak"));
}

TEST_F(MemoFilesTest, ExecuteBacksUpAndRewritesOnlyTheChangedMemos) {
  const std::string longLine(300, 'L');    // two-byte length prefix
  const std::string hugeLine(70000, 'H');  // four-byte length prefix
  const std::string memoA = "A%%\r\nold2\r\n" + longLine;
  const std::string memoB = "";
  const std::string memoC = "c1\r\nc2\r\n" + hugeLine;
  const std::string memoD = "d1\r\nd2";
  for (const auto& [name, memo] : {std::pair{"a.jww", memoA}, std::pair{"b.jww", memoB},
                                   std::pair{"c.jww", memoC}, std::pair{"d.jww", memoD}}) {
    MakeDrawing(name, memo);
  }
  const std::string oldA = Bytes("a.jww"), oldB = Bytes("b.jww"), oldC = Bytes("c.jww"),
                    oldD = Bytes("d.jww");
  Choose({"a.jww", "b.jww", "c.jww", "d.jww"});
  ASSERT_EQ(doc.entries.size(), 4u);

  window.startText = SjisText("7");
  commands.OnNumbering();                                           // a: line 1 "A7"
  ASSERT_TRUE(commands.SetLineFromUser(1, 2, SjisText("\x90\x7D\x96\xCA")));  // b: line 2 図面
  ASSERT_TRUE(commands.SetLineFromUser(2, 1, SjisText(longLine)));            // c: line 1
  window.refreshCount = 0;

  commands.OnExecute();

  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.refreshCount, 1);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(oldA, memoA, "A7\r\nold2\r\n" + longLine));
  EXPECT_EQ(Bytes("b.jww"), WithMemo(oldB, memoB, "\r\n\x90\x7D\x96\xCA"));
  EXPECT_EQ(Bytes("c.jww"), WithMemo(oldC, memoC, longLine + "\r\nc2\r\n" + hugeLine));
  EXPECT_EQ(Bytes("d.jww"), oldD);
  EXPECT_EQ(Bytes("Bak/a.jww"), oldA);
  EXPECT_EQ(Bytes("Bak/b.jww"), oldB);
  EXPECT_EQ(Bytes("Bak/c.jww"), oldC);
  EXPECT_FALSE(Exists(dir.PathOf("Bak/d.jww")));
  const std::vector<std::pair<Mark, Mark>> marks = {
      {kDone, kUnchanged}, {kUnchanged, kDone}, {kDone, kUnchanged}, {kUnchanged, kUnchanged}};
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(doc.entries[i].mark1, marks[i].first) << i;
    EXPECT_EQ(doc.entries[i].mark2, marks[i].second) << i;
  }

  // A second run finds no "■": nothing is copied or written.
  const std::string writtenA = Bytes("a.jww");
  files.keepLog = true;
  commands.OnExecute();
  EXPECT_EQ(CountCalls(files, ChangesFiles()), 0u);
  EXPECT_EQ(Bytes("a.jww"), writtenA);
  EXPECT_EQ(Bytes("Bak/a.jww"), oldA);

  // Editing a done row again backs up what the first run wrote.
  ASSERT_TRUE(commands.SetLineFromUser(0, 2, SjisText("new2")));
  commands.OnExecute();
  EXPECT_EQ(Bytes("Bak/a.jww"), writtenA);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(oldA, memoA, "A7\r\nnew2\r\n" + longLine));
  EXPECT_EQ(doc.entries[0].mark1, kDone);
  EXPECT_EQ(doc.entries[0].mark2, kDone);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MemoFilesTest, ExecuteWithNothingChangedTouchesNothing) {
  MakeDrawing("a.jww", "m");
  Choose({"a.jww"});
  const std::string old = Bytes("a.jww");
  files.keepLog = true;
  window.refreshCount = 0;
  commands.OnExecute();
  EXPECT_FALSE(Exists(dir.PathOf("Bak")));
  EXPECT_EQ(CountCalls(files, ChangesFiles()), 0u);
  EXPECT_EQ(Bytes("a.jww"), old);
  EXPECT_EQ(window.refreshCount, 1);
}

// Rows a (line 1 changed), b (line 2 changed) and c (unchanged) in the temporary folder.
class ExecuteFailureTest : public MemoFilesTest {
 protected:
  void SetUp() override {
    for (const char* name : {"a.jww", "b.jww", "c.jww"}) {
      MakeDrawing(name, std::string(name) + "\r\ntwo");
      old.push_back(Bytes(name));
    }
    Choose({"a.jww", "b.jww", "c.jww"});
    ASSERT_EQ(doc.entries.size(), 3u);
    ASSERT_TRUE(commands.SetLineFromUser(0, 1, SjisText("A")));
    ASSERT_TRUE(commands.SetLineFromUser(1, 2, SjisText("B")));
    window.refreshCount = 0;
    window.progressPaths.clear();
  }
  void ExpectMarks(const std::vector<std::pair<Mark, Mark>>& marks) {
    for (size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(doc.entries[i].mark1, marks[i].first) << "row " << i;
      EXPECT_EQ(doc.entries[i].mark2, marks[i].second) << "row " << i;
    }
  }
  std::vector<std::string> old;  // the bytes of a, b and c before
};

TEST_F(ExecuteFailureTest, NoBackupMeansNoWrite) {
  const struct {
    const char* name;
    bool blockFolder;  // a file named Bak stands where the folder should be
    bool failOldVersion;  // the drawing's old version cannot be kept in Bak
  } cases[] = {{"backup folder blocked", true, false}, {"old version not kept", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.PathOf("Bak"));
    if (c.blockFolder) TempDir::WriteBytes(dir.PathOf("Bak"), "in the way");
    files.fault = c.failOldVersion ? FailEvery(MakesOldVersion()) : nullptr;
    window.messages.clear();
    window.refreshCount = 0;

    commands.OnExecute();

    // One message after the run names both drawings.
    EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonBackupFailed},
                                                   {"b.jww", kMsgReasonBackupFailed}}));
    for (size_t i = 0; i < old.size(); ++i) {
      EXPECT_EQ(TempDir::ReadBytes(doc.entries[i].path.Utf8()), old[i]) << i;
    }
    ExpectMarks({{kChanged, kUnchanged}, {kUnchanged, kChanged}, {kUnchanged, kUnchanged}});
    EXPECT_EQ(window.refreshCount, 1);
  }
  // Once the backup can be made, the same rows are written.
  std::filesystem::remove_all(dir.PathOf("Bak"));
  files.fault = nullptr;
  window.messages.clear();
  commands.OnExecute();
  EXPECT_TRUE(window.messages.empty());
  ExpectMarks({{kDone, kUnchanged}, {kUnchanged, kDone}, {kUnchanged, kUnchanged}});
  EXPECT_EQ(Bytes("Bak/a.jww"), old[0]);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old[0], "a.jww\r\ntwo", "A\r\ntwo"));
}

// The drawing's old version becomes its backup only once the drawing holds the new one: a
// rewrite that fails before leaves the backup folder as it was (here without a backup).
TEST_F(ExecuteFailureTest, AFailedSaveKeepsTheFileAndTheMarks) {
  const struct {
    const char* name;
    CallTest call;
    std::string message;
  } cases[] = {
      {"the new version cannot be made", Is("create", NewVersionOf()),
       std::string(kMsgSaveOpenFailed)},
      {"the new version cannot take the drawing's place", Is("replace", NewVersionOf()),
       std::string(kMsgWriteFailed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.fault = FailEvery(c.call);
    window.messages.clear();

    commands.OnExecute();

    EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", c.message}, {"b.jww", c.message}}));
    for (size_t i = 0; i < old.size(); ++i) {
      EXPECT_EQ(TempDir::ReadBytes(doc.entries[i].path.Utf8()), old[i]) << i;
    }
    EXPECT_FALSE(Exists(dir.PathOf("Bak/a.jww")));
    EXPECT_FALSE(Exists(dir.PathOf("Bak/b.jww")));
    EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{".tav1.lock"});
    ExpectMarks({{kChanged, kUnchanged}, {kUnchanged, kChanged}, {kUnchanged, kUnchanged}});
  }
}

TEST_F(ExecuteFailureTest, AFileRemovedOrDamagedSinceAddingIsMarkedAndLeftAlone) {
  std::filesystem::remove(dir.PathOf("a.jww"));
  const std::string damaged = old[1].substr(0, 100);
  TempDir::WriteBytes(dir.PathOf("b.jww"), damaged);
  ASSERT_TRUE(commands.SetLineFromUser(0, 2, SjisText("A2")));  // a: both lines changed

  commands.OnExecute();

  EXPECT_EQ(window.messages, NotWrittenMessages({{"a.jww", kMsgReasonNotReadable},
                                                 {"b.jww", kMsgReasonNotReadable}}));
  EXPECT_FALSE(Exists(dir.PathOf("a.jww")));  // nothing written in its place
  EXPECT_FALSE(Exists(dir.PathOf("Bak/a.jww")));
  EXPECT_EQ(Bytes("b.jww"), damaged);             // not rewritten
  EXPECT_FALSE(Exists(dir.PathOf("Bak/b.jww")));  // a drawing that does not load is not copied
  EXPECT_EQ(Bytes("c.jww"), old[2]);
  ExpectMarks({{kFailed, kDone}, {kFailed, kDone}, {kUnchanged, kUnchanged}});

  // The files come back; a row with "×" and a changed line 2 is written and keeps its "×".
  TempDir::WriteBytes(dir.PathOf("a.jww"), old[0]);
  TempDir::WriteBytes(dir.PathOf("b.jww"), old[1]);
  ASSERT_TRUE(commands.SetLineFromUser(1, 2, SjisText("B again")));
  commands.OnExecute();
  EXPECT_EQ(Bytes("b.jww"), WithMemo(old[1], "b.jww\r\ntwo", "b.jww\r\nB again"));
  EXPECT_EQ(Bytes("a.jww"), old[0]);  // no "■" left on row a
  ExpectMarks({{kFailed, kDone}, {kFailed, kDone}, {kUnchanged, kUnchanged}});
}

TEST_F(ExecuteFailureTest, StoppingTheRunLeavesTheRestMarkedForLater) {
  window.stopAtProgress = 1;
  commands.OnExecute();
  EXPECT_EQ(window.progressPaths,
            (std::vector<std::string>{dir.PathOf("a.jww"), dir.PathOf("b.jww")}));
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old[0], "a.jww\r\ntwo", "A\r\ntwo"));
  EXPECT_EQ(Bytes("b.jww"), old[1]);
  EXPECT_FALSE(Exists(dir.PathOf("Bak/b.jww")));
  ExpectMarks({{kDone, kUnchanged}, {kUnchanged, kChanged}, {kUnchanged, kUnchanged}});
  EXPECT_EQ(window.refreshCount, 1);
  EXPECT_EQ(window.messages, std::vector<std::string>{NotProcessedMessage(1)}) << "b is left";
}

// A run that failed a drawing and was then stopped tells both in its one message.
TEST_F(ExecuteFailureTest, AStoppedRunNamesTheDrawingsItFailedAndCountsTheRest) {
  std::filesystem::remove(dir.PathOf("a.jww"));
  window.stopAtProgress = 1;
  commands.OnExecute();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            NotWrittenMessages({{"a.jww", kMsgReasonNotReadable}})[0] + "\n\n" +
                NotProcessedMessage(1));
  ExpectMarks({{kFailed, kUnchanged}, {kUnchanged, kChanged}, {kUnchanged, kUnchanged}});
}

TEST_F(ExecuteFailureTest, ARowExecutedAloneReportsEachOutcome) {
  const DrawingPath backupFolder = BackupFolderFor(DrawingPath(dir.Folder()));
  EXPECT_EQ(ExecuteOneRow(doc, 2, backupFolder).outcome, ExecuteOutcome::unchanged);

  // Without a backup the row is written and nothing is kept; Bak holds the folder's lock alone.
  files.keepLog = true;
  EXPECT_EQ(ExecuteOneRow(doc, 0, std::nullopt).outcome, ExecuteOutcome::written);
  EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{".tav1.lock"});
  EXPECT_EQ(CountCalls(files, MakesOldVersion()), 0u);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old[0], "a.jww\r\ntwo", "A\r\ntwo"));

  files.fault = FailEvery(MakesOldVersion());
  const RowResult noBackup = ExecuteOneRow(doc, 1, backupFolder);
  EXPECT_EQ(noBackup.outcome, ExecuteOutcome::backupFailed);
  EXPECT_NE(noBackup.reason.find("(injected)"), std::string::npos) << noBackup.reason;
  files.fault = FailEvery(Is("create", NewVersionOf()));
  const RowResult notSaved = ExecuteOneRow(doc, 1, backupFolder);
  EXPECT_EQ(notSaved.outcome, ExecuteOutcome::saveFailed);
  EXPECT_NE(notSaved.reason.find("cannot make its new version"), std::string::npos)
      << notSaved.reason;
  files.fault = nullptr;
  std::filesystem::remove(dir.PathOf("b.jww"));
  const RowResult gone = ExecuteOneRow(doc, 1, backupFolder);
  EXPECT_EQ(gone.outcome, ExecuteOutcome::reloadFailed);
#ifdef _WIN32
  EXPECT_NE(gone.reason.find("cannot open for reading: "), std::string::npos) << gone.reason;
#else
  EXPECT_NE(gone.reason.find(std::strerror(ENOENT)), std::string::npos) << gone.reason;
#endif
}

// Drawings written by hand in forms that a save writes otherwise (the header's reserved
// values differ; a count, a string prefix and a class tag in longer forms than needed) and one
// already in the save's form: each is backed up as it was and rewritten exactly as a load, the
// new memo and a save give, whether it was spliced or not.
TEST_F(MemoFilesTest, ExecuteWritesTheSaveBytesForDrawingsInAnyForm) {
  constexpr uint32_t v = 600;
  const auto line = [](ByteWriter& b) {
    entity::AppendBase(b, v, 1, 1);
    b.Double(1).Double(2).Double(3).Double(4);
  };
  const auto header = [](bool savedForm) {
    HeaderRecipe recipe = Header(v).WithMemo("m1\r\nm2");
    if (savedForm) recipe.WithReserved(7);
    return BuildHeader(recipe).bytes;
  };
  ByteWriter canonical, reserved, longCount, longString, longTag;
  canonical.Raw(header(true)).Word(1).NewClass("CDataSen");
  line(canonical);
  canonical.Word(0);
  reserved.Raw(header(false)).Word(1).NewClass("CDataSen");
  line(reserved);
  reserved.Word(0);
  longCount.Raw(header(true)).Word(0xFFFF).DWord(1).NewClass("CDataSen");
  line(longCount);
  longCount.Word(0);
  longString.Raw(header(true)).Word(1).NewClass("CDataList");
  entity::AppendBase(longString, v, 1, 1);
  longString.DWord(1).DWord(0).DWord(0).Byte(0xFF).Word(1).Raw("n").Word(0).Word(0);
  longTag.Raw(header(true)).Word(2).NewClass("CDataSen");
  line(longTag);
  longTag.Word(0x7FFF).DWord(0x80000001u);
  line(longTag);
  longTag.Word(0);
  const std::vector<std::pair<std::string, std::string>> drawings = {
      {"canonical.jww", canonical.str()}, {"reserved.jww", reserved.str()},
      {"count.jww", longCount.str()},     {"string.jww", longString.str()},
      {"tag.jww", longTag.str()}};
  std::vector<std::string> names;
  for (const auto& [name, bytes] : drawings) {
    TempDir::WriteBytes(dir.PathOf(name), bytes);
    names.push_back(name);
  }
  Choose(names);
  ASSERT_EQ(doc.entries.size(), drawings.size());
  for (size_t i = 0; i < drawings.size(); ++i) {
    ASSERT_TRUE(commands.SetLineFromUser(static_cast<int>(i), 2, SjisText("new")));
  }

  commands.OnExecute();

  EXPECT_TRUE(window.messages.empty());
  for (size_t i = 0; i < drawings.size(); ++i) {
    const auto& [name, bytes] = drawings[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(doc.entries[i].mark2, kDone);
    EXPECT_TRUE(Bytes("Bak/" + name) == bytes);
    jww::DrawingSlot full;
    jww::MemoryFile source(name, bytes);
    ASSERT_FALSE(full.LoadFrom(source));
    full.kiso.m_strMemo = std::string("m1\r\nnew");
    jww::MemoryFile saved;
    ASSERT_FALSE(full.SaveTo(saved));
    EXPECT_TRUE(Bytes(name) == saved.Bytes());
  }
}

}  // namespace
}  // namespace tav1::test
