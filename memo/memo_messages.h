// The texts the memo commands show the user, as Shift_JIS byte strings. Kept together so
// the window, the command line and the tests name the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav1 {

inline constexpr std::string_view kMsgNotAnInteger =
    "\x90\xAE\x90\x94\x82\xF0\x94\xBC\x8A\x70\x95\xB6\x8E\x9A\x82\xC5\x81\x49";  // 整数を半角文字で！
inline constexpr std::string_view kMsgChooseFiles =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x91\x49\x91\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE"
    "\x82\xB3\x82\xA2";  // ファイルを選択してください
inline constexpr std::string_view kMsgSaveOpenFailed =
    "\x8F\x91\x82\xAB\x8F\x6F\x82\xB5\x83\x49\x81\x5B\x83\x76\x83\x93\x8E\xB8\x94\x73";  // 書き出しオープン失敗
inline constexpr std::string_view kMsgWriteFailed =
    "\x8F\x91\x8D\x9E\x82\xDD\x8E\xB8\x94\x73";  // 書込み失敗
inline constexpr std::string_view kMsgOtherFolder =
    "\x95\xCA\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F\x82\xCD\x92\xC7\x89\xC1\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1!";  // 別のフォルダは追加できません!
// Follows a file name directly: the drawing could not be read, so it is not added.
inline constexpr std::string_view kMsgSuffixNotReadable =
    "\x82\xCD\x91\xCE\x8F\xDB\x8A\x4F\x82\xC5\x82\xB7";  // は対象外です
// Follows a file name directly: the drawing's memo holds text that Shift_JIS cannot hold
// exactly, so its lines cannot be edited and it is not added.
inline constexpr std::string_view kMsgSuffixMemoNotSjis =
    "\x82\xCC\x83\x81\x83\x82\x82\xCD"
    "Shift_JIS"
    "\x82\xC5\x95\x5C\x82\xB9\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82\xF0\x8A\xDC\x82\xDE\x82\xBD"
    "\x82\xDF\x91\xCE\x8F\xDB\x8A\x4F\x82\xC5\x82\xB7";  // のメモはShift_JISで表せない文字を含むため対象外です
// Follows a file name directly: no backup copy, so the file was not written.
inline constexpr std::string_view kMsgSuffixBackupFailed =
    "\x82\xCC\x83\x6F\x83\x62\x83\x4E\x83\x41\x83\x62\x83\x76\x82\xC9\x8E\xB8\x94\x73\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD";  // のバックアップに失敗しました
// Follows a file name directly: another program wrote the drawing while it was being
// rewritten, so its version was kept and nothing was written:
// は読み込んだ後に他のプログラムが書き換えたため書き込みませんでした
inline constexpr std::string_view kMsgSuffixChangedOnDisk =
    "\x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x8C\xE3\x82\xC9\x91\xBC\x82\xCC\x83\x76"
    "\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xAA\x8F\x91\x82\xAB\x8A\xB7\x82\xA6\x82\xBD\x82\xBD"
    "\x82\xDF\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";

// A command stopped with the progress window's cancel button tells what it left undone:
// "中止しました。" then the number of files, then the suffix of the command.
inline constexpr std::string_view kMsgCancelled =
    "\x92\x86\x8E\x7E\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";  // 中止しました。
inline constexpr std::string_view kMsgSuffixNotAdded =
    "\x20\x8C\xC2\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x92\xC7\x89\xC1\x82\xB3"
    "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";  // " 個のファイルは追加されていません"
inline constexpr std::string_view kMsgSuffixNotProcessed =
    "\x20\x8C\xC2\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x8F\x88\x97\x9D\x82\xB3"
    "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";  // " 個のファイルは処理されていません"

// "中止しました。3 個のファイルは追加されていません": an add cancelled with `count` files left.
inline std::string NotAddedMessage(size_t count) {
  return std::string(kMsgCancelled) + std::to_string(count) + std::string(kMsgSuffixNotAdded);
}
// "中止しました。3 個のファイルは処理されていません": "実　行" cancelled with `count` changed
// files neither copied nor written.
inline std::string NotProcessedMessage(size_t count) {
  return std::string(kMsgCancelled) + std::to_string(count) + std::string(kMsgSuffixNotProcessed);
}

}  // namespace tav1
