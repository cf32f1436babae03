// ProgressWindow: the progress window of long commands (adding or executing many files). It
// appears only when the work lasts longer than half a second, names the file at hand and
// offers "ｷｬﾝｾﾙ"; the command then stops after its current file.
//
// A message of the command always comes first: while one is open the progress window is
// hidden and cannot appear, so the message keeps the keyboard. Only the cancel button (or the
// window's close box) cancels; Enter and Escape in the window do nothing, so a key meant for a
// message that has just closed cannot stop the command. While a command runs the frame takes
// no clicks or keys.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace tav1::win {

class ProgressWindow {
 public:
  static constexpr DWORD kShowAfterMilliseconds = 500;

  // The environment variable TAV1_PROGRESS_SHOW_AFTER_MS, when set, replaces the half second
  // (the window tests show the window at once, whatever the speed of the machine).
  explicit ProgressWindow(HWND owner);
  ~ProgressWindow() { Finish(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Called before each file; returns false once the user has cancelled.
  bool Report(size_t done, size_t total, const std::wstring& item);
  // Closes the window at the end of the command.
  void Finish();

  // Around a message box of the command.
  void BeginMessage();
  void EndMessage();

  HWND Window() const { return m_window; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Create();
  void PumpMessages();

  HWND m_owner;
  HWND m_window = nullptr;
  HWND m_label = nullptr;
  HWND m_bar = nullptr;
  HWND m_cancelButton = nullptr;
  DWORD m_showAfter = kShowAfterMilliseconds;
  ULONGLONG m_started = 0;
  bool m_running = false;
  bool m_cancelled = false;
  int m_messagesOpen = 0;
  HFONT m_font = nullptr;
};

}  // namespace tav1::win
