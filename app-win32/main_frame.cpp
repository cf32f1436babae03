#include "app-win32/main_frame.h"

#include <shellapi.h>

#include <cwctype>
#include <iterator>
#include <optional>
#include <utility>

#include "app-win32/open_request.h"
#include "app-win32/resource.h"
#include "app-win32/tav1_view.h"
#include "app-win32/win_text.h"
#include "app-win32/window_messages.h"

namespace tav1::win {
namespace {

// Caption, system menu, sizing border and minimize box: no maximize box.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                              WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFrameExStyle = WS_EX_CLIENTEDGE;  // the sunken client edge of the frame
// Polls for the end of a command when a close was asked for in its middle.
constexpr UINT_PTR kCloseTimer = 1;
// Adds handed-over drawings once the window waits for the user.
constexpr UINT_PTR kOpenTimer = 2;
constexpr UINT kOpenRetryMilliseconds = 100;

bool IsDrawingName(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring suffix = path.substr(path.size() - 4);
  for (wchar_t& c : suffix) c = static_cast<wchar_t>(std::towlower(c));
  return suffix == L".jww";
}

}  // namespace

CMainFrame::CMainFrame(CTav1Doc& doc) : m_doc(doc) {}

CMainFrame::~CMainFrame() {
  m_view.reset();
  if (m_window != nullptr) DestroyWindow(m_window);
}

bool CMainFrame::Create(int showCommand) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kFrameClass;
  if (RegisterClassExW(&windowClass) == 0) return false;
  m_accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));

  m_window = CreateWindowExW(kFrameExStyle | WS_EX_ACCEPTFILES, kFrameClass, kCaption,
                             kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (m_window == nullptr) return false;
  m_view = std::make_unique<CTav1View>(m_doc, m_window);
  if (!m_view->Create()) return false;
  m_view->OnInitialUpdate();
  ResizeParentToFit();
  DragAcceptFiles(m_window, TRUE);
  ShowWindow(m_window, showCommand);
  UpdateWindow(m_window);
  SetWindowTextW(m_window, kCaption);
  return true;
}

void CMainFrame::AddStartFiles(std::vector<std::string> nativePaths) {
  if (m_view && !nativePaths.empty()) m_view->AddPaths(std::move(nativePaths));
}

