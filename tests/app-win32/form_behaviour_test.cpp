// The shared table of form behaviours (tests/app/form_behaviours.h) run against tav1.exe under
// wine: the real window, started with the table's drawings on its command line, steered with
// the system's mouse and keyboard input where a user's hand would be (the scroll bar's arrows
// and trough, the wheel, the keys) and read back from its controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/app-win32/window_driver.h"
#include "tests/app/form_behaviours.h"

namespace tav1::test {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call only counts the units. The byte count is passed explicitly, so no terminator is
  // converted or counted; the string keeps its own.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

std::wstring WindowsPath(const std::string& utf8Path) {
  std::wstring path = Wide(utf8Path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The result is in screen coordinates, as GetWindowRect gives them.
POINT CentreOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  return POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

// Carries out the table's steps on one running window. Start has to come first, because the
// methods that steer or read the window use m_window unchecked; the clipboard methods and
// ShownPath work without it, and Close tests for it.
class Win32FormDriver : public form::FormDriver {
 public:
  void Start(const std::vector<std::string>& paths) override {
    std::vector<std::wstring> arguments;
    for (const std::string& path : paths) arguments.push_back(WindowsPath(path));
    m_window = std::make_unique<WindowDriver>(arguments);
    // A failed ASSERT leaves only this function, not the caller. m_window is already set by then.
    ASSERT_TRUE(m_window->Started());
  }
  void Click(int id) override { m_window->Click(id); }
  void SelectGridRow(int row) override { m_window->SelectGridRow(row); }

  void DoScroll(form::Scroll how, int thumb) override {
    const HWND bar = m_window->Control(control_id::kScrollBar);
    RECT place{};
    GetWindowRect(bar, &place);
    // The height of an arrow button, from which the click points are reckoned. For a bar from 100
    // to 300 with arrows of 17, the arrows are clicked at 108 and 292 and the trough at 119 and
    // 280, each the third pixel in from its arrow. A trough click pages only while the thumb is
    // not under that point.
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    const int x = (place.left + place.right) / 2;
    switch (how) {
      case form::Scroll::arrowUp: m_window->ClickAt(POINT{x, place.top + arrow / 2}); break;
      case form::Scroll::arrowDown: m_window->ClickAt(POINT{x, place.bottom - arrow / 2}); break;
      case form::Scroll::troughUp: m_window->ClickAt(POINT{x, place.top + arrow + 2}); break;
      case form::Scroll::troughDown: m_window->ClickAt(POINT{x, place.bottom - arrow - 3}); break;
      case form::Scroll::thumbTo:
        // What the bar sends while its thumb is dragged to `thumb` and let go.
        for (const int code : {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}) {
          // A scroll bar control reports to its parent, so the messages go to the form with the
          // bar's handle as LPARAM. The position travels in the upper 16 bits of WPARAM, which
          // limits `thumb` to 65535.
          SendMessageW(m_window->Form(), WM_VSCROLL, MAKEWPARAM(code, thumb),
                       reinterpret_cast<LPARAM>(bar));
        }
        break;
      case form::Scroll::wheelUp: m_window->Wheel(control_id::kLine1First + 4, 1); break;
      case form::Scroll::wheelDown: m_window->Wheel(control_id::kLine1First + 4, -1); break;
    }
    // The program handles the input in its own time; a position read straight away could still be
    // the old one.
    m_window->WaitUntilIdle();
  }

  void Type(int id, const std::string& utf8) override { m_window->TypeChars(id, Wide(utf8)); }

  void Press(int id, form::Key key) override {
    // Key input goes to whichever control has the focus, so it is set before any key is pressed.
    m_window->Focus(id);
    switch (key) {
      case form::Key::home: m_window->PressKeys({}, VK_HOME); break;
      case form::Key::end: m_window->PressKeys({}, VK_END); break;
      case form::Key::shiftHome: m_window->PressKeys({VK_SHIFT}, VK_HOME); break;
      case form::Key::cut: m_window->PressKeys({VK_CONTROL}, 'X'); break;
      case form::Key::copy: m_window->PressKeys({VK_CONTROL}, 'C'); break;
      case form::Key::paste: m_window->PressKeys({VK_CONTROL}, 'V'); break;
      case form::Key::undo: m_window->PressKeys({VK_CONTROL}, 'Z'); break;
      case form::Key::shiftDelete: m_window->PressKeys({VK_SHIFT}, VK_DELETE); break;
      case form::Key::ctrlInsert: m_window->PressKeys({VK_CONTROL}, VK_INSERT); break;
      case form::Key::shiftInsert: m_window->PressKeys({VK_SHIFT}, VK_INSERT); break;
      // VK_MENU is the Alt key.
      case form::Key::altBackspace: m_window->PressKeys({VK_MENU}, VK_BACK); break;
    }
  }

  void SetClipboard(const std::string& utf8) override {
    const std::wstring text = Wide(utf8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // CF_UNICODETEXT is zero-terminated, so one more unit is copied: "ab" takes 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the memory, which is why it is not freed here. The
    // clipboard takes only movable memory, hence GMEM_MOVEABLE above.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
  }
  std::string Clipboard() override {
    std::wstring text;
    // An ASSERT cannot be used in a function that returns a value, so a marker text is returned
    // for the caller's comparison to show.
    if (!OpenClipboard(nullptr)) return "(clipboard not open)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      // Copied while the clipboard is open: the handle belongs to the clipboard and must not be
      // used after closing, nor freed. With no text there, the result is empty.
      text = static_cast<const wchar_t*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return Utf8(text);
  }

  std::string Tooltip(int id, int row) override {
    POINT at = CentreOf(m_window->Control(id));
    if (id == control_id::kFileList) {
      // The middle of the row, in the list's rows of one height.
      RECT client{};
      const HWND list = m_window->Control(id);
      GetClientRect(list, &client);
      // Multiplying before dividing keeps the row's top from being rounded for each row. The
      // twentieth of the height added to it is half a row when ten rows fill the list.
      POINT rowTop{client.right / 2, client.bottom * row / kGridRows + client.bottom / 20};
      // CentreOf gives screen coordinates, so the row's point is converted to match before
      // TooltipAt gets it.
      ClientToScreen(list, &rowTop);
      at = rowTop;
    }
    return Utf8(m_window->TooltipAt(at));
  }

  std::string Text(int id) override { return Utf8(m_window->Text(id)); }
  std::string ListText(int row) override { return Utf8(m_window->ListText(row)); }
  int ScrollPosition() override { return m_window->ScrollPosition(); }
  int ScrollMaximum() override {
    int minimum = 0;
    int maximum = 0;
    m_window->ScrollRange(minimum, maximum);
    return maximum;
  }
  std::vector<std::string> Messages() override {
    std::vector<std::string> messages;
    for (const std::wstring& message : m_window->messages) messages.push_back(Utf8(message));
    return messages;
  }
  // The same conversion Start applies to its arguments, so an expected path has the backslashes of
  // the one the program was given.
  std::string ShownPath(const std::string& path) override { return Utf8(WindowsPath(path)); }

  void Close() {
    if (m_window) {
      // An EXPECT, so a bad result is recorded and the remaining cases still run.
      EXPECT_EQ(m_window->Close(), 0u);
    }
  }

 private:
  std::unique_ptr<WindowDriver> m_window;
};

TEST(Win32FormBehaviourTest, TavExeShowsEveryBehaviourOfTheSharedTable) {
  for (const form::Case& c : form::Cases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a new directory and driver. The driver is declared second and so destroyed
    // first, which lets go of the window before the directory. The clipboard is the system's and
    // is not reset between cases.
    TempDir dir;
    Win32FormDriver driver;
    form::Run(c, driver, dir);
    driver.Close();
  }
}

}  // namespace
}  // namespace tav1::test
