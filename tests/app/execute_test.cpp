// "実　行" from the window: edited drawings are copied into Bak and rewritten with the lines
// shown in the grid; everything else in them stays byte for byte.
#include <filesystem>

#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/recording_window.h"

namespace tav1::test {
namespace {

TEST_F(FormTest, ExecuteBacksUpAndRewritesTheEditedDrawingsOnly) {
  const std::string memoA = Sjis("図面Ａ\r\n二行目\r\n三行目").Bytes();
  const std::vector<std::string> paths = {
      MakeDrawing("a.jww", memoA), MakeDrawing("b.jww", "b1\r\nb2"), MakeDrawing("c.jww", "c1")};
  std::vector<std::string> original;
  for (const std::string& path : paths) original.push_back(TempDir::ReadBytes(path));
  Choose(paths);

  QLineEdit* lineA = Line1(0);
  lineA->selectAll();
  TypeText(lineA, QString::fromUtf8("新しい一行目"));
  QTest::keyClick(Line2(2), Qt::Key_End);
  QTest::keyClicks(Line2(2), "c2");
  ASSERT_EQ(Marks(0)->text().toStdString(), "■□");
  ASSERT_EQ(Marks(2)->text().toStdString(), "□■");

  Click(control_id::kExecute);

  EXPECT_TRUE(messages.empty());
  const std::string bak = dir.PathOf("Bak/");
  EXPECT_EQ(TempDir::ReadBytes(bak + "a.jww"), original[0]);
  EXPECT_FALSE(std::filesystem::exists(bak + "b.jww"));
  EXPECT_EQ(TempDir::ReadBytes(bak + "c.jww"), original[2]);

  // The memo written is line 1, CR LF, line 2; the third line of a's memo is kept.
  const std::string newMemoA = Sjis("新しい一行目\r\n二行目\r\n三行目").Bytes();
  EXPECT_EQ(MemoOnDisk(paths[0]), newMemoA);
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), WithMemo(original[0], memoA, newMemoA));
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), original[1]);
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), WithMemo(original[2], "c1", "c1\r\nc2"));

  EXPECT_EQ(Marks(0)->text().toStdString(), "済□");
  EXPECT_EQ(Marks(1)->text().toStdString(), "□□");
  EXPECT_EQ(Marks(2)->text().toStdString(), "□済");

  // Nothing is left to do the second time: no file changes, the copies stay.
  std::filesystem::remove(bak + "c.jww");
  const std::string writtenA = TempDir::ReadBytes(paths[0]);
  Click(control_id::kExecute);
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), writtenA);
  EXPECT_FALSE(std::filesystem::exists(bak + "c.jww"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormTest, ExecuteOnAnEmptyTableAsksForFiles) {
  Click(control_id::kExecute);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMsgChooseFiles)});
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak")));
}

// A failed save is told after the run, in one message box that names the drawing with the
// save's words; the drawing keeps its bytes and its line stays marked for the next run.
TEST_F(FormTest, NamesADrawingThatCannotBeWrittenInOneMessageAfterTheRun) {
  const struct {
    const char* name;
    CallTest call;
    std::string_view message;
  } cases[] = {
      {"the new file cannot be created", Is("create", NewVersionOf("a.jww")), kMsgSaveOpenFailed},
      {"the new file cannot be written", Is("write", NewVersionOf("a.jww")), kMsgWriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Click(control_id::kClearAll);
    messages.clear();
    const std::string path = MakeDrawing("a.jww", "old\r\nline");
    const std::string before = TempDir::ReadBytes(path);
    Choose({path});
    QTest::keyClicks(Line1(0), "!");
    files.fault = FailEvery(c.call);

    Click(control_id::kExecute);
    files.fault = nullptr;

    EXPECT_EQ(messages, NotWrittenMessages({{"a.jww", c.message}}));
    EXPECT_EQ(TempDir::ReadBytes(path), before);
    EXPECT_EQ(Marks(0)->text().toStdString(), "■□");
  }
}

}  // namespace
}  // namespace tav1::test
