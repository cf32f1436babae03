/*
 * Loads drawings into the document's one slot and takes a row's memo from there. LoadMemo reads
 * the header, has RefuseMemoNotEditable examine the slot, and only then splits the memo; a failure
 * marks the row and is returned to the caller.
 */
#include "memo/tav1_doc.h"

#include "memo/drawing_file.h"
#include "memo/memo_lines.h"

namespace tav1 {

CTav1Doc::CTav1Doc(platform::Env& env) : m_env(env) {}

std::optional<jww::DrawingError> CTav1Doc::LoadDrawing(MemoEntry& row) {
  std::optional<jww::DrawingError> error = WithDrawingFile(
      m_env, row.path.Utf8(), [this](jww::CFile& file) { return drawing.LoadFrom(file); });
  if (error) row.mark1 = Mark::failed;
  return error;
}

std::optional<jww::DrawingError> CTav1Doc::RefuseMemoNotEditable(MemoEntry& row) {
  // Judges whatever the slot holds, so `row` must be the one just loaded.
  if (!drawing.kiso.m_strMemo.IsUtf16()) return std::nullopt;
  row.mark1 = Mark::failed;
  return jww::DrawingError{jww::DrawingError::readFailed, kMemoNotEditableReason};
}

MemoLoad CTav1Doc::LoadMemo(size_t i) {
  MemoEntry& row = pending.at(i);
  if (const std::optional<jww::DrawingError> error = WithDrawingFile(
          m_env, row.path.Utf8(), [this](jww::CFile& file) { return drawing.LoadHeader(file); })) {
    row.mark1 = Mark::failed;
    return {MemoLoadResult::unreadable, error->message};
  }
  if (const std::optional<jww::DrawingError> refused = RefuseMemoNotEditable(row)) {
    return {MemoLoadResult::memoNotEditable, refused->message};
  }
  // Held as Shift_JIS (the 16-bit form was refused above): the drawing's bytes are the memo.
  row.memo = SjisText(drawing.kiso.m_strMemo.Sjis());
  MemoLines lines = SplitMemo(row.memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  return {};
}

}  // namespace tav1
