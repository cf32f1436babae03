/*
 * Shows how far a long command has come and lets the user stop it, all on the command's own
 * thread. The first Report of a command builds the window hidden; each Report updates it, shows it
 * once the delay has passed, and pumps waiting messages. A click on the cancel button only sets a
 * flag during that pumping, and Report hands the flag back as its result. Finish must end each
 * command, since it resets the state that makes the next Report start afresh.
 */
#include "app-win32/progress_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "app-win32/window_messages.h"

namespace tav1::win {
namespace {

constexpr int kCancelId = IDCANCEL;
constexpr int kWidth = 480;
constexpr int kHeight = 140;

// Covers keys and the mouse inside and on the border of a window; paint and timer messages fall
// outside, so windows keep redrawing while a command runs.
bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

ProgressWindow::ProgressWindow(HWND owner) : m_owner(owner) {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"TAV1_PROGRESS_SHOW_AFTER_MS", value, 16);
  // A length of 0 means unset or empty, and 16 or more means the value did not fit; both keep the
  // default. Text that is no number reads as 0, which shows the window at the first report.
  if (length > 0 && length < 16) m_showAfter = static_cast<DWORD>(_wtoi(value));
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // CreateWindowExW passes the object along as its last argument. Messages that come before
      // this one find a null self, hence the null checks below.
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_COMMAND:
      if (self != nullptr && LOWORD(wParam) == kCancelId && HIWORD(wParam) == BN_CLICKED) {
        self->m_cancelled = true;
      }
      return 0;
    case WM_CLOSE:  // the close box cancels; the window goes when the command ends
      if (self != nullptr) self->m_cancelled = true;
      return 0;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ProgressWindow::Create() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kProgressClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RECT frame{0, 0, kWidth, kHeight};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  RECT ownerRect{};
  GetWindowRect(m_owner, &ownerRect);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centres the window over the owner: with an owner at 100 that is 800 wide and a window 486
  // wide, x is 100 + 314 / 2 = 257.
  const int x = ownerRect.left + ((ownerRect.right - ownerRect.left) - width) / 2;
  const int y = ownerRect.top + ((ownerRect.bottom - ownerRect.top) - height) / 2;
  // The style lacks WS_VISIBLE, so a command that ends within the delay never flashes a window.
  m_window = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, kMessageCaption, style, x, y,
                             width, height, m_owner, nullptr, instance, this);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  m_font = CreateFontIndirectW(&metrics.lfMessageFont);
  m_label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX |
                                                  SS_PATHELLIPSIS,
                            16, 14, kWidth - 32, 20, m_window, nullptr, instance, nullptr);
  m_bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 44, kWidth - 32, 20,
                          m_window, nullptr, instance, nullptr);
  m_cancelButton =
      CreateWindowExW(0, L"BUTTON", L"ｷｬﾝｾﾙ", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                      kWidth - 16 - 96, kHeight - 16 - 28, 96, 28, m_window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), instance, nullptr);
  for (HWND child : {m_label, m_cancelButton}) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  }
}

bool ProgressWindow::Report(size_t done, size_t total, const std::wstring& item) {
  // Time and cancel flag start anew here, and stay in force until Finish clears m_running.
  if (!m_running) {
    m_running = true;
    m_cancelled = false;
    m_started = GetTickCount64();
    Create();
  }
  if (m_cancelled) return false;
  // The bar counts in thousandths, so that any number of files fits its range.
  const int permille = total == 0 ? 0 : static_cast<int>(std::min<size_t>(done, total) * 1000 / total);
  // 3 of 8 files give position 375; a total of 0 gives 0, and a done above the total stays at
  // 1000.
  SendMessageW(m_bar, PBM_SETRANGE32, 0, 1000);
  SendMessageW(m_bar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
  SetWindowTextW(m_label, item.c_str());
  // No timer is involved: with a delay of 500 ms and reports at 300 and 700 ms, the window appears
  // at 700.
  if (!IsWindowVisible(m_window) && m_messagesOpen == 0 &&
      GetTickCount64() - m_started >= m_showAfter) {
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
  }
  PumpMessages();
  return !m_cancelled;
}

void ProgressWindow::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Posted again because PeekMessageW has removed it; the loop must then stop, or it would
      // fetch the same message forever.
      PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop, after the command
      break;
    }
    if (IsUserInput(message.message)) {
      // Only the progress window takes input, and there Enter and Escape do nothing.
      const bool inWindow = m_window != nullptr && IsWindowVisible(m_window) &&
                            (message.hwnd == m_window || IsChild(m_window, message.hwnd));
      // Input for other windows is dropped rather than left in the queue, so clicks made on the
      // frame meanwhile do not take effect after the command.
      if (!inWindow) continue;
      if ((message.message == WM_KEYDOWN || message.message == WM_CHAR) &&
          (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
        continue;
      }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Destroying the window takes its child controls along, but the font has to be deleted separately,
// after the controls that use it. The cleared handles make a second call harmless, such as the
// destructor's.
void ProgressWindow::Finish() {
  if (m_window != nullptr) DestroyWindow(m_window);
  if (m_font != nullptr) DeleteObject(m_font);
  m_window = m_label = m_bar = m_cancelButton = nullptr;
  m_font = nullptr;
  m_running = false;
  m_cancelled = false;
}

// Counts instead of setting a flag, so nested messages keep the window hidden until the last one
// ends. The count also holds when no window exists yet.
void ProgressWindow::BeginMessage() {
  ++m_messagesOpen;
  if (m_window != nullptr) ShowWindow(m_window, SW_HIDE);
}

void ProgressWindow::EndMessage() {
  // The window comes back at the command's next file.
  --m_messagesOpen;
}

}  // namespace tav1::win
