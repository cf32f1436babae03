// WindowDriver: starts tav1.exe and steers it from outside, as a user's clicks and typing
// would, through window messages: button clicks as the buttons send them, typing as an edit
// control takes it (EM_REPLACESEL sets the field's modified flag like a keystroke), the
// list's selection, the scroll bar, and the message boxes ("Tav1") and file dialog the window
// opens. It reads the grid back from the controls and pixels from the screen.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <deque>
#include <string>
#include <vector>

namespace tav1::test {

class WindowDriver {
 public:
  // Starts tav1.exe (beside this test program) with the given arguments and waits for its
  // window, and unless told otherwise for the end of adding the files named on the command
  // line.
  explicit WindowDriver(const std::vector<std::wstring>& arguments = {},
                        bool waitForStartFiles = true);
  // Takes over a tav1.exe started otherwise (the driver closes its handles) and waits for its
  // window as above.
  explicit WindowDriver(const PROCESS_INFORMATION& started, bool waitForStartFiles = true);
  ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  bool Started() const { return m_form != nullptr; }
  HWND Frame() const { return m_frame; }
  HWND Form() const { return m_form; }
  HWND Control(int id) const { return GetDlgItem(m_form, id); }

  // Clicks a button of the form and waits until the command is done, answering each message
  // box it shows with OK; the texts of those messages are kept in `messages`.
  void Click(int id);
  // Clicks a button whose command opens the file dialog; `answer` drives the dialog (it gets
  // the dialog's window) and the wait goes on as for Click.
  template <typename Answer>
  void ClickWithDialog(int id, Answer answer);
  // Types `text` over the whole text of an edit field, as the user would.
  void Type(int id, const std::wstring& text);
  // Sends a scroll code (SB_LINEDOWN, ...) from the grid's scroll bar.
  void Scroll(int code);
  void SelectGridRow(int row);
  // Drops files on the window as the shell does (WM_DROPFILES with the list in the program's
  // memory), and waits until they are taken in.
  void DropFiles(const std::vector<std::wstring>& paths);
  // Waits until no command runs and no message box waits.
  void WaitUntilIdle();
  // Answers the message box that is open, if one is, keeping its text; whether one was.
  bool AnswerMessage();
  // The progress window while it shows, else null.
  HWND ProgressWindow() const;

  // Mouse and keyboard input as the system delivers it (SendInput), to the window under the
  // pointer and the control with the focus. Each waits a little for the window to take it.
  void ClickAt(POINT screen);
  // Gives the control `id` the focus with a click near its right end, unless it has it.
  void Focus(int id);
  // Presses `key` with the keys `held` (VK_CONTROL, VK_SHIFT, VK_MENU) held down.
  void PressKeys(std::initializer_list<WORD> held, WORD key);
  // One notch of the wheel (up for positive `notches`) with the pointer over control `id`.
  void Wheel(int id, int notches);
  // Types `text` into field `id` as the keyboard's characters reach it (WM_CHAR), at its caret.
  void TypeChars(int id, const std::wstring& text);
  // The control with the keyboard focus in the window's thread.
  HWND FocusedControl() const;
  // The tooltip shown while the pointer rests at `screen`, "" when none shows.
  std::wstring TooltipAt(POINT screen);

  std::wstring Text(int id) const;
  std::wstring ListText(int row) const;
  int SelectedGridRow() const;
  void ScrollRange(int& minimum, int& maximum) const;
  int ScrollPosition() const;
  // The colour of a pixel of a control, in the control's client coordinates.
  COLORREF Pixel(int id, int x, int y) const;
  // The screen's pixels in `screen` (0x00BBGGRR each, row by row from the top).
  static std::vector<COLORREF> Pixels(const RECT& screen);

  // Closes the window through its close box and waits for the process to end; the exit code.
  DWORD Close();

  // The folder an open file dialog of the program shows.
  std::wstring FileDialogFolder(HWND dialog) const;

  // The top-level dialog of the program with this title, or null.
  HWND FindDialog(const std::wstring& title) const;

  std::vector<std::wstring> messages;
  // The buttons that answer the next questions (IDYES, IDNO), in order; a message box without
  // the button at hand is answered with OK.
  std::deque<int> answers;

 private:
  void WaitForCommand();
  void WaitForWindow(bool waitForStartFiles);

  PROCESS_INFORMATION m_process{};
  HWND m_frame = nullptr;
  HWND m_form = nullptr;
};

// Waits up to `milliseconds` for `condition` to hold, letting the other process run.
template <typename Condition>
bool WaitFor(Condition condition, DWORD milliseconds = 20000) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

template <typename Answer>
void WindowDriver::ClickWithDialog(int id, Answer answer) {
  SendNotifyMessageW(m_form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(id)));
  answer();
  WaitForCommand();
}

}  // namespace tav1::test
