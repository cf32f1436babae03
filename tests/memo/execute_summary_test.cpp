// The message that ends "実　行" when drawings were not written.
#include "memo/execute_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_messages.h"

namespace tav1 {
namespace {

TEST(ExecuteSummaryTest, NamesTheFirstFewDrawingsNotWrittenWithTheirReasons) {
  // Numbers the drawings from 1, so the expected texts also show that the earliest rows are the
  // ones named, in their given order.
  const auto rows = [](int count) {
    std::vector<NotWrittenRow> made;
    for (int i = 1; i <= count; ++i) {
      made.push_back({DrawingPath("図" + std::to_string(i) + ".jww"), "書込み失敗"});
    }
    return made;
  };
  EXPECT_EQ(NotWrittenMessage({}), "");
  EXPECT_EQ(NotWrittenMessage(rows(1)), "1 件のファイルは書き込めませんでした:\n図1.jww: 書込み失敗");
  // Five rows is the most that are all named, with no closing count line.
  EXPECT_EQ(NotWrittenMessage(rows(5)),
            "5 件のファイルは書き込めませんでした:\n"
            "図1.jww: 書込み失敗\n図2.jww: 書込み失敗\n図3.jww: 書込み失敗\n"
            "図4.jww: 書込み失敗\n図5.jww: 書込み失敗");
  // The heading counts all 7 rows; five are named and the last line counts the other 7 - 5 = 2.
  EXPECT_EQ(NotWrittenMessage(rows(7)),
            "7 件のファイルは書き込めませんでした:\n"
            "図1.jww: 書込み失敗\n図2.jww: 書込み失敗\n図3.jww: 書込み失敗\n"
            "図4.jww: 書込み失敗\n図5.jww: 書込み失敗\nほか 2 件");
}

// No reason means the row is not reported as a failure, which holds for an interrupted row too. A
// failed save passes on the row's own message, while a failed backup drops the file name, which
// the summary already puts before the reason.
TEST(ExecuteSummaryTest, GivesEachOutcomeThatLeftADrawingUnwrittenItsReason) {
  const struct {
    ExecuteOutcome outcome;
    std::string message;  // the row's message from the execution
    std::optional<std::string> reason;
  } cases[] = {
      {ExecuteOutcome::unchanged, "", std::nullopt},
      {ExecuteOutcome::written, "", std::nullopt},
      {ExecuteOutcome::interrupted, "", std::nullopt},
      {ExecuteOutcome::backupFailed, "a.jwwのバックアップに失敗しました", "バックアップに失敗しました"},
      {ExecuteOutcome::reloadFailed, "", "読み込めませんでした"},
      {ExecuteOutcome::saveFailed, "書き出しオープン失敗", "書き出しオープン失敗"},
      {ExecuteOutcome::saveFailed, "書込み失敗", "書込み失敗"},
      {ExecuteOutcome::changedOnDisk, "",
       "読み込んだ後に他のプログラムが書き換えたため書き込みませんでした"},
      {ExecuteOutcome::unfinished, "",
       "書き込みは途中で失敗しました。次にこのフォルダで書き込むときに完了します"},
  };
  for (const auto& c : cases) {
    RowResult result;
    result.outcome = c.outcome;
    result.message = c.message;
    // Comparing optionals keeps a missing reason distinct from an empty one.
    EXPECT_EQ(NotWrittenReason(result), c.reason) << static_cast<int>(c.outcome);
  }
}

}  // namespace
}  // namespace tav1
