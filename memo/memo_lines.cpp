#include "memo/memo_lines.h"

#include <string>

#include "memo/str_split.h"

namespace tav1 {

// CR LF is found byte by byte: neither byte can be part of a double-byte character.
MemoLines SplitMemo(const SjisText& memo) {
  CStrSplit split;
  split.Split(memo.Bytes(), kMemoLineBreak);
  return MemoLines{SjisText(split.parts[0]), SjisText(split.parts[1])};
}

Utf8MemoLines SplitUtf8Memo(const std::string& utf8Memo) {
  CStrSplit split;
  split.Split(utf8Memo, kMemoLineBreak);
  return Utf8MemoLines{split.parts[0], split.parts[1]};
}

SjisText JoinMemo(const SjisText& line1, const SjisText& line2, const SjisText& memoJustRead) {
  const std::string lineBreak = kMemoLineBreak;
  std::string memo = line1.Bytes() + lineBreak + line2.Bytes();
  const std::string& old = memoJustRead.Bytes();
  const std::string::size_type first = old.find(lineBreak);
  if (first != std::string::npos) {
    const std::string::size_type second = old.find(lineBreak, first + lineBreak.size());
    if (second != std::string::npos) memo.append(old, second);
  }
  return SjisText(std::move(memo));
}

SjisText MergeMemo(const SjisText& memoOnDisk, const SjisText* line1, const SjisText* line2) {
  const MemoLines onDisk = SplitMemo(memoOnDisk);
  // A line that reads as the file's own keeps the file's bytes, whatever code the edit took
  // for a character the code page writes twice.
  const bool changes1 = line1 != nullptr && !SameText(*line1, onDisk.line1);
  const bool changes2 = line2 != nullptr && !SameText(*line2, onDisk.line2);
  return JoinMemo(changes1 ? *line1 : onDisk.line1, changes2 ? *line2 : onDisk.line2, memoOnDisk);
}

}  // namespace tav1
