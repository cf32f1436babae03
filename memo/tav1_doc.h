// CTav1Doc: the document. Owns the drawing slot (one drawing at a time) and the two file
// tables, and loads and saves a row's drawing, reading or replacing its memo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/file_services.h"
#include "memo/memo_entry.h"
#include "memo/message_sink.h"

namespace tav1 {

// What adding found in a row's file.
enum class MemoLoadResult {
  loaded,           // the drawing loads; the row holds its memo and lines
  unreadable,       // the drawing does not load: the row's mark1 reads "×"
  memoNotEditable,  // it loads, but Shift_JIS cannot hold its memo exactly: mark1 reads "×"
};

// Why a drawing whose memo Shift_JIS cannot hold exactly is not edited, for LastError().
inline constexpr char kMemoNotEditableReason[] =
    "the memo holds text that Shift_JIS cannot hold exactly (it is stored as 16-bit "
    "characters), so its lines cannot be edited; the file is left as it is";

// What became of a row's file when its memo was written back.
enum class ApplyResult {
  written,       // reloaded, given the new memo and saved
  reloadFailed,  // could not be read again, or its memo now holds text that Shift_JIS cannot
                 // hold exactly: nothing written, the row's mark1 reads "×"
  saveFailed,    // reloaded but not saved: the file keeps its old bytes, the user was told
};

class CTav1Doc {
 public:
  // `files` and `messages` must outlive the document.
  CTav1Doc(jww::FileServices& files, MessageSink& messages);

  // Replaces the drawing in the slot by the one at the row's path. On failure sets the row's
  // mark1 to "×" (and nothing else of the row) and returns false; no message is shown.
  bool LoadDrawing(MemoEntry& row);
  // LoadDrawing for a rewrite of the memo: only the header is read when the drawing can be
  // rewritten by splicing (drawing.CanSplice()), see DrawingSlot::LoadForRewrite.
  bool LoadForRewrite(MemoEntry& row);
  // Writes the drawing in the slot to the row's path; the file is replaced only when the
  // whole drawing was written. A failure shows "書き出しオープン失敗" or "書込み失敗" and
  // returns false. The row is never changed.
  bool SaveDrawing(MemoEntry& row);

  // Checks that row i of `pending` loads and takes its memo and first two lines. Only the
  // drawing's header stays in the slot (adding never writes), which keeps adding a folder of
  // drawings close to the speed of reading them; a drawing that does not load marks the row
  // "×" as LoadDrawing does. So does a drawing whose memo Shift_JIS cannot hold exactly
  // (stored as 16-bit characters it lacks): its lines could not be edited without loss.
  MemoLoadResult LoadMemo(size_t i);
  // Reloads row i of `entries`, gives the memo just read the row's lines marked "■" in place
  // of its own (a line not marked keeps what the file holds; the third and later lines stay)
  // and saves it. False when the reload or the save failed.
  bool ApplyMemo(size_t i);
  // After a load: marks the row "×" and returns true when the memo in the slot is held as 16-bit
  // characters that Shift_JIS cannot hold exactly.
  bool RefuseMemoNotEditable(MemoEntry& row);
  // ApplyMemo, telling which step failed.
  ApplyResult ApplyMemoTo(size_t i);

  // Why the last load or save failed (nullopt after one that succeeded); for callers that
  // can say more than the marks and messages, like the command line.
  const std::optional<jww::DrawingError>& LastError() const { return m_lastError; }

  jww::DrawingSlot drawing;
  std::vector<MemoEntry> entries;
  std::vector<MemoEntry> pending;

  jww::FileServices& Files() const { return m_files; }
  MessageSink& Messages() const { return m_messages; }

 private:
  jww::FileServices& m_files;
  MessageSink& m_messages;

  std::optional<jww::DrawingError> m_lastError;
};

}  // namespace tav1
