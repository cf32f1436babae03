// The commands of the memo form, without a window: adding files, deleting, moving and
// clearing rows, running numbers and "実　行". The form binds its buttons to these and
// reaches the user through WindowServices.
#pragma once

#include <cstdint>
#include <string>

#include "memo/memo_entry.h"
#include "memo/tav1_doc.h"
#include "memo/window_services.h"

namespace tav1 {

inline constexpr int kGridRows = 10;

class MemoCommands {
 public:
  MemoCommands(CTav1Doc& doc, WindowServices& window);

  void OnAddFiles();
  void OnDelete();
  void OnClearAll();
  void OnMoveUp();
  void OnMoveDown();
  void OnNumbering();
  void OnExecute();

  // Adds the given paths as if they had been chosen in the file dialog (drag and drop).
  void AddPaths(std::vector<std::string> paths);

  // Form state the commands keep.
  int topIndex = 0;
  int32_t startNumber = 1;
  std::string selectedFolder;  // native path of the folder the file chooser opens in

  CTav1Doc& Doc() const { return m_doc; }

 private:
  CTav1Doc& m_doc;
  WindowServices& m_window;
};

}  // namespace tav1
