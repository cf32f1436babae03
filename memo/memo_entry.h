// MemoEntry: one row of the file table (a drawing's path, its two editable memo lines and the
// state of each line), and the marks the grid shows for those states. Memo text is SjisText;
// the path and its parts are DrawingPath.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memo/drawing_path.h"
#include "memo/sjis_text.h"

namespace tav1 {

// What became of one memo line of a row. The grid shows it as a mark; logic compares states,
// never the marks' glyphs.
enum class Mark : uint8_t {
  none,       // a row not yet in the table: no mark
  unchanged,  // "□" the line as the file holds it
  changed,    // "■" edited, not yet written
  done,       // "済" written by "実　行"
  failed,     // "×" (line 1 only, it stands for the row) the drawing did not load, or was
              // kept because another program wrote it
};

// The mark of a state as the grid shows it, UTF-8: "□", "■", "済", "×", or empty for none.
std::string_view MarkText(Mark mark);

class MemoEntry {
 public:
  virtual ~MemoEntry() = default;
  MemoEntry() = default;
  MemoEntry(const MemoEntry&) = default;
  MemoEntry& operator=(const MemoEntry&) = default;
  MemoEntry(MemoEntry&&) noexcept = default;
  MemoEntry& operator=(MemoEntry&&) noexcept = default;

  SjisText memo;            // the whole memo as read; carried, never written back by itself
  SjisText line2;           // memo line 2
  SjisText line1;           // memo line 1
  Mark mark1 = Mark::none;  // state of line 1; also carries the row's failure
  Mark mark2 = Mark::none;  // state of line 2
  DrawingPath folder;       // path up to and including the last separator
  DrawingPath fileName;     // path after the last separator
  DrawingPath path;         // full path of the drawing

  bool operator==(const MemoEntry&) const = default;
};

// The marks of both lines as the grid's mark field shows them, e.g. "□■" (UTF-8).
std::string MarksText(const MemoEntry& row);

}  // namespace tav1
