// The two editable lines of a drawing's memo: taking them out of the memo, and putting
// them back into it. Memo lines are separated by CR LF; a lone CR or LF belongs to its line.
#pragma once

#include <string>

#include "memo/sjis_text.h"

namespace tav1 {

inline constexpr char kMemoLineBreak[] = "\r\n";

struct MemoLines {
  SjisText line1;
  SjisText line2;
};

// The text before the first CR LF and the text between the first and the second.
MemoLines SplitMemo(const SjisText& memo);

// The same two lines of a memo already converted to UTF-8 for showing: a memo held as 16-bit
// characters has no Shift_JIS form to split. CR LF is the same two bytes in both.
struct Utf8MemoLines {
  std::string line1;
  std::string line2;
};
Utf8MemoLines SplitUtf8Memo(const std::string& utf8Memo);

// The memo to write: line1, CR LF, line2, and, when `memoJustRead` (the memo of the file
// about to be rewritten) holds a second CR LF, that CR LF and everything after it as they
// were, so that the lines the grid does not show survive an edit of the first two.
SjisText JoinMemo(const SjisText& line1, const SjisText& line2, const SjisText& memoJustRead);

// The memo to write over `memoOnDisk` (the memo of the file as it is now): the lines given
// take the place of its line 1 and line 2, a line not given keeps what the file holds, and
// its third and later lines stay as they are. A given line whose text is the file's line
// (SameText) keeps the file's bytes.
SjisText MergeMemo(const SjisText& memoOnDisk, const SjisText* line1, const SjisText* line2);

}  // namespace tav1
