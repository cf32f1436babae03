/*
 * Starts or takes over a tav1.exe process, finds its frame and the form inside it, and works them
 * from outside with window messages, real mouse and keyboard input and memory reserved in the
 * other process. Most actions end in WaitForCommand, which answers message boxes on the way and
 * returns once the program says it is no longer busy. The texts of those boxes gather in
 * `messages`, and the buttons to press are taken from `answers`, so a test fills `answers` before
 * the action and reads `messages` after it. The driver owns the process: its destructor ends one
 * that still runs and closes the handles.
 */
#include "tests/app-win32/window_driver.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <stdexcept>

#include "app-win32/window_messages.h"
#include "form/form_template.h"

namespace tav1::test {
namespace {

std::wstring ProgramBeside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

// What FindTopLevel looks for, and its result. An empty title accepts any title, and `found` stays
// null when nothing matches.
struct ThreadWindowSearch {
  DWORD processId;
  const wchar_t* className;
  std::wstring title;
  HWND found;
};

// Called by EnumWindows for each top-level window: TRUE goes on, FALSE stops at the first match.
// Hidden windows are passed over, so a search that finds something also says that it is on the
// screen.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ThreadWindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (lstrcmpW(className, search->className) != 0) return TRUE;
  wchar_t title[256] = {};
  // Reads at most 255 characters, so a longer title would never equal the one searched for.
  GetWindowTextW(window, title, 256);
  if (!search->title.empty() && search->title != title) return TRUE;
  search->found = window;
  return FALSE;
}

// A buffer inside the other process, for the list view's messages that carry pointers.
class RemoteBuffer {
 public:
  // Windows carries the pointers of its basic messages, such as WM_GETTEXT, across processes, but
  // not those of the list view's and file dialog's own messages. Their data must lie at an address
  // valid in the receiving process, which this class reserves for its lifetime.
  RemoteBuffer(HANDLE process, size_t size)
      : m_process(process),
        m_address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                 PAGE_READWRITE)) {}
  // MEM_RELEASE demands the size 0 and frees the whole reservation.
  ~RemoteBuffer() { VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE); }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  void* Address() const { return m_address; }
  // The offset is in bytes from the buffer's start. ListText uses it to reach the text behind the
  // item's structure.
  void Write(const void* data, size_t size, size_t offset = 0) {
    WriteProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, nullptr);
  }
  void Read(void* data, size_t size, size_t offset = 0) const {
    ReadProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, nullptr);
  }

 private:
  HANDLE m_process;
  void* m_address;
};

}  // namespace

WindowDriver::WindowDriver(const std::vector<std::wstring>& arguments, bool waitForStartFiles) {
  std::wstring commandLine = L"\"" + ProgramBeside(L"tav1.exe") + L"\"";
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // No folder is given, so the program inherits the test's current folder. When the start fails
  // there is nothing to wait for, and the constructor returns at once.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &m_process)) {
    return;
  }
  WaitForWindow(waitForStartFiles);
}

// Takes over a process that was started elsewhere, together with its handles: the destructor
// closes them, so the caller must not.
WindowDriver::WindowDriver(const PROCESS_INFORMATION& started, bool waitForStartFiles)
    : m_process(started) {
  WaitForWindow(waitForStartFiles);
}

void WindowDriver::WaitForWindow(bool waitForStartFiles) {
  // Returns when the program first waits for input, or after 20 seconds. The frame need not show
  // by then, hence the repeated search below.
  WaitForInputIdle(m_process.hProcess, 20000);
  // The frame is found once it shows, with its form.
  WaitFor([this] {
    ThreadWindowSearch search{m_process.dwProcessId, win::kFrameClass, L"", nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    m_frame = search.found;
    // The form is a dialog, class #32770, directly inside the frame. Each try looks up both
    // windows anew, and the wait ends only when the form is there.
    if (m_frame != nullptr) m_form = FindWindowExW(m_frame, nullptr, L"#32770", nullptr);
    return m_form != nullptr;
  });
  // Without a form the busy question would have no receiver, and WaitForCommand would throw after
  // its full minute.
  if (m_form == nullptr) return;
  // The files named on the command line are added right after the window shows, before the
  // program first waits for the user: the busy question is answered after that.
  if (waitForStartFiles) WaitForCommand();
}

WindowDriver::~WindowDriver() {
  if (m_process.hProcess == nullptr) return;
  // After a successful Close the process has ended and only the handles are left to close. One
  // that still runs is killed, so that it can't serve as the running window for a later start.
  if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_process.hProcess, 1);
    WaitForSingleObject(m_process.hProcess, 5000);
  }
  CloseHandle(m_process.hThread);
  CloseHandle(m_process.hProcess);
}

