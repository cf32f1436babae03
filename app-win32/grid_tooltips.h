// The grid's tooltips: a line field whose text is cut at its edge shows the whole line, and a
// file name cut at the list's edge shows the file's whole path, when the mouse rests on it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "memo/grid.h"

namespace tav1::win {

class GridTooltips {
 public:
  GridTooltips() = default;
  ~GridTooltips();
  GridTooltips(const GridTooltips&) = delete;
  GridTooltips& operator=(const GridTooltips&) = delete;

  // Makes the tooltip window of `form` with a tip for each field of `lineFields` and one for
  // each row of `fileList`.
  void Create(HWND form, const std::vector<HWND>& lineFields, HWND fileList);

  // The tip of file-list row `row`: `wholePath` when `name` is cut at the list's edge, else
  // none.
  void SetListRow(int row, const std::wstring& name, const std::wstring& wholePath);

  // Answers the tooltip's question for a line field's text (WM_NOTIFY, TTN_GETDISPINFOW sent to
  // the form); false for another notification.
  bool OnNotify(NMHDR* header);

  HWND Window() const { return m_tooltip; }

 private:
  HWND m_tooltip = nullptr;
  HWND m_fileList = nullptr;
  std::array<std::wstring, kGridRows> m_rowTips;
  std::wstring m_fieldTip;  // the text handed out last, alive while the tip shows it
};

}  // namespace tav1::win
