#include "memo/tav1_doc.h"

#include "memo/memo_lines.h"
#include "memo/memo_messages.h"

namespace tav1 {

CTav1Doc::CTav1Doc(jww::FileServices& files, MessageSink& messages)
    : m_files(files), m_messages(&messages) {}

bool CTav1Doc::LoadDrawing(MemoEntry& row) {
  m_lastError = drawing.Load(row.path, m_files);
  if (m_lastError) {
    row.mark1 = Mark::failed;
    return false;
  }
  return true;
}

bool CTav1Doc::LoadForRewrite(MemoEntry& row) {
  m_lastError = drawing.LoadForRewrite(row.path, m_files);
  if (m_lastError) {
    row.mark1 = Mark::failed;
    return false;
  }
  return true;
}

bool CTav1Doc::SaveDrawing(MemoEntry& row) {
  m_lastError = drawing.Save(row.path, m_files);
  if (!m_lastError) return true;
  m_messages->ShowMessage(std::string(
      m_lastError->kind == jww::DrawingError::openFailed ? kMsgSaveOpenFailed : kMsgWriteFailed));
  return false;
}

bool CTav1Doc::RefuseMemoNotEditable(MemoEntry& row) {
  if (!drawing.kiso.m_strMemo.IsUtf16()) return false;
  row.mark1 = Mark::failed;
  m_lastError = jww::DrawingError{jww::DrawingError::readFailed, kMemoNotEditableReason};
  return true;
}

MemoLoadResult CTav1Doc::LoadMemo(size_t i) {
  MemoEntry& row = pending.at(i);
  m_lastError = drawing.LoadHeader(row.path, m_files);
  if (m_lastError) {
    row.mark1 = Mark::failed;
    return MemoLoadResult::unreadable;
  }
  if (RefuseMemoNotEditable(row)) return MemoLoadResult::memoNotEditable;
  row.memo = drawing.kiso.m_strMemo.Sjis();
  MemoLines lines = SplitMemo(row.memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  return MemoLoadResult::loaded;
}

bool CTav1Doc::ApplyMemo(size_t i) { return ApplyMemoTo(i) == ApplyResult::written; }

ApplyResult CTav1Doc::ApplyMemoTo(size_t i) {
  MemoEntry& row = entries.at(i);
  if (!LoadDrawing(row) || RefuseMemoNotEditable(row)) return ApplyResult::reloadFailed;
  drawing.kiso.m_strMemo =
      MergeMemo(drawing.kiso.m_strMemo.Sjis(), row.mark1 == Mark::changed ? &row.line1 : nullptr,
                row.mark2 == Mark::changed ? &row.line2 : nullptr);
  return SaveDrawing(row) ? ApplyResult::written : ApplyResult::saveFailed;
}

}  // namespace tav1
