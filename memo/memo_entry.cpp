#include "memo/memo_entry.h"

namespace tav1 {

std::string_view MarkText(Mark mark) {
  switch (mark) {
    case Mark::none: return {};
    case Mark::unchanged: return "□";
    case Mark::changed: return "■";
    case Mark::done: return "済";
    case Mark::failed: return "×";
  }
  return {};
}

std::string MarksText(const MemoEntry& row) {
  // A none state adds nothing, so one glyph alone does not tell its line.
  std::string text(MarkText(row.mark1));
  text += MarkText(row.mark2);
  return text;
}

}  // namespace tav1
