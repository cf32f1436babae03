#include "app-win32/z_list.h"

#include <commctrl.h>

#include <string>

namespace tav1::win {

void SetUpFileList(HWND list) {
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  std::wstring heading = L"カラム1";  // LVCOLUMNW takes a writable text
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  column.cx = kColumnWidth;
  column.pszText = heading.data();
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void DrawFileListItem(HWND list, const DRAWITEMSTRUCT& draw, int topIndex,
                      COLORREF evenRowColour) {
  const int item = static_cast<int>(draw.itemID);
  const HDC dc = draw.hDC;
  const bool hasFocus = GetFocus() == list;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;

  // The text as the list holds it, cut at 259 characters.
  wchar_t text[260] = {};
  LVITEMW record{};
  record.mask = LVIF_TEXT | LVIF_STATE;
  record.iItem = item;
  record.stateMask = static_cast<UINT>(-1);
  record.pszText = text;
  record.cchTextMax = 260;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));

  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  const bool selected = (record.state & LVIS_SELECTED) != 0;
  const bool highlight = (record.state & LVIS_DROPHILITED) != 0 ||
                         (selected && (hasFocus || (style & LVS_SHOWSELALWAYS) != 0));

  RECT bounds{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&bounds));
  RECT label{LVIR_LABEL, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&label));
  bounds.left = label.left;

  SIZE extent{};
  const int length = lstrlenW(text);
  GetTextExtentPoint32W(dc, text, length, &extent);
  const RECT band{label.left, label.top, label.left + extent.cx + kHighlightExtra, label.bottom};

  // Grid row `item` shows table row topIndex + item: even table rows get the window colour.
  const bool evenTableRow = (item % 2) == (((topIndex % 2) + 2) % 2);
  const HBRUSH rowBrush = CreateSolidBrush(evenTableRow ? evenRowColour : kOddRowColour);
  FillRect(dc, &bounds, rowBrush);
  DeleteObject(rowBrush);

  if (highlight) {
    FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  }
  // The text sits on the row's own colour (or the band), not on a strip of window colour.
  SetBkMode(dc, TRANSPARENT);
  // One line, centred vertically, not clipped; an ampersand is an ordinary character.
  DrawTextW(dc, text, length, &label, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

}  // namespace tav1::win
