#include "app-win32/z_list.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace tav1::win {

void SetUpFileList(HWND list) {
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  std::wstring heading = L"カラム1";  // LVCOLUMNW takes a writable text
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  // 215 pixels, and never narrower than the list: at a higher dpi the rows still fill it.
  RECT client{};
  GetClientRect(list, &client);
  column.cx = client.right > kColumnWidth ? client.right : kColumnWidth;
  column.pszText = heading.data();
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

namespace {

constexpr UINT_PTR kMarginSubclassId = 1;

// The list with a strip of `margin` pixels between the top of its frame and its client area.
LRESULT CALLBACK MarginProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                            UINT_PTR /*id*/, DWORD_PTR margin) {
  switch (message) {
    case WM_NCCALCSIZE: {
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      // The first rectangle is the client area, in both forms of the message.
      auto* client = reinterpret_cast<RECT*>(lParam);
      client->top = std::min(client->top + static_cast<LONG>(margin), client->bottom);
      return result;
    }
    case WM_NCPAINT: {
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      // The strip between the frame and the rows, in the window colour like the list's
      // background.
      RECT window{};
      GetWindowRect(list, &window);
      RECT client{};
      GetClientRect(list, &client);
      MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&client), 2);
      RECT strip{client.left - window.left, client.top - window.top - static_cast<LONG>(margin),
                 client.right - window.left, client.top - window.top};
      const HDC dc = GetWindowDC(list);
      FillRect(dc, &strip, GetSysColorBrush(COLOR_WINDOW));
      ReleaseDC(list, dc);
      return result;
    }
    case WM_MOUSEWHEEL:
      // The list never scrolls: the wheel scrolls the grid, which the form does.
      return SendMessageW(GetParent(list), message, wParam, lParam);
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, MarginProc, kMarginSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

void SetFileListTopMargin(HWND list, int pixels) {
  SetWindowSubclass(list, MarginProc, kMarginSubclassId,
                    static_cast<DWORD_PTR>(pixels > 0 ? pixels : 0));
  SetWindowPos(list, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawFileListItem(HWND list, const DRAWITEMSTRUCT& draw, int topIndex,
                      COLORREF evenRowColour, int textTop) {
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
  // One line, on the line of its line fields, not clipped; an ampersand is an ordinary
  // character.
  RECT line{label.left, textTop, label.right, label.bottom};
  DrawTextW(dc, text, length, &line, DT_SINGLELINE | DT_TOP | DT_NOCLIP | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

}  // namespace tav1::win
