// The document's load of a row's drawing, and a rewrite through it: what a failure does to
// the row and to the file, and that the document tells the user nothing itself.
#include "memo/tav1_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/execute.h"
#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

// Only the path leads to a file. The other fields hold values unrelated to it, so comparing whole
// rows shows if a load overwrites any of them from the drawing. Both marks start as changed, so
// that a failure touching the second mark would show as well.
MemoEntry RowFor(const std::string& path) {
  MemoEntry row;
  row.path = DrawingPath(path);
  row.memo = SjisText("memo");
  row.line1 = SjisText("one");
  row.line2 = SjisText("two");
  row.mark1 = Mark::changed;
  row.mark2 = Mark::changed;
  row.folder = DrawingPath("folder/");
  row.fileName = DrawingPath("name");
  return row;
}

TEST_F(MemoFilesTest, AFailedLoadMarksLineOneOnlyAndSaysNothing) {
  const std::string whole = GenerateDrawingBytes(DrawingRecipe{});
  // One byte short is enough for the load to fail, so a drawing cut at its very end is not taken
  // as whole.
  TempDir::WriteBytes(dir.PathOf("cut.jww"), whole.substr(0, whole.size() - 1));
  TempDir::WriteBytes(dir.PathOf("short.jww"), "JwwD");
  for (const std::string name : {"missing.jww", "cut.jww", "short.jww"}) {
    SCOPED_TRACE(name);
    MemoEntry row = RowFor(dir.PathOf(name));
    // The second mark and all texts are expected to survive the failure; only the first mark
    // becomes failed.
    MemoEntry expected = row;
    expected.mark1 = Mark::failed;
    const std::optional<jww::DrawingError> error = doc.LoadDrawing(row);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(row, expected);
  }
  EXPECT_TRUE(window.messages.empty());

  // A load that succeeds leaves the row alone, an earlier "×" included.
  MakeDrawing("good.jww", "m");
  MemoEntry row = RowFor(dir.PathOf("good.jww"));
  row.mark1 = Mark::failed;
  const MemoEntry before = row;
  EXPECT_FALSE(doc.LoadDrawing(row).has_value());
  EXPECT_EQ(row, before);
}

// A failed rewrite leaves the row as it was, with its changed mark, so the same row can be
// executed again once the fault is gone. The end of the test does just that.
TEST_F(MemoFilesTest, AFailedRewriteGivesItsMessageAndLeavesTheFile) {
  MakeDrawing("a.jww", "m");
  const std::string old = Bytes("a.jww");
  Choose({"a.jww"});
  ASSERT_EQ(doc.entries.size(), 1u);
  doc.entries[0].line1 = SjisText("changed");
  doc.entries[0].mark1 = Mark::changed;
  const MemoEntry before = doc.entries[0];

  const struct {
    const char* what;
    FaultRule fault;
    std::string_view message;
  } cases[] = {
      {"no file for the new version", FailEvery(Is("create", NewVersionOf("a.jww"))),
       kMsgSaveOpenFailed},
      {"a write fails", FailNth(Is("write", NewVersionOf("a.jww")), 1), kMsgWriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault stays in force until it is replaced, so it has to be cleared before the last
    // rewrite can succeed.
    files.fault = c.fault;
    const RowResult result = ExecuteOneRow(doc, 0, std::nullopt);
    EXPECT_EQ(result.outcome, ExecuteOutcome::saveFailed);
    EXPECT_EQ(result.message, c.message);
    // The fixed message says which step failed, and the reason carries the text of the underlying
    // error separately.
    EXPECT_NE(result.reason.find("(injected)"), std::string::npos) << result.reason;
    EXPECT_EQ(Bytes("a.jww"), old);
    EXPECT_EQ(doc.entries[0], before);
  }
  EXPECT_TRUE(window.messages.empty()) << "the caller tells, not the document";

  files.fault = nullptr;
  EXPECT_EQ(ExecuteOneRow(doc, 0, std::nullopt).outcome, ExecuteOutcome::written);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old, "m", "changed\r\n"));
}

TEST_F(MemoFilesTest, ARewriteWritesTheMarkedLinesIntoTheMemoAsItIsNow) {
  MakeDrawing("a.jww", "x\r\ny\r\nz");
  const std::string old = Bytes("a.jww");
  Choose({"a.jww"});
  ASSERT_EQ(doc.entries.size(), 1u);
  // The file's memo changed since it was added: its third line now is what is kept.
  const std::string changedOnDisk = WithMemo(old, "x\r\ny\r\nz", "x\r\ny\r\nnewer third");
  // The row was added before this write and still holds the lines read then, so the rewrite has to
  // read the file again to find the newer third line.
  TempDir::WriteBytes(dir.PathOf("a.jww"), changedOnDisk);
  doc.entries[0].line1 = SjisText("X");
  doc.entries[0].mark1 = Mark::changed;

  EXPECT_EQ(ExecuteOneRow(doc, 0, std::nullopt).outcome, ExecuteOutcome::written);
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old, "x\r\ny\r\nz", "X\r\ny\r\nnewer third"));
}

}  // namespace
}  // namespace tav1::test
