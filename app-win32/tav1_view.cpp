#include "app-win32/tav1_view.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app-win32/field_input.h"
#include "app-win32/form_dialog.h"
#include "app-win32/table_menu.h"
#include "app-win32/win_text.h"
#include "app-win32/window_messages.h"
#include "app-win32/z_list.h"
#include "form/form_template.h"
#include "memo/flag_scope.h"
#include "memo/line_input.h"

namespace tav1::win {
namespace {

// The form whose dialog is being created: the list view asks for its row height before the
// dialog's WM_INITDIALOG hands the form over.
thread_local CTav1View* t_creating = nullptr;

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied));
  return text;
}

// The file dialog's name buffer: room for 260000 characters of chosen names.
constexpr size_t kNameBufferSize = 260000;

}  // namespace

CTav1View::CTav1View(CTav1Doc& doc, HWND frame)
    : m_doc(doc),
      m_commands(doc, *this),
      m_frame(frame),
      m_evenRowColour(GetSysColor(COLOR_WINDOW)),
      m_progress(frame) {
  m_shadeBrush = CreateSolidBrush(kShadedFieldColour);
}

CTav1View::~CTav1View() {
  if (m_form != nullptr) DestroyWindow(m_form);
  DeleteObject(m_shadeBrush);
}

std::array<CTav1View::GridRowControls, kGridRows> CTav1View::MakeGrid() {
  return [&]<size_t... row>(std::index_sequence<row...>) {
    return std::array<GridRowControls, kGridRows>{GridRowControls(static_cast<int>(row))...};
  }(std::make_index_sequence<kGridRows>());
}

void CTav1View::GridRowControls::Attach(HWND form) {
  line1 = GetDlgItem(form, line1Id);
  line2 = GetDlgItem(form, line2Id);
  marks = GetDlgItem(form, marksId);
  number = GetDlgItem(form, numberId);
}

bool CTav1View::Create() {
  const std::vector<DWORD> dialogTemplate = BuildFormDialogTemplate();
  t_creating = this;
  m_form = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                      m_frame, DialogProc, reinterpret_cast<LPARAM>(this));
  t_creating = nullptr;
  if (m_form == nullptr) return false;
  PlaceControls();

  using namespace control_id;
  m_fileList = GetDlgItem(m_form, kFileList);
  m_scrollBar = GetDlgItem(m_form, kScrollBar);
  for (GridRowControls& row : m_grid) row.Attach(m_form);
  m_folderField = GetDlgItem(m_form, kFolder);
  m_startNumberField = GetDlgItem(m_form, kStartNumber);
  SetUpFileList(m_fileList);
  LevelFileListWithGrid();
  std::vector<HWND> lineFields;
  for (const GridRowControls& row : m_grid) {
    for (HWND field : row.Fields()) AttachFieldInput(field);
    lineFields.push_back(row.line1);
    lineFields.push_back(row.line2);
  }
  AttachFieldInput(m_startNumberField);
  m_tooltips.Create(m_form, lineFields, m_fileList);
  m_tableMenu = std::make_unique<TableMenu>(*this, m_frame);
  m_tableMenu->Attach(m_form);
  ShowWindow(m_form, SW_SHOW);
  return true;
}

SIZE CTav1View::Size() const {
  const RECT form = ToPixels(0, 0, kFormWidth, kFormHeight);
  return SIZE{form.right - form.left, form.bottom - form.top};
}

int CTav1View::GridRowTop(int row) const {
  return ToPixels(0, kGridFirstRowY + kGridRowPitch * row, 0, 0).top;
}

int CTav1View::GridRowPitch() const {
  // Each list row is as high as the distance between two rows of line fields, rounded: the
  // fields stand in dialog units, which need not be a whole number of pixels apart (19.5 at
  // 96 dpi), while the list's rows all have one height.
  const int span = GridRowTop(kGridRows - 1) - GridRowTop(0);
  return (2 * span + (kGridRows - 1)) / (2 * (kGridRows - 1));
}

