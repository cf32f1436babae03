// The document's load and save of a row's drawing: what a failure does to the row, and
// what the user is told.
#include "memo/tav1_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

MemoEntry RowFor(const std::string& path) {
  MemoEntry row;
  row.path = path;
  row.memo = "memo";
  row.line1 = "one";
  row.line2 = "two";
  row.mark1 = Mark::changed;
  row.mark2 = Mark::changed;
  row.folder = "folder/";
  row.fileName = "name";
  return row;
}

TEST_F(MemoFilesTest, AFailedLoadMarksLineOneOnlyAndSaysNothing) {
  const std::string whole = GenerateDrawingBytes(DrawingRecipe{});
  TempDir::WriteBytes(dir.PathOf("cut.jww"), whole.substr(0, whole.size() - 1));
  TempDir::WriteBytes(dir.PathOf("short.jww"), "JwwD");
  for (const std::string name : {"missing.jww", "cut.jww", "short.jww"}) {
    SCOPED_TRACE(name);
    MemoEntry row = RowFor(dir.PathOf(name));
    MemoEntry expected = row;
    expected.mark1 = Mark::failed;
    EXPECT_FALSE(doc.LoadDrawing(row));
    EXPECT_EQ(row, expected);
    ASSERT_TRUE(doc.LastError().has_value());
  }
  EXPECT_TRUE(window.messages.empty());

  // A load that succeeds leaves the row alone, an earlier "×" included.
  MakeDrawing("good.jww", "m");
  MemoEntry row = RowFor(dir.PathOf("good.jww"));
  row.mark1 = Mark::failed;
  const MemoEntry before = row;
  EXPECT_TRUE(doc.LoadDrawing(row));
  EXPECT_EQ(row, before);
  EXPECT_FALSE(doc.LastError().has_value());
}

TEST_F(MemoFilesTest, AFailedSaveIsToldAndLeavesTheFileAndRow) {
  MakeDrawing("a.jww", "m");
  const std::string old = Bytes("a.jww");
  MemoEntry row = RowFor(dir.PathOf("a.jww"));
  ASSERT_TRUE(doc.LoadDrawing(row));
  doc.drawing.kiso.m_strMemo = "changed";
  const MemoEntry before = row;

  files.faults.failCreateReplacement = true;
  EXPECT_FALSE(doc.SaveDrawing(row));
  files.faults = {};
  files.faults.failWriteCall = 1;
  EXPECT_FALSE(doc.SaveDrawing(row));

  EXPECT_EQ(window.messages, (std::vector<std::string>{std::string(kMsgSaveOpenFailed),
                                                       std::string(kMsgWriteFailed)}));
  EXPECT_EQ(Bytes("a.jww"), old);
  EXPECT_EQ(row, before);

  files.faults = {};
  EXPECT_TRUE(doc.SaveDrawing(row));
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old, "m", "changed"));
}

TEST_F(MemoFilesTest, ApplyMemoWritesTheTwoLinesAndKeepsTheRest) {
  MakeDrawing("a.jww", "x\r\ny\r\nz");
  const std::string old = Bytes("a.jww");
  Choose({"a.jww"});
  ASSERT_EQ(doc.entries.size(), 1u);
  // The file's memo changed since it was added: its third line now is what is kept.
  ASSERT_TRUE(doc.LoadDrawing(doc.entries[0]));
  doc.drawing.kiso.m_strMemo = "x\r\ny\r\nnewer third";
  ASSERT_TRUE(doc.SaveDrawing(doc.entries[0]));
  const std::string changedOnDisk = Bytes("a.jww");
  doc.entries[0].line1 = "X";
  doc.entries[0].mark1 = Mark::changed;

  EXPECT_EQ(doc.ApplyMemoTo(0), ApplyResult::written);
  EXPECT_EQ(Bytes("a.jww"),
            WithMemo(changedOnDisk, "x\r\ny\r\nnewer third", "X\r\ny\r\nnewer third"));
  EXPECT_EQ(Bytes("a.jww"), WithMemo(old, "x\r\ny\r\nz", "X\r\ny\r\nnewer third"));
}

}  // namespace
}  // namespace tav1::test
