// The two editable lines of a drawing's memo: taking them out of the memo, and putting
// them back into it. Memo lines are separated by CR LF; a lone CR or LF belongs to its line.
#pragma once

#include <string>

namespace tav1 {

inline constexpr char kMemoLineBreak[] = "\r\n";

struct MemoLines {
  std::string line1;
  std::string line2;
};

// The text before the first CR LF and the text between the first and the second.
MemoLines SplitMemo(const std::string& memo);

// The memo to write: line1, CR LF, line2, and, when `memoJustRead` (the memo of the file
// about to be rewritten) holds a second CR LF, that CR LF and everything after it as they
// were, so that the lines the grid does not show survive an edit of the first two.
std::string JoinMemo(const std::string& line1, const std::string& line2,
                     const std::string& memoJustRead);

}  // namespace tav1
