#include "app-win32/field_input.h"

#include <commctrl.h>

#include <string_view>

#include "memo/char_mapping.h"
#include "memo/line_input.h"

namespace tav1::win {
namespace {

constexpr UINT_PTR kSubclassId = 1;

std::u16string Units(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::wstring FieldText(HWND field) {
  const int length = GetWindowTextLengthW(field);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), length + 1)));
  return text;
}

// The field's text without its selection, and where the selection began.
std::wstring KeptText(HWND field, size_t& at) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::wstring text = FieldText(field);
  if (end > text.size()) end = static_cast<DWORD>(text.size());
  if (start > end) start = end;
  at = start;
  return text.erase(start, end - start);
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = units;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool HoldsOnlyWhatFits(HWND field) {
  return (GetWindowLongPtrW(field, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
}

void Paste(HWND field) {
  if ((GetWindowLongPtrW(field, GWL_STYLE) & ES_READONLY) != 0) return;
  size_t at = 0;
  const std::wstring kept = KeptText(field, at);
  const std::u16string taken16 =
      PastableText(Units(ClipboardText(field)), LineFieldRoom(Units(kept)));
  std::wstring taken(taken16.begin(), taken16.end());
  // What Shift_JIS holds is one UTF-16 unit a character: cutting a unit cuts a character.
  while (HoldsOnlyWhatFits(field) && !taken.empty() &&
         IsCutInField(field, kept.substr(0, at) + taken + kept.substr(at))) {
    taken.pop_back();
  }
  if (taken.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  // A paste is one step of undo: the edit control would join it to the typing or the cut just
  // before it, and an undo would take both back.
  SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(taken.c_str()));
}

// Whether the field may take the typed character `c` in place of its selection.
bool Takes(HWND field, wchar_t c) {
  if (c < 0x20) return true;  // editing keys: backspace, and Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z
  size_t at = 0;
  std::wstring text = KeptText(field, at);
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  text.insert(at, 1, surrogate ? c : static_cast<wchar_t>(MapInputCharacter(c)));
  return LineFieldTakes(Units(text));
}

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                           UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  switch (message) {
    case WM_PASTE:
      Paste(field);
      return 0;
    case WM_CHAR:
      if (!Takes(field, static_cast<wchar_t>(wParam))) {
        MessageBeep(MB_OK);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // Shift+Insert pastes too; the edit control would paste it without a WM_PASTE.
      if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
        Paste(field);
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+Backspace is the edit control's second undo key.
      if (wParam == VK_BACK) {
        SendMessageW(field, WM_UNDO, 0, 0);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_BACK) return 0;  // its character: no mnemonic to look for, no beep
      break;
    case WM_MOUSEWHEEL:
      // The wheel scrolls the grid, not the field's one line.
      return SendMessageW(GetParent(field), message, wParam, lParam);
    case WM_NCDESTROY:
      RemoveWindowSubclass(field, FieldProc, kSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(field, message, wParam, lParam);
}

}  // namespace

void AttachFieldInput(HWND field) { SetWindowSubclass(field, FieldProc, kSubclassId, 0); }

bool IsCutInField(HWND field, const std::wstring& text) {
  RECT room{};
  SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  const HDC dc = GetDC(field);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(field, dc);
  return extent.cx > room.right - room.left;
}

}  // namespace tav1::win
