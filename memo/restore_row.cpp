/*
 * Restores one table row's drawing, then refills the row through doc.drawing, the document's
 * shared drawing, whose previous header is replaced by the load.
 */
#include "memo/restore_row.h"

#include <utility>

#include "memo/drawing_file.h"
#include "memo/memo_lines.h"

namespace tav1 {

bool ReloadRow(CTav1Doc& doc, MemoEntry& row) {
  const std::optional<jww::DrawingError> error = WithDrawingFile(
      doc.Env(), row.path.Utf8(), [&](jww::CFile& file) { return doc.drawing.LoadHeader(file); });
  // The memo check runs only after a successful load. On either failure the row keeps its old memo
  // and lines, and just the first mark changes.
  if (error || doc.RefuseMemoNotEditable(row)) {
    row.mark1 = Mark::failed;
    return false;
  }
  // Held as Shift_JIS (the 16-bit form was refused above): the drawing's bytes are the memo.
  row.memo = SjisText(doc.drawing.kiso.m_strMemo.Sjis());
  MemoLines lines = SplitMemo(row.memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  row.mark1 = Mark::unchanged;
  row.mark2 = Mark::unchanged;
  return true;
}

RestoreResult RestoreTableRow(CTav1Doc& doc, size_t index) {
  const RestoreResult result = RestoreFromBackup(doc.Env(), doc.entries.at(index).path, false);
  if (result.outcome == RestoreOutcome::restored) ReloadRow(doc, doc.entries[index]);
  return result;
}

}  // namespace tav1
