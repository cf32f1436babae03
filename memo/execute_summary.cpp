/*
 * Turns the outcomes of a run into the text shown after it. One function maps a row's outcome to a
 * reason or to nothing, the other joins the collected reasons into a single message. The caller
 * keeps only rows that got a reason, so the joining step filters nothing and counts every row it
 * is given.
 */
#include "memo/execute_summary.h"

#include "memo/memo_messages.h"

namespace tav1 {

std::optional<std::string> NotWrittenReason(const RowResult& result) {
  switch (result.outcome) {
    case ExecuteOutcome::unchanged:
    case ExecuteOutcome::written:
    case ExecuteOutcome::interrupted:
      return std::nullopt;
    case ExecuteOutcome::backupFailed:
      return std::string(kMsgReasonBackupFailed);
    case ExecuteOutcome::reloadFailed:
      return std::string(kMsgReasonNotReadable);
    case ExecuteOutcome::saveFailed:
      // The save's own words: "書き出しオープン失敗" or "書込み失敗".
      return result.message.empty() ? std::string(kMsgWriteFailed) : result.message;
    case ExecuteOutcome::changedOnDisk:
      return std::string(kMsgReasonChangedOnDisk);
    case ExecuteOutcome::unfinished:
      return std::string(kMsgReasonUnfinished);
  }
  // The switch names every enumerator, so only a value outside the enum gets here.
  return std::nullopt;
}

std::string NotWrittenMessage(const std::vector<NotWrittenRow>& rows) {
  if (rows.empty()) return {};
  std::string text = std::to_string(rows.size()) + std::string(kMsgNotWrittenPrefix);
  const size_t shown = rows.size() < kNotWrittenShown ? rows.size() : kNotWrittenShown;
  for (size_t i = 0; i < shown; ++i) {
    text += "\n" + rows[i].fileName.Utf8() + ": " + rows[i].reason;
  }
  // The first line counts all rows, this one only the rest: with a limit of 3, five rows would
  // give three named lines and a 2 here.
  if (rows.size() > shown) {
    text += "\n" + std::string(kMsgNotWrittenMore) + std::to_string(rows.size() - shown) +
            std::string(kMsgNotWrittenMoreSuffix);
  }
  return text;
}

}  // namespace tav1