void CTav1View::LevelFileListWithGrid() {
  // The first list row starts where the rows of one height miss the field rows least (their
  // tops differ by the same amount above and below), but not below the first field's top: each
  // name is drawn on its fields' line of text, and the first must not be cut at the list's top.
  const int pitch = GridRowPitch();
  int sum = 0;
  for (int row = 0; row < kGridRows; ++row) sum += GridRowTop(row) - pitch * row;
  const int firstTop = std::min((2 * sum + kGridRows) / (2 * kGridRows), GridRowTop(0));
  SetFileListTopMargin(m_fileList, 0);
  RECT client{};
  GetClientRect(m_fileList, &client);
  MapWindowPoints(m_fileList, m_form, reinterpret_cast<POINT*>(&client), 2);
  // All ten rows whole inside the list.
  const int room = client.bottom - client.top - kGridRows * pitch;
  int margin = firstTop - client.top;
  if (margin > room) margin = room;
  SetFileListTopMargin(m_fileList, margin);
}

SIZE CTav1View::BaseUnits() const {
  RECT units{0, 0, 4, 8};
  MapDialogRect(m_form, &units);
  SIZE base{units.right, units.bottom};
  // The dialog manager takes the vertical unit from the font's whole character cell. The
  // form's own font has no internal leading, so there the cell is the font's em size; a
  // stand-in with internal leading (IPA Gothic, where "ＭＳ ゴシック" is missing) would make
  // every row of the form taller than it was drawn. The em size gives the form's proportions
  // with either font.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(m_form, WM_GETFONT, 0, 0));
  if (font == nullptr) return base;
  HDC dc = GetDC(m_form);
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics) && metrics.tmInternalLeading > 0 &&
      metrics.tmHeight > metrics.tmInternalLeading) {
    base.cy = metrics.tmHeight - metrics.tmInternalLeading;
  }
  SelectObject(dc, previous);
  ReleaseDC(m_form, dc);
  return base;
}

RECT CTav1View::ToPixels(int x, int y, int width, int height) const {
  const SIZE base = BaseUnits();
  const int left = MulDiv(x, base.cx, 4);
  const int top = MulDiv(y, base.cy, 8);
  return RECT{left, top, left + MulDiv(width, base.cx, 4), top + MulDiv(height, base.cy, 8)};
}

void CTav1View::PlaceControls() {
  // The dialog made its controls in the template's order, which is also their order among
  // the form's children (the tab order).
  HWND child = GetWindow(m_form, GW_CHILD);
  for (const ControlTemplate& control : FormTemplate()) {
    if (child == nullptr) break;
    const RECT place = ToPixels(control.x, control.y, control.width, control.height);
    SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  const SIZE form = Size();
  SetWindowPos(m_form, nullptr, 0, 0, form.cx, form.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTav1View::OnInitialUpdate() {
  m_commands.topIndex = 0;
  m_commands.startNumber = 1;
  RefreshGrid();
  SetScrollRange(m_scrollBar, SB_CTL, 0, 0, TRUE);
}

INT_PTR CALLBACK CTav1View::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CTav1View* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CTav1View*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->m_form = dialog;
    return FALSE;  // the focus stays where the frame puts it
  }
  self = reinterpret_cast<CTav1View*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) self = t_creating;
  if (self == nullptr) return FALSE;
  if (self->m_form == nullptr) self->m_form = dialog;
  return self->HandleMessage(message, wParam, lParam);
}

