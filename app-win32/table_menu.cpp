/*
 * Gives the file list and the grid's edit fields a shared context menu, with entries for the whole
 * table and, on fields, the usual editing entries. Attach subclasses the controls and notes each
 * one's grid row as a window property; the subclass procedure catches the menu request and passes
 * row and position to OnContextMenu. That selects the row, builds the menu, and runs the chosen
 * entry through m_commands or the field's own messages. The file dialogs and the yes/no question
 * at the end belong to the same object and use the frame as owner.
 */
#include "app-win32/table_menu.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <vector>

#include "app-win32/tav1_view.h"
#include "app-win32/win_text.h"
#include "app-win32/window_messages.h"
#include "form/form_template.h"

namespace tav1::win {
namespace {

// The subclass's id among others a control may have.
constexpr UINT_PTR kSubclassId = 0x7461626C;  // "tabl"
// The grid row a subclassed control stands for, kept with it; the file list has none.
constexpr int kListRow = -1;

// kNone equals what TrackPopupMenu returns when the menu is dismissed, so no entry may use 0.
enum MenuCommand : UINT {
  kNone = 0,
  kUndo = 1,
  kCut,
  kCopy,
  kPaste,
  kDelete,
  kSelectAll,
  kExport = 0x100,
  kImport,
  kRestore,
};

// A dialog's file list: pairs of a description and its patterns, ending with an empty pair.
std::wstring Filter(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
  // One pair "CSV" and "*.csv" becomes CSV, zero, *.csv, zero, zero. The zeros are part of the
  // string, so it has to be built by appending and not from a plain literal.
  std::wstring filter;
  for (const auto& [description, patterns] : entries) {
    filter += description;
    filter += L'\0';
    filter += patterns;
    filter += L'\0';
  }
  filter += L'\0';
  return filter;
}

// Room for one chosen path.
constexpr size_t kPathBufferSize = 32768;

void AddEditingEntries(HMENU menu, HWND field) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Equal ends mean a bare caret, with nothing to cut, copy or delete.
  const bool selected = start != end;
  const bool writable = (GetWindowLongPtrW(field, GWL_STYLE) & ES_READONLY) == 0;
  const bool canPaste = writable && IsClipboardFormatAvailable(CF_UNICODETEXT);
  const auto add = [&](UINT id, const wchar_t* text, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
  };
  add(kUndo, L"元に戻す(&U)", writable && SendMessageW(field, EM_CANUNDO, 0, 0) != 0);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCut, L"切り取り(&T)", writable && selected);
  add(kCopy, L"コピー(&C)", selected);
  add(kPaste, L"貼り付け(&P)", canPaste);
  add(kDelete, L"削除(&D)", writable && selected);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kSelectAll, L"すべて選択(&A)", GetWindowTextLengthW(field) > 0);
  // Divides the editing entries from the table entries that OnContextMenu appends next.
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

// The editing entries act as the field's own menu would: through the field's messages, so
// that what the field does with typed and pasted text applies.
void RunEditingEntry(HWND field, UINT command) {
  switch (command) {
    case kUndo:
      SendMessageW(field, WM_UNDO, 0, 0);
      break;
    case kCut:
      SendMessageW(field, WM_CUT, 0, 0);
      break;
    case kCopy:
      SendMessageW(field, WM_COPY, 0, 0);
      break;
    case kPaste:
      SendMessageW(field, WM_PASTE, 0, 0);
      break;
    case kDelete:
      SendMessageW(field, WM_CLEAR, 0, 0);
      break;
    case kSelectAll:
      // From 0 to -1 is the edit control's way to say the whole text.
      SendMessageW(field, EM_SETSEL, 0, -1);
      break;
    // A dismissed menu ends up here with 0. On the file list no other value can arrive, as its
    // menu has no editing entries, so the list is never sent edit messages.
    default:
      break;
  }
}

POINT BottomLeft(HWND control, const RECT& inClient) {
  POINT point{inClient.left, inClient.bottom};
  ClientToScreen(control, &point);
  return point;
}

}  // namespace

TableMenu::TableMenu(CTav1View& view, HWND frame)
    : m_view(view), m_frame(frame), m_commands(view.Commands(), view, *this) {}

TableMenu::~TableMenu() = default;

// The form's controls must exist by now. Each subclass keeps a raw pointer to this object, which
// therefore has to outlive the controls.
void TableMenu::Attach(HWND form) {
  using namespace control_id;
  m_fileList = GetDlgItem(form, kFileList);
  SetWindowSubclass(m_fileList, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SetPropW(m_fileList, L"Tav1GridRow", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kListRow)));
  for (int row = 0; row < kGridRows; ++row) {
    for (const int id : {kLine1First + row, kLine2First + row, kMarksFirst + row}) {
      const HWND field = GetDlgItem(form, id);
      // Row 0 is stored as a null handle and reads back as 0, just as a missing property would;
      // the property therefore has to be set on each control that is subclassed.
      SetPropW(field, L"Tav1GridRow", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(row)));
      SetWindowSubclass(field, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
  }
}

