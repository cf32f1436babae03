/*
 * Shows full text for grid entries that are cut off, through one tooltip window with two kinds of
 * tools. Line fields are tools by window handle, and their text is asked for through OnNotify at
 * the moment of showing. File-list rows are tools by rectangle, and SetListRow pushes their text
 * and position whenever a row is set. Create must run first, as it makes the window and registers
 * both kinds.
 */
#include "app-win32/grid_tooltips.h"

#include <commctrl.h>

#include "app-win32/field_input.h"

namespace tav1::win {
namespace {

// Long lines wrap at this width, in pixels.
constexpr int kTipWidth = 600;

std::wstring FieldText(HWND field) {
  const int length = GetWindowTextLengthW(field);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // Cut to the count really copied, which may be less than the length announced and is 0 on
  // failure.
  text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), length + 1)));
  return text;
}

// The list's handle and the row number together identify a tool, so adding and later updating must
// both build them here.
TOOLINFOW ListRowTool(HWND list, int row) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = list;
  tool.uId = static_cast<UINT_PTR>(row);
  return tool;
}

}  // namespace

GridTooltips::~GridTooltips() {
  // Windows destroys an owned popup together with its owner, so the handle may already be dead
  // here.
  if (m_tooltip != nullptr && IsWindow(m_tooltip)) DestroyWindow(m_tooltip);
}

void GridTooltips::Create(HWND form, const std::vector<HWND>& lineFields, HWND fileList) {
  m_fileList = fileList;
  m_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  // Without a tooltip window the grid still works: SetListRow then returns at once.
  if (m_tooltip == nullptr) return;
  SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
  for (HWND field : lineFields) {
    // The field's text is asked for when the tip is about to show (TTN_GETDISPINFOW).
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The id is the field's own handle, so the tip covers the whole field without a rectangle; the
    // question for its text goes to the form.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(field);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  for (int row = 0; row < kGridRows; ++row) {
    TOOLINFOW tool = ListRowTool(fileList, row);
    // The left member is also input: it tells the list which part of the row to measure, and is
    // overwritten by the answer.
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(fileList, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&bounds));
    tool.rect = bounds;
    m_rowTips[static_cast<size_t>(row)].clear();
    tool.lpszText = m_rowTips[static_cast<size_t>(row)].data();
    SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void GridTooltips::SetListRow(int row, const std::wstring& name, const std::wstring& wholePath) {
  if (m_tooltip == nullptr || row < 0 || row >= kGridRows) return;
  std::wstring& tip = m_rowTips[static_cast<size_t>(row)];
  RECT list{};
  GetClientRect(m_fileList, &list);
  RECT label{LVIR_LABEL, 0, 0, 0};
  SendMessageW(m_fileList, LVM_GETITEMRECT, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&label));
  // The name is drawn from the label's left edge in the list's font.
  const HDC dc = GetDC(m_fileList);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(m_fileList, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent);
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(m_fileList, dc);
  // With the label at 20 and a name 150 wide, the name ends at 170: in a list 160 wide the tip is
  // the whole path, in one 170 wide it is empty.
  tip = label.left + extent.cx > list.right ? wholePath : std::wstring();

  TOOLINFOW tool = ListRowTool(m_fileList, row);
  RECT bounds{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(m_fileList, LVM_GETITEMRECT, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&bounds));
  // Position and text are refreshed together, as the row may no longer be where it was when the
  // tool was added.
  tool.rect = bounds;
  SendMessageW(m_tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  tool.lpszText = tip.data();
  SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool GridTooltips::OnNotify(NMHDR* header) {
  if (header->hwndFrom != m_tooltip || header->code != TTN_GETDISPINFOW) return false;
  auto& info = *reinterpret_cast<NMTTDISPINFOW*>(header);
  // Only tools identified by a window carry a handle in idFrom; for a row it would be a mere
  // number.
  if ((info.uFlags & TTF_IDISHWND) == 0) return false;
  const auto field = reinterpret_cast<HWND>(info.hdr.idFrom);
  const std::wstring text = FieldText(field);
  // The whole line when the field shows only part of it; no tip otherwise.
  m_fieldTip = IsCutInField(field, text) ? text : std::wstring();
  // The tooltip reads through this pointer after the return, so the text lives in a member and not
  // in a local.
  info.lpszText = m_fieldTip.data();
  info.szText[0] = L'\0';
  info.hinst = nullptr;
  return true;
}

}  // namespace tav1::win