INT_PTR CTav1View::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == m_scrollBar && m_scrollBar != nullptr) {
        OnVScroll(LOWORD(wParam), HIWORD(wParam));
      }
      return TRUE;
    case WM_NOTIFY:
      return m_tooltips.OnNotify(reinterpret_cast<NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_CTLCOLOREDIT:
      return OnCtlColorEdit(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MEASUREITEM:
      OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      SetWindowLongPtrW(m_form, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      SetWindowLongPtrW(m_form, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_MOUSEWHEEL: {
      // The wheel moves the grid one row a notch, as its scroll bar's arrows do.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      for (int step = 0; step < (notches < 0 ? -notches : notches); ++step) {
        OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      }
      return TRUE;
    }
    case kMsgQueryBusy:
      SetWindowLongPtrW(m_form, DWLP_MSGRESULT, m_commandRunning ? 1 : 0);
      return TRUE;
    default:
      return FALSE;
  }
}

void CTav1View::OnCommand(int id, int code) {
  using namespace control_id;
  if (code == EN_CHANGE) {
    for (int row = 0; row < kGridRows; ++row) {
      if (id == m_grid[row].line1Id) OnLineChanged(1, row);
      if (id == m_grid[row].line2Id) OnLineChanged(2, row);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kAddFiles:
      RunCommand(&MemoCommands::OnAddFiles);
      break;
    case kDelete:
      RunCommand(&MemoCommands::OnDelete);
      break;
    case kMoveDown:
      RunCommand(&MemoCommands::OnMoveDown);
      break;
    case kClearAll:
      RunCommand(&MemoCommands::OnClearAll);
      break;
    case kMoveUp:
      RunCommand(&MemoCommands::OnMoveUp);
      break;
    case kExecute:
      RunCommand(&MemoCommands::OnExecute);
      break;
    case kNumbering:
      RunCommand(&MemoCommands::OnNumbering);
      break;
    case kQuit:
      // Closing now would destroy the form inside its own click handler: close after it.
      PostMessageW(m_frame, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CTav1View::RunCommand(void (MemoCommands::*command)()) {
  // A command asked for while another one runs (a message sent in from outside while the
  // first one waits in a message box or its progress window) is dropped.
  if (m_commandRunning) return;
  {
    FlagScope running(m_commandRunning);
    (m_commands.*command)();
  }
  m_progress.Finish();
}

void CTav1View::RunTableCommand(const std::function<void()>& command) {
  if (m_commandRunning) return;
  {
    FlagScope running(m_commandRunning);
    command();
  }
  m_progress.Finish();
}

void CTav1View::AddPaths(std::vector<std::string> nativePaths) {
  if (m_commandRunning || nativePaths.empty()) return;
  {
    FlagScope running(m_commandRunning);
    std::vector<DrawingPath> paths;
    paths.reserve(nativePaths.size());
    for (std::string& path : nativePaths) paths.emplace_back(std::move(path));
    m_commands.AddPaths(std::move(paths));
  }
  m_progress.Finish();
}

void CTav1View::SetFieldText(HWND field, const std::wstring& text) {
  SetWindowTextW(field, text.c_str());
  // Show the start of a text longer than the field.
  SendMessageW(field, EM_SETSEL, 0, 0);
  SendMessageW(field, EM_SCROLLCARET, 0, 0);
}

void CTav1View::RefreshGrid() {
  const FlagScope refreshing(m_refreshing);
  const GridSnapshot grid = m_commands.Snapshot();

  SendMessageW(m_fileList, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_fileList, LVM_DELETEALLITEMS, 0, 0);  // also drops the selection
  for (int row = 0; row < kGridRows; ++row) {
    const GridRowView& shown = grid.rows[row];
    std::wstring name = FromUtf8(shown.fileName.Utf8());
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = name.data();
    SendMessageW(m_fileList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    m_tooltips.SetListRow(row, name, FromUtf8(shown.path.Utf8()));
    GridRowControls& controls = m_grid[row];
    SetFieldText(controls.line1, FromSjis(shown.line1));
    SetFieldText(controls.line2, FromSjis(shown.line2));
    SetFieldText(controls.marks, FromUtf8(shown.marks));
    SetFieldText(controls.number, std::to_wstring(shown.rowNumber));
    // The shading follows the table rows: redraw the fields in their new colours.
    controls.shaded = shown.shaded;
    for (HWND field : controls.Fields()) InvalidateRect(field, nullptr, TRUE);
  }
  m_listTopIndex = grid.scrollPosition;
  SendMessageW(m_fileList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_fileList, nullptr, TRUE);

  SetFieldText(m_folderField, FromUtf8(grid.folder.Utf8()));

  // The range only: the bar keeps its position within it, and topIndex stays.
  SetScrollRange(m_scrollBar, SB_CTL, 0, grid.scrollMaximum, TRUE);
  for (const GridRowControls& row : m_grid) {
    SendMessageW(row.line1, EM_SETMODIFY, FALSE, 0);
    SendMessageW(row.line2, EM_SETMODIFY, FALSE, 0);
  }
  SetFieldText(m_startNumberField, std::to_wstring(grid.startNumber));
}

void CTav1View::OnVScroll(int code, int thumbPosition) {
  // Every scroll message runs the grid's scroll handler, also one that moves nothing (the end
  // of a scroll, an arrow at the end of the range): the handler sets the grid's top row each
  // time, so that a top row left past the range by a delete comes back within it.
  ScrollAction action = ScrollAction::other;
  switch (code) {
    case SB_LINEUP: action = ScrollAction::lineUp; break;
    case SB_LINEDOWN: action = ScrollAction::lineDown; break;
    case SB_PAGEUP: action = ScrollAction::pageUp; break;
    case SB_PAGEDOWN: action = ScrollAction::pageDown; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: action = ScrollAction::thumb; break;
    case SB_TOP: action = ScrollAction::top; break;
    case SB_BOTTOM: action = ScrollAction::bottom; break;
    default: break;
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(m_scrollBar, SB_CTL, &info);
  // The message carries 16 bits of the thumb's position; while the thumb is dragged the bar
  // tells all of it.
  if (info.nTrackPos != info.nPos) thumbPosition = info.nTrackPos;
  m_commands.OnVScroll(action, info.nPos, thumbPosition);
}

void CTav1View::OnLineChanged(int line, int gridRow) {
  if (m_refreshing) return;  // text the program puts into a field marks nothing
  const HWND field = m_grid[gridRow].LineField(line);
  if (SendMessageW(field, EM_GETMODIFY, 0, 0) == 0) return;
  if (m_commands.RowAtGrid(gridRow) == nullptr) return;  // an empty grid row keeps the text
  const std::wstring typed = WindowText(field);
  std::optional<SjisText> sjis = ToSjis(typed);
  if (!sjis || sjis->size() > kLineFieldMaxBytes) {
    // Input that came past the field's own checks (an input method's text) with a character
    // Shift_JIS cannot hold, or past the field's limit, is not taken: the field goes back to
    // the row's line.
    MessageBeep(MB_OK);
    const MemoEntry* row = m_commands.RowAtGrid(gridRow);
    const FlagScope refreshing(m_refreshing);
    const DWORD caret = static_cast<DWORD>(SendMessageW(field, EM_GETSEL, 0, 0));
    SetWindowTextW(field, FromSjis(line == 1 ? row->line1 : row->line2).c_str());
    const int keep = static_cast<int>(LOWORD(caret)) - 1;
    SendMessageW(field, EM_SETSEL, keep < 0 ? 0 : keep, keep < 0 ? 0 : keep);
    // The user's earlier typing still counts as typed.
    SendMessageW(field, EM_SETMODIFY, TRUE, 0);
    return;
  }
  if (const std::wstring mapped = MapInputText(typed); mapped != typed) {
    // Show the code page's form of what input methods give in another one.
    const FlagScope refreshing(m_refreshing);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetWindowTextW(field, mapped.c_str());
    SendMessageW(field, EM_SETSEL, start, end);
    SendMessageW(field, EM_SETMODIFY, TRUE, 0);
  }
  if (!m_commands.SetLineFromUser(gridRow, line, std::move(*sjis))) return;
  const FlagScope refreshing(m_refreshing);
  SetFieldText(m_grid[gridRow].marks, FromUtf8(m_commands.Snapshot().rows[gridRow].marks));
}

INT_PTR CTav1View::OnCtlColorEdit(HDC dc, HWND control) {
  // Editable fields only: read-only ones ask with WM_CTLCOLORSTATIC and keep their colour.
  // The text's background is the field's own colour: drawn opaque in that colour it looks as
  // if drawn transparent, and leaves no trace of deleted characters when the text scrolls.
  if (IsShadedField(control)) {
    SetBkColor(dc, kShadedFieldColour);
    return reinterpret_cast<INT_PTR>(m_shadeBrush);
  }
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
}

bool CTav1View::IsShadedField(HWND control) const {
  for (const GridRowControls& row : m_grid) {
    for (HWND field : row.Fields()) {
      if (field == control) return row.shaded;
    }
  }
  return false;
}

void CTav1View::OnMeasureItem(MEASUREITEMSTRUCT& measure) {
  if (measure.CtlID != static_cast<UINT>(control_id::kFileList)) return;
  measure.itemHeight = static_cast<UINT>(GridRowPitch());
}

void CTav1View::OnDrawItem(const DRAWITEMSTRUCT& draw) {
  if (draw.CtlID != static_cast<UINT>(control_id::kFileList) || draw.CtlType != ODT_LISTVIEW) {
    return;
  }
  // The name on the line of its row's line fields: where they start their text.
  POINT textTop{0, draw.rcItem.top};
  if (draw.itemID < static_cast<UINT>(kGridRows)) {
    const HWND field = m_grid[draw.itemID].line1;
    RECT format{};
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    textTop.y = format.top;
    MapWindowPoints(field, draw.hwndItem, &textTop, 1);
  }
  DrawFileListItem(draw.hwndItem, draw, m_listTopIndex, m_evenRowColour, textTop.y);
}

// WindowServices

void CTav1View::ShowMessage(const std::string& text) {
  // The message comes first: no progress window covers it or takes its keys.
  m_progress.BeginMessage();
  MessageBoxW(m_frame, FromUtf8(text).c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
  m_progress.EndMessage();
}

std::vector<std::string> CTav1View::ChooseFiles(const std::string& initialFolder) {
  std::vector<std::string> paths;
  auto names = std::make_unique<wchar_t[]>(kNameBufferSize);
  names[0] = L'\0';
  // "JWW ﾌｧｲﾙ(*.jww)" with its pattern; the list ends with an empty pair.
  std::wstring filter = L"JWW ﾌｧｲﾙ(*.jww)";
  filter += L'\0';
  filter += L"*.jww";
  filter += L'\0';
  filter += L'\0';
  const std::wstring title = L"ﾌｧｲﾙを選択してください";
  const std::wstring folder = FromUtf8(initialFolder);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_frame;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.get();
  dialog.nMaxFile = static_cast<DWORD>(kNameBufferSize);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&dialog)) return paths;

  // One file: its whole path. Several: the folder, then each name, each ending in a zero.
  const wchar_t* first = names.get();
  const std::wstring head(first);
  const wchar_t* next = first + head.size() + 1;
  if (*next == L'\0') {
    paths.push_back(ToUtf8(head));
    return paths;
  }
  std::wstring base = head;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  while (*next != L'\0') {
    const std::wstring name(next);
    paths.push_back(ToUtf8(base + name));
    next += name.size() + 1;
  }
  return paths;
}

int CTav1View::SelectedGridRow() const {
  return static_cast<int>(
      SendMessageW(m_fileList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CTav1View::SelectGridRow(int row) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(m_fileList, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&state));
}

SjisText CTav1View::StartNumberText() const {
  // The running-number command reads the digits; a character the code page lacks cannot be
  // one of them.
  return ToSjis(WindowText(m_startNumberField)).value_or(SjisText("?"));
}

void CTav1View::SetScrollPosition(int position) {
  SetScrollPos(m_scrollBar, SB_CTL, position, TRUE);
}

void CTav1View::Refresh() { RefreshGrid(); }

bool CTav1View::ReportProgress(size_t done, size_t total, const std::string& path) {
  return m_progress.Report(done, total, FromUtf8(path));
}

}  // namespace tav1::win
