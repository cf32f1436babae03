// The message that ends "実　行" when drawings were not written: one message after the run that
// names them with their reasons, so that a row that failed out of the grid's sight, or while
// the progress window showed, is not missed. A run that wrote everything it had to says nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/execute.h"

namespace tav1 {

struct NotWrittenRow {
  DrawingPath fileName;
  std::string reason;  // the window's words (UTF-8), e.g. "書込み失敗"
};

// Why the row was not written, in the window's words; nullopt for a row that was written,
// found unchanged or left as it was by a cancel or an interrupt (those are told apart).
std::optional<std::string> NotWrittenReason(const RowResult& result);

// "3 件のファイルは書き込めませんでした:" and a line "図1.jww: 理由" for each of the first
// kNotWrittenShown rows, then "ほか 2 件" for the rest; empty when `rows` is empty.
std::string NotWrittenMessage(const std::vector<NotWrittenRow>& rows);

}  // namespace tav1