// Finds a shown message box or file dialog of this process by its exact title, or null. It doesn't
// wait; callers that expect a dialog repeat the call.
HWND WindowDriver::FindDialog(const std::wstring& title) const {
  ThreadWindowSearch search{m_process.dwProcessId, L"#32770", title, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void WindowDriver::WaitForCommand() {
  // The click and the busy question go the same way in order: the question is answered once
  // the click's command has ended or while it waits (in a message box or the file dialog).
  const ULONGLONG end = GetTickCount64() + 60000;
  while (GetTickCount64() < end) {
    // Boxes come first: a command waiting in one goes on only after an answer, and it may open
    // another, so the loop starts over.
    if (AnswerMessage()) continue;
    // Starts as busy, and both conditions must hold: a question that times out after 5 seconds
    // never passes for the answer "idle".
    DWORD_PTR busy = 1;
    if (SendMessageTimeoutW(m_form, win::kMsgQueryBusy, 0, 0, SMTO_NORMAL, 5000, &busy) != 0 &&
        busy == 0) {
      return;
    }
    Sleep(20);
  }
  // Reached when the program stays busy for 60 seconds. The exception ends the test at the action
  // that hung.
  throw std::runtime_error("tav1.exe did not finish its command");
}

void WindowDriver::WaitUntilIdle() { WaitForCommand(); }

// Answers one open message box and notes its text; false when none is open. It serves
// WaitForCommand and also tests whose message comes from another process's start.
bool WindowDriver::AnswerMessage() {
  const HWND box = FindDialog(win::kMessageCaption);
  if (box == nullptr) return false;
  wchar_t text[1024] = {};
  // Read before the button is pressed, as the box is gone afterwards. Texts longer than 1023
  // characters are cut.
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  messages.emplace_back(text);
  int button = IDOK;
  // The next answer is used only if the box has that button. With answers = {IDNO}, a box that has
  // just an OK button gets IDOK, and IDNO stays in the queue for a later question.
  if (!answers.empty() && GetDlgItem(box, answers.front()) != nullptr) {
    button = answers.front();
    answers.pop_front();
  }
  SendMessageW(box, WM_COMMAND, button, 0);
  // Waits until the box has gone, or the next search would find it again and note its message
  // twice.
  WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return true;
}

HWND WindowDriver::ProgressWindow() const {
  ThreadWindowSearch search{m_process.dwProcessId, win::kProgressClass, L"", nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void WindowDriver::Click(int id) {
  // Sent without waiting for the result. A command that opens a message box returns only after the
  // answer, and that answer comes from this same thread, in WaitForCommand.
  SendNotifyMessageW(m_form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(id)));
  WaitForCommand();
}

void WindowDriver::Type(int id, const std::wstring& text) {
  const HWND field = Control(id);
  // From 0 to -1 selects the whole text, so the next message replaces it. The TRUE there lets the
  // field undo the change.
  SendMessageW(field, EM_SETSEL, 0, -1);
  SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void WindowDriver::Scroll(int code) {
  // The scroll bar's handle in the last parameter marks the message as coming from a control and
  // not from the window's own bar.
  SendMessageW(m_form, WM_VSCROLL, MAKEWPARAM(code, 0),
               reinterpret_cast<LPARAM>(Control(control_id::kScrollBar)));
}

void WindowDriver::SelectGridRow(int row) {
  RemoteBuffer buffer(m_process.hProcess, sizeof(LVITEMW));
  LVITEMW state{};
  // Only the bits named in stateMask change; the item's other states stay as they are.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  buffer.Write(&state, sizeof state);
  // SendMessageW returns after the list has read the structure, so the buffer may be freed at the
  // end of this method.
  SendMessageW(Control(control_id::kFileList), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(buffer.Address()));
}

void WindowDriver::DropFiles(const std::vector<std::wstring>& paths) {
  // The shell's drop: a DROPFILES header, then the wide paths, each ending in a zero, and one
  // more zero. The program releases it with DragFinish.
  std::wstring names;
  for (const std::wstring& path : paths) names += path + L'\0';
  names += L'\0';
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  const size_t size = sizeof header + names.size() * sizeof(wchar_t);
  // Reserved in the program's process, because the address itself is sent as the drop's handle and
  // read there. It is not freed here: the receiver does that.
  void* memory = VirtualAllocEx(m_process.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  WriteProcessMemory(m_process.hProcess, memory, &header, sizeof header, nullptr);
  WriteProcessMemory(m_process.hProcess, static_cast<char*>(memory) + sizeof header, names.data(),
                     names.size() * sizeof(wchar_t), nullptr);
  // Not waited for, as with a click: a refused file opens a message box inside the handler, which
  // WaitForCommand then answers.
  SendNotifyMessageW(m_frame, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  WaitForCommand();
}

std::wstring WindowDriver::FileDialogFolder(HWND dialog) const {
  constexpr size_t kChars = MAX_PATH;
  RemoteBuffer buffer(m_process.hProcess, kChars * sizeof(wchar_t));
  const auto length = SendMessageW(dialog, CDM_GETFOLDERPATH, kChars,
                                   reinterpret_cast<LPARAM>(buffer.Address()));
  // The length counts the ending zero and is negative on failure. C:\d gives 5, of which 4 are
  // read; 1 or less means there is no folder to report.
  if (length <= 1) return std::wstring();
  std::wstring folder(static_cast<size_t>(length - 1), L'\0');  // without its zero
  buffer.Read(folder.data(), folder.size() * sizeof(wchar_t));
  return folder;
}

std::wstring WindowDriver::Text(int id) const {
  const HWND control = Control(id);
  const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // No buffer in the other process is needed, since Windows carries this message's text across.
  // The string is then cut to what was copied, which also drops the ending zero.
  const auto copied = SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(copied));
  return text;
}

void WindowDriver::ClickAt(POINT screen) {
  // Real input goes to whatever window lies under the pointer, so the frame is brought to the
  // front first.
  SetForegroundWindow(m_frame);
  SetCursorPos(screen.x, screen.y);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  // SendInput only queues the click. Without the pause the busy question could be answered before
  // the click has arrived.
  Sleep(250);
  WaitForCommand();
}

// Asks about the program's first thread, whose id came with the process; GetFocus would see just
// the test's own. The answer is null when no control has the focus.
HWND WindowDriver::FocusedControl() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(m_process.dwThreadId, &info);
  return info.hwndFocus;
}

void WindowDriver::Focus(int id) {
  const HWND control = Control(id);
  // A control that already has the focus is not clicked again, which leaves its caret and
  // selection alone.
  if (FocusedControl() == control && GetForegroundWindow() == m_frame) return;
  RECT place{};
  GetWindowRect(control, &place);
  // Clicks 3 pixels inside the right edge at half height: a field from 40 to 60 in height with its
  // right edge at 200 is clicked at (197, 50).
  ClickAt(POINT{place.right - 3, (place.top + place.bottom) / 2});
}

void WindowDriver::PressKeys(std::initializer_list<WORD> held, WORD key) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD virtualKey, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  // Holds the modifiers down, presses and releases the key, then lets the modifiers go; left down,
  // they would alter all later input. Everything goes in one SendInput, so no other input gets in
  // between.
  for (WORD modifier : held) add(modifier, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  for (WORD modifier : held) add(modifier, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Sleep(200);
  WaitForCommand();
}

void WindowDriver::Wheel(int id, int notches) {
  Focus(id);
  INPUT wheel{};
  wheel.type = INPUT_MOUSE;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  // One notch is WHEEL_DELTA, 120. Negative notches turn the wheel towards the user: -2 gives
  // -240, which the receiver reads back as a signed number.
  wheel.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
  SendInput(1, &wheel, sizeof(INPUT));
  Sleep(250);
  WaitForCommand();
}

void WindowDriver::TypeChars(int id, const std::wstring& text) {
  // One WM_CHAR for each UTF-16 unit, sent straight to the control. Unlike PressKeys it needs
  // neither the focus nor a window in front.
  for (const wchar_t unit : text) SendMessageW(Control(id), WM_CHAR, unit, 1);
  WaitForCommand();
}

std::wstring WindowDriver::TooltipAt(POINT screen) {
  const auto shownTip = [this]() -> HWND {
    ThreadWindowSearch search{m_process.dwProcessId, TOOLTIPS_CLASSW, L"", nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
  };
  // Away first, so that the tip of the last place goes and the new one starts afresh.
  RECT frame{};
  GetWindowRect(m_frame, &frame);
  SetCursorPos(frame.right + 20, frame.bottom + 20);
  // If the old tip is still there after 3 seconds, the method goes on all the same.
  WaitFor([&] { return shownTip() == nullptr; }, 3000);
  SetCursorPos(screen.x, screen.y);
  Sleep(50);
  SetCursorPos(screen.x + 1, screen.y);  // a move within the control starts the tip's timer
  std::wstring text;
  // A tip appears only after a delay, so it is waited for. Where there is none, the wait runs its
  // full 2.5 seconds and the result is empty.
  WaitFor(
      [&] {
        const HWND tip = shownTip();
        if (tip == nullptr) return false;
        wchar_t buffer[2048] = {};
        SendMessageW(tip, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer));
        text = buffer;
        return !text.empty();
      },
      2500);
  // Moves the pointer off the window again, so that no tip covers what later steps read from the
  // screen.
  SetCursorPos(frame.right + 20, frame.bottom + 20);
  return text;
}

std::wstring WindowDriver::ListText(int row) const {
  constexpr size_t kChars = 300;
  // One block holds the item's structure and, right behind it, room for 300 characters with the
  // ending zero.
  RemoteBuffer buffer(m_process.hProcess, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = 0;
  item.cchTextMax = kChars;
  // An address in the other process: it is computed here, but only the list view there may use it.
  item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(buffer.Address()) + sizeof item);
  buffer.Write(&item, sizeof item);
  const auto length = SendMessageW(Control(control_id::kFileList), LVM_GETITEMTEXTW,
                                   static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(buffer.Address()));
  // The length leaves out the ending zero. An empty row gives 0 and so an empty string.
  std::wstring text(static_cast<size_t>(length), L'\0');
  if (length > 0) buffer.Read(text.data(), text.size() * sizeof(wchar_t), sizeof item);
  return text;
}

int WindowDriver::SelectedGridRow() const {
  // Starting from -1 the search includes the first row. The result is -1 when no row is selected.
  return static_cast<int>(SendMessageW(Control(control_id::kFileList), LVM_GETNEXTITEM,
                                       static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void WindowDriver::ScrollRange(int& minimum, int& maximum) const {
  // The system carries the scroll bar's answer across processes.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  GetScrollInfo(Control(control_id::kScrollBar), SB_CTL, &info);
  minimum = info.nMin;
  maximum = info.nMax;
}

int WindowDriver::ScrollPosition() const {
  return static_cast<int>(SendMessageW(Control(control_id::kScrollBar), SBM_GETPOS, 0, 0));
}

COLORREF WindowDriver::Pixel(int id, int x, int y) const {
  POINT point{x, y};
  ClientToScreen(Control(id), &point);
  const HDC screen = GetDC(nullptr);
  // Reads the screen and not the window, so anything lying over the control gives its own colour.
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Returns the rectangle row by row from the top: the pixel at (x, y) within it is at y * width +
// x.
std::vector<COLORREF> WindowDriver::Pixels(const RECT& screen) {
  const int width = screen.right - screen.left;
  const int height = screen.bottom - screen.top;
  std::vector<COLORREF> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  const HDC screenDc = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screenDc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screenDc, screen.left, screen.top, SRCCOPY);
  // GDI may hold back drawing calls. They must be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  const auto* quads = static_cast<const RGBQUAD*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // With 32 bits a pixel the rows have no padding, so one index runs through the whole picture.
    // The bitmap stores blue first, and RGB puts the parts in COLORREF's order.
    pixels[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
  }
  // A bitmap can't be deleted while selected into a device context, so the former one goes back
  // first. `bits` ends with the bitmap, and the pixels have been copied by then.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screenDc);
  return pixels;
}

DWORD WindowDriver::Close() {
  // Posted, so that the wait below has a limit even if closing takes long. After 20 seconds the
  // result is STILL_ACTIVE, 259, and ending the process is left to the destructor.
  PostMessageW(m_frame, WM_CLOSE, 0, 0);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(m_process.hProcess, 20000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(m_process.hProcess, &code);
  }
  return code;
}

}  // namespace tav1::test
