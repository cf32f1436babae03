#include "memo/memo_lines.h"

#include "memo/str_split.h"

namespace tav1 {

MemoLines SplitMemo(const std::string& memo) {
  CStrSplit split;
  split.Split(memo, kMemoLineBreak);
  return MemoLines{split.parts[0], split.parts[1]};
}

std::string JoinMemo(const std::string& line1, const std::string& line2,
                     const std::string& memoJustRead) {
  const std::string lineBreak = kMemoLineBreak;
  std::string memo = line1 + lineBreak + line2;
  const std::string::size_type first = memoJustRead.find(lineBreak);
  if (first != std::string::npos) {
    const std::string::size_type second = memoJustRead.find(lineBreak, first + lineBreak.size());
    if (second != std::string::npos) memo.append(memoJustRead, second);
  }
  return memo;
}

std::string MergeMemo(const std::string& memoOnDisk, const std::string* line1,
                      const std::string* line2) {
  const MemoLines onDisk = SplitMemo(memoOnDisk);
  return JoinMemo(line1 != nullptr ? *line1 : onDisk.line1,
                  line2 != nullptr ? *line2 : onDisk.line2, memoOnDisk);
}

}  // namespace tav1
