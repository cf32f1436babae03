// The texts the memo commands show the user, in UTF-8 (as every message is, see
// message_sink.h). Kept together so the window, the command line and the tests name the same
// texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav1 {

inline constexpr std::string_view kMsgNotAnInteger = "整数を半角文字で！";
inline constexpr std::string_view kMsgChooseFiles = "ファイルを選択してください";
inline constexpr std::string_view kMsgSaveOpenFailed = "書き出しオープン失敗";
inline constexpr std::string_view kMsgWriteFailed = "書込み失敗";
inline constexpr std::string_view kMsgOtherFolder = "別のフォルダは追加できません!";
// Follows a file name directly: the drawing could not be read, so it is not added.
inline constexpr std::string_view kMsgSuffixNotReadable = "は対象外です";
// Follows a file name directly: the drawing's memo holds text that Shift_JIS cannot hold
// exactly, so its lines cannot be edited and it is not added.
inline constexpr std::string_view kMsgSuffixMemoNotSjis =
    "のメモはShift_JISで表せない文字を含むため対象外です";
// Follows a file name directly: no backup copy, so the file was not written.
inline constexpr std::string_view kMsgSuffixBackupFailed = "のバックアップに失敗しました";
// Follows a file name directly: another program wrote the drawing while it was being
// rewritten, so its version was kept and nothing was written.
inline constexpr std::string_view kMsgSuffixChangedOnDisk =
    "は読み込んだ後に他のプログラムが書き換えたため書き込みませんでした";
// Follows a file name directly: the drawing's rewrite failed after the point from which it is
// completed, not undone; the next run in its folder completes it.
inline constexpr std::string_view kMsgSuffixUnfinished =
    "の書き込みは途中で失敗しました。次にこのフォルダで書き込むときに完了します";

// Why "実　行" did not write a drawing, in the window's words, after its name in the message
// that ends the run (NotWrittenMessage). A failed save gives kMsgSaveOpenFailed or
// kMsgWriteFailed; the rest are these.
inline constexpr std::string_view kMsgReasonBackupFailed = "バックアップに失敗しました";
inline constexpr std::string_view kMsgReasonNotReadable = "読み込めませんでした";
inline constexpr std::string_view kMsgReasonChangedOnDisk =
    "読み込んだ後に他のプログラムが書き換えたため書き込みませんでした";
inline constexpr std::string_view kMsgReasonUnfinished =
    "書き込みは途中で失敗しました。次にこのフォルダで書き込むときに完了します";

// The message after "実　行" when drawings were not written: how many, then one line per
// drawing, "図1.jww: 理由", for the first kNotWrittenShown of them, then how many more.
inline constexpr std::string_view kMsgNotWrittenPrefix = " 件のファイルは書き込めませんでした:";
inline constexpr std::string_view kMsgNotWrittenMore = "ほか ";
inline constexpr std::string_view kMsgNotWrittenMoreSuffix = " 件";
inline constexpr size_t kNotWrittenShown = 5;

// A command stopped with the progress window's cancel button tells what it left undone:
// "中止しました。" then the number of files, then the suffix of the command.
inline constexpr std::string_view kMsgCancelled = "中止しました。";
inline constexpr std::string_view kMsgSuffixNotAdded = " 件は追加されていません";
inline constexpr std::string_view kMsgSuffixNotProcessed = " 件は処理されていません";

// "中止しました。3 件は追加されていません": an add cancelled with `count` files left.
inline std::string NotAddedMessage(size_t count) {
  return std::string(kMsgCancelled) + std::to_string(count) + std::string(kMsgSuffixNotAdded);
}
// "中止しました。3 件は処理されていません": "実　行" cancelled with `count` changed
// files neither copied nor written.
inline std::string NotProcessedMessage(size_t count) {
  return std::string(kMsgCancelled) + std::to_string(count) + std::string(kMsgSuffixNotProcessed);
}

}  // namespace tav1
