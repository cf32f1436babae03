#include "app-win32/single_instance.h"

#include <sddl.h>

#include <vector>

#include "app-win32/open_request.h"
#include "app-win32/win_text.h"
#include "app-win32/window_messages.h"

namespace tav1::win {

struct SingleInstance::Record {
  // The running window's frame; written once it exists, read by later starts.
  volatile LONG64 frame;
};

namespace {

constexpr DWORD kRetryMilliseconds = 50;

std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring sid;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

// A frame of tav1.exe: the handle read from the record may have gone stale with its window.
bool IsFrame(HWND window) {
  wchar_t className[64] = {};
  return window != nullptr && IsWindow(window) && GetClassNameW(window, className, 64) != 0 &&
         lstrcmpW(className, kFrameClass) == 0;
}

}  // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() { Close(); }

std::wstring SingleInstance::RecordName() {
  const std::wstring sid = UserSid();
  return sid.empty() ? std::wstring() : L"Local\\Tav1.Window." + sid;
}

void SingleInstance::Close() {
  if (m_record != nullptr) UnmapViewOfFile(m_record);
  if (m_mapping != nullptr) CloseHandle(m_mapping);
  m_record = nullptr;
  m_mapping = nullptr;
}

SingleInstance::Role SingleInstance::Start(const std::vector<std::string>& paths) {
  const std::wstring name = RecordName();
  if (name.empty()) {
    m_problem = L"the user's security id is not known";
    return Role::alone;
  }
  std::vector<std::wstring> widePaths;
  for (const std::string& path : paths) widePaths.push_back(FromUtf8(path));

  const ULONGLONG end = GetTickCount64() + kWaitMilliseconds;
  for (;;) {
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Record),
                                   name.c_str());
    const DWORD created = GetLastError();
    if (m_mapping == nullptr) {
      m_problem = L"cannot make the record " + name + L" (error " + std::to_wstring(created) + L")";
      return Role::alone;
    }
    m_record = static_cast<Record*>(
        MapViewOfFile(m_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Record)));
    if (m_record == nullptr) {
      m_problem = L"cannot read the record " + name;
      Close();
      return Role::alone;
    }
    // The system gives a new record zeroed: no window yet.
    if (created != ERROR_ALREADY_EXISTS) return Role::running;

    const HWND frame = reinterpret_cast<HWND>(
        static_cast<LONG_PTR>(InterlockedCompareExchange64(&m_record->frame, 0, 0)));
    if (IsFrame(frame) && SendTo(frame, widePaths)) {
      Close();
      return Role::handedOver;
    }
    // Not ready yet (its window is being made) or going (its window closed): this start's
    // handle must not keep the record of a window that goes, so it is let go before the wait.
    Close();
    if (GetTickCount64() > end) {
      m_problem = L"the running window does not answer";
      return Role::alone;
    }
    Sleep(kRetryMilliseconds);
  }
}

bool SingleInstance::SendTo(HWND frame, const std::vector<std::wstring>& paths) {
  // The start that the user made may bring another program's window to the front; it lends
  // that right to the running window.
  DWORD processId = 0;
  GetWindowThreadProcessId(frame, &processId);
  AllowSetForegroundWindow(processId);
  const std::wstring data = EncodeOpenRequest(paths);
  COPYDATASTRUCT copy{};
  copy.dwData = kOpenRequestTag;
  copy.cbData = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  copy.lpData = copy.cbData != 0 ? const_cast<wchar_t*>(data.data()) : nullptr;
  DWORD_PTR taken = FALSE;
  // A window in a command still takes sent messages (its message boxes and progress window
  // run message loops), so only a hung one makes this wait.
  return SendMessageTimeoutW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_ABORTIFHUNG, kWaitMilliseconds, &taken) != 0 &&
         taken == TRUE;
}

void SingleInstance::Publish(HWND frame) {
  if (m_record == nullptr) return;
  InterlockedExchange64(&m_record->frame, static_cast<LONG64>(reinterpret_cast<LONG_PTR>(frame)));
}

}  // namespace tav1::win
