// What a line field of the form takes from the user. A memo line holds Shift_JIS only, and a
// field holds at most kLineFieldMaxBytes bytes of it; both windows ask here what a keystroke or
// a paste may add, so that a paste takes the same characters in each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tav1 {

// The most a line field takes from typing and pasting, in Shift_JIS bytes: the text limit of
// the edit control the form was made with. A longer line that a drawing already holds is shown
// whole; only input stops at the limit.
inline constexpr size_t kLineFieldMaxBytes = 30000;

// The Shift_JIS length of `text`, or nothing when Shift_JIS cannot hold it exactly.
std::optional<size_t> SjisLength(std::u16string_view text);

// Whether a field may hold `text` after the user's input: Shift_JIS holds it exactly and it
// fits into kLineFieldMaxBytes.
bool LineFieldTakes(std::u16string_view text);

// The room for input in a field whose text outside the selection is `kept`: what the limit
// leaves, 0 when `kept` fills it or holds a character Shift_JIS cannot hold.
size_t LineFieldRoom(std::u16string_view kept);

// What a paste of `pasted` puts into a field with `roomBytes` of room: the text up to its first
// line break (a memo line has none), each character that input methods give in another form in
// the code page's form (memo/char_mapping.h), without the characters Shift_JIS cannot hold and
// without zero characters, and of the rest as many characters from the start as fit.
std::u16string PastableText(std::u16string_view pasted, size_t roomBytes);

}  // namespace tav1
