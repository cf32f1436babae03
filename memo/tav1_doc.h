// CTav1Doc: the document. Owns the drawing slot (one drawing at a time) and the two file
// tables, and loads and saves a row's drawing, reading or replacing its memo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "platform/env.h"
#include "memo/memo_entry.h"

namespace tav1 {

// What adding found in a row's file.
enum class MemoLoadResult {
  loaded,           // the drawing loads; the row holds its memo and lines
  unreadable,       // the drawing does not load: the row's mark1 reads "×"
  memoNotEditable,  // it loads, but Shift_JIS cannot hold its memo exactly: mark1 reads "×"
};

struct MemoLoad {
  MemoLoadResult result = MemoLoadResult::loaded;
  std::string reason;  // why it was not loaded (the loader's words, UTF-8); empty when loaded
};

// Why a drawing whose memo Shift_JIS cannot hold exactly is not edited.
inline constexpr char kMemoNotEditableReason[] =
    "the memo holds text that Shift_JIS cannot hold exactly (it is stored as 16-bit "
    "characters), so its lines cannot be edited; the file is left as it is";

class CTav1Doc {
 public:
  // `env` must outlive the document. The document tells the user nothing itself: it returns
  // what happened, and the commands word it for the window or the command line.
  explicit CTav1Doc(platform::Env& env);

  // Replaces the drawing in the slot by the one at the row's path. On failure sets the row's
  // mark1 to "×" (and nothing else of the row) and returns why.
  std::optional<jww::DrawingError> LoadDrawing(MemoEntry& row);

  // Checks that row i of `pending` loads and takes its memo and first two lines. Only the
  // drawing's header stays in the slot (adding never writes), which keeps adding a folder of
  // drawings close to the speed of reading them; a drawing that does not load marks the row
  // "×" as LoadDrawing does. So does a drawing whose memo Shift_JIS cannot hold exactly
  // (stored as 16-bit characters it lacks): its lines could not be edited without loss.
  MemoLoad LoadMemo(size_t i);
  // After a load: marks the row "×" and returns why when the memo in the slot is held as
  // 16-bit characters that Shift_JIS cannot hold exactly; nullopt when it can be edited.
  std::optional<jww::DrawingError> RefuseMemoNotEditable(MemoEntry& row);

  jww::DrawingSlot drawing;
  std::vector<MemoEntry> entries;
  std::vector<MemoEntry> pending;

  platform::Env& Env() const { return m_env; }

 private:
  platform::Env& m_env;
};

}  // namespace tav1
