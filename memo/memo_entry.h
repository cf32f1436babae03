// MemoEntry: one row of the file table (a drawing's path, its two editable memo lines and a
// change mark per line), and the four marks. Memo text and marks are Shift_JIS bytes; the
// path and its parts are native path strings.
#pragma once

#include <string>
#include <string_view>

namespace tav1 {

// The marks, as Shift_JIS byte strings.
inline constexpr std::string_view kMarkUnchanged = "\x81\xA0";  // □ line unchanged
inline constexpr std::string_view kMarkChanged = "\x81\xA1";    // ■ changed, not yet written
inline constexpr std::string_view kMarkDone = "\x8D\xCF";       // 済 written by execute
inline constexpr std::string_view kMarkFailed = "\x81\x7E";     // × the drawing failed to load

class MemoEntry {
 public:
  virtual ~MemoEntry() = default;
  MemoEntry() = default;
  MemoEntry(const MemoEntry&) = default;
  MemoEntry& operator=(const MemoEntry&) = default;
  MemoEntry(MemoEntry&&) noexcept = default;
  MemoEntry& operator=(MemoEntry&&) noexcept = default;

  std::string memo;      // the whole memo as read; carried, never written back by itself
  std::string line2;     // memo line 2
  std::string line1;     // memo line 1
  std::string mark1;     // mark of line 1; also carries the row's "×"
  std::string mark2;     // mark of line 2
  std::string folder;    // path up to and including the last separator
  std::string fileName;  // path after the last separator
  std::string path;      // full path of the drawing

  bool operator==(const MemoEntry&) const = default;
};

}  // namespace tav1