void CMainFrame::ResizeParentToFit() {
  const SIZE form = m_view->Size();
  RECT frame{0, 0, form.cx, form.cy};
  AdjustWindowRectEx(&frame, kFrameStyle, FALSE, kFrameExStyle);
  SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<CMainFrame*>(create->lpCreateParams)->m_window = window;
  }
  auto* self = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT CMainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The accelerator keys' commands (next and previous pane) have
      // no handler: the key is taken and nothing happens.
      return 0;
    case WM_SIZE:
      LayOutForm();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollForm(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_COPYDATA:
      return OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_ACTIVATE:
      // The field the user was in gets the keyboard back when the window is active again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && m_view && IsChild(m_view->Window(), focus)) m_lastFocus = focus;
      }
      return DefWindowProcW(m_window, message, wParam, lParam);
    case WM_SETFOCUS:
      if (m_view) {
        SetFocus(m_lastFocus != nullptr && IsWindow(m_lastFocus)
                     ? m_lastFocus
                     : GetNextDlgTabItem(m_view->Window(), nullptr, FALSE));
      }
      return 0;
    case WM_DPICHANGED: {
      // The system scales the form's dialog for the new monitor; the frame takes the size it
      // suggests, which holds the scaled form.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // No question and nothing saved: lines marked "■" that "実　行" has not processed go.
      // A close asked for in the middle of a command waits for its end.
      if (m_view && m_view->CommandRunning()) {
        SetTimer(m_window, kCloseTimer, 100, nullptr);
        return 0;
      }
      DestroyWindow(m_window);
      return 0;
    case WM_TIMER:
      if (wParam == kOpenTimer) {
        AddWaitingFiles();
        return 0;
      }
      if (wParam == kCloseTimer && m_view && !m_view->CommandRunning()) {
        KillTimer(m_window, kCloseTimer);
        PostMessageW(m_window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_DESTROY:
      m_window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_window, message, wParam, lParam);
}

void CMainFrame::LayOutForm() {
  if (!m_view || m_view->Window() == nullptr) return;
  // A frame made smaller than the form shows scroll bars, and the form scrolls inside it. The
  // room is measured without the bars shown now; a bar that is needed narrows the other side.
  const SIZE form = m_view->Size();
  RECT client{};
  GetClientRect(m_window, &client);
  const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  int width = client.right + ((style & WS_VSCROLL) != 0 ? barWidth : 0);
  int height = client.bottom + ((style & WS_HSCROLL) != 0 ? barHeight : 0);
  bool horizontal = width < form.cx;
  bool vertical = height < form.cy;
  if (horizontal && !vertical) vertical = height - barHeight < form.cy;
  if (vertical && !horizontal) horizontal = width - barWidth < form.cx;
  if (horizontal) height -= barHeight;
  if (vertical) width -= barWidth;

  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = form.cx - 1;
  info.nPage = static_cast<UINT>(horizontal ? width : form.cx);
  SetScrollInfo(m_window, SB_HORZ, &info, TRUE);
  info.nMax = form.cy - 1;
  info.nPage = static_cast<UINT>(vertical ? height : form.cy);
  SetScrollInfo(m_window, SB_VERT, &info, TRUE);
  SetWindowPos(m_view->Window(), nullptr, -GetScrollPos(m_window, SB_HORZ),
               -GetScrollPos(m_window, SB_VERT), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::ScrollForm(int bar, int code) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(m_window, bar, &info);
  constexpr int kLine = 16;
  int position = info.nPos;
  switch (code) {
    case SB_LINEUP:
      position -= kLine;
      break;
    case SB_LINEDOWN:
      position += kLine;
      break;
    case SB_PAGEUP:
      position -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      position += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = info.nMin;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  info.fMask = SIF_POS;
  info.nPos = position;  // the system keeps it within the range
  SetScrollInfo(m_window, bar, &info, TRUE);
  LayOutForm();
}

void CMainFrame::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    if (IsDrawingName(path)) paths.push_back(ToUtf8(path));
  }
  DragFinish(drop);
  if (!paths.empty() && m_view) m_view->AddPaths(std::move(paths));
}

LRESULT CMainFrame::OnCopyData(const COPYDATASTRUCT& data) {
  std::optional<std::vector<std::wstring>> paths = DecodeOpenRequest(data);
  if (!paths) return FALSE;
  std::vector<std::string> nativePaths;
  for (const std::wstring& path : *paths) nativePaths.push_back(ToUtf8(path));
  // The sender waits for this answer: the adding, which may wait for the user, comes later.
  OpenFiles(std::move(nativePaths));
  return TRUE;
}

void CMainFrame::OpenFiles(std::vector<std::string> nativePaths) {
  if (m_window == nullptr) return;
  if (IsIconic(m_window)) ShowWindow(m_window, SW_RESTORE);
  // A message box or the progress window of a command, owned by the frame, comes along and
  // keeps the keyboard.
  SetForegroundWindow(GetLastActivePopup(m_window));
  if (nativePaths.empty()) return;
  m_waitingFiles.insert(m_waitingFiles.end(), std::make_move_iterator(nativePaths.begin()),
                        std::make_move_iterator(nativePaths.end()));
  SetTimer(m_window, kOpenTimer, USER_TIMER_MINIMUM, nullptr);
}

void CMainFrame::AddWaitingFiles() {
  // Timers also fire in the message loops of a command's message boxes and progress window,
  // and of a menu: the drawings wait for their end.
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &thread) &&
                      (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
  if (!m_view || m_view->CommandRunning() || inMenu) {
    SetTimer(m_window, kOpenTimer, kOpenRetryMilliseconds, nullptr);
    return;
  }
  KillTimer(m_window, kOpenTimer);
  std::vector<std::string> paths;
  paths.swap(m_waitingFiles);
  if (!paths.empty()) m_view->AddPaths(std::move(paths));
}

int CMainFrame::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (m_window != nullptr && m_accelerators != nullptr &&
        TranslateAcceleratorW(m_window, m_accelerators, &message)) {
      continue;
    }
    if (m_view && m_view->Window() != nullptr && IsDialogMessageW(m_view->Window(), &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace tav1::win