LRESULT CALLBACK TableMenu::SubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR self) {
  if (message == WM_CONTEXTMENU) {
    const auto gridRow = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(control, L"Tav1GridRow")));
    // The menu key and Shift+F10 give the position -1, -1.
    const bool fromKeyboard = lParam == -1;
    // The casts to short keep the sign: on a monitor left of the primary one, a low word of 0xFF9C
    // means -100, not 65436.
    const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    reinterpret_cast<TableMenu*>(self)->OnContextMenu(control, gridRow, screen, fromKeyboard);
    // Returning here without DefSubclassProc keeps the edit control's built-in menu from opening
    // as well.
    return 0;
  }
  // The last message a window gets: the subclass and the property must go before the window does,
  // and the message still travels on below.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(control, SubclassProc, kSubclassId);
    RemovePropW(control, L"Tav1GridRow");
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

void TableMenu::OnContextMenu(HWND control, int gridRow, POINT screen, bool fromKeyboard) {
  const bool onList = control == m_fileList;
  if (onList && !fromKeyboard) {
    // The row under the pointer becomes the selected one; the menu key keeps the selection.
    LVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(control, &hit.pt);
    const auto item = static_cast<int>(SendMessageW(control, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A hit test outside the items gives -1, and the selection stays as it was.
    if (item >= 0) m_view.SelectGridRow(item);
  }
  // A field knows its row from the property, so this applies to mouse and keyboard alike. Where
  // RowAtGrid finds nothing, the selection is left alone.
  if (!onList && m_view.Commands().RowAtGrid(gridRow) != nullptr) m_view.SelectGridRow(gridRow);
  if (fromKeyboard) {
    RECT place{};
    GetClientRect(control, &place);
    const int selected = m_view.SelectedGridRow();
    if (onList && selected >= 0) {
      // LVM_GETITEMRECT reads from left which part of the item is wanted, then overwrites the
      // whole rectangle with the answer.
      place.left = LVIR_BOUNDS;
      SendMessageW(control, LVM_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&place));
    }
    // The keyboard's -1, -1 is no usable place, so the menu opens under the selected list row, or
    // under the control itself.
    screen = BottomLeft(control, place);
  }

  const HMENU menu = CreatePopupMenu();
  if (!onList) AddEditingEntries(menu, control);
  // Export and restore are greyed without rows; import stays available on an empty table.
  const UINT rows = m_commands.HasRows() ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | rows, kExport, FromUtf8(kMenuExportTable).c_str());
  AppendMenuW(menu, MF_STRING, kImport, FromUtf8(kMenuImportTable).c_str());
  AppendMenuW(menu, MF_STRING | rows, kRestore, FromUtf8(kMenuRestoreRow).c_str());
  // The whole menu is one command of the form: the window reads busy until its entry is done.
  m_view.RunTableCommand([&] {
    // A popup menu closes on a click elsewhere only if its owner window is in the foreground.
    SetForegroundWindow(m_frame);
    // TPM_RETURNCMD hands the choice back here instead of posting WM_COMMAND to the frame, so the
    // entry runs inside this same command.
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y,
        0, m_frame, nullptr));
    switch (chosen) {
      case kExport:
        m_commands.Export();
        break;
      case kImport:
        m_commands.Import();
        break;
      case kRestore:
        m_commands.RestoreSelected();
        break;
      default:
        RunEditingEntry(control, chosen);
        break;
    }
  });
  // The lambda refers to the menu and other locals by reference, so RunTableCommand has to finish
  // it before returning.
  DestroyMenu(menu);
}

std::optional<ExportChoice> TableMenu::ChooseExportPath(const std::string& initialFolder) {
  // The dialog takes the buffer's content as the proposed name; all zeros means none.
  std::vector<wchar_t> name(kPathBufferSize, L'\0');
  const std::wstring filter = Filter({{L"CSV ﾌｧｲﾙ(*.csv)", L"*.csv"}});
  const std::wstring folder = FromUtf8(initialFolder);
  const std::wstring title = FromUtf8(kMenuExportTable);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_frame;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // The dialog adds the type's suffix itself, so that it asks about the file to be written.
  dialog.lpstrDefExt = L"csv";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // Cancelling and a failed dialog both return false, and both count as no choice.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return ExportChoice{ToUtf8(name.data()), TableFileType::csv};
}

std::string TableMenu::ChooseTablePath(const std::string& initialFolder) {
  std::vector<wchar_t> name(kPathBufferSize, L'\0');
  const std::wstring filter = Filter({{L"表 (*.csv;*.tsv;*.txt;*.json)", L"*.csv;*.tsv;*.txt;*.json"},
                                      {L"すべてのﾌｧｲﾙ (*.*)", L"*.*"}});
  const std::wstring folder = FromUtf8(initialFolder);
  const std::wstring title = FromUtf8(kMenuImportTable);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_frame;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // The empty string stands for no choice, including a path too long for the buffer.
  if (!GetOpenFileNameW(&dialog)) return {};
  return ToUtf8(name.data());
}

bool TableMenu::Ask(const std::string& question) {
  // As the form's messages: no progress window covers the question or takes its keys.
  m_view.Progress().BeginMessage();
  // "No" is the default button, so a stray Enter does not confirm; a box that could not open
  // returns 0 and also counts as no.
  const int answer = MessageBoxW(m_frame, FromUtf8(question).c_str(), kMessageCaption,
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  m_view.Progress().EndMessage();
  return answer == IDYES;
}

}  // namespace tav1::win
