// The Windows API as the Env calls it: UTF-8 paths widened for the wide functions (long ones in
// their \\?\ form), failures as Status values with the system's words, handles closed by their
// owner.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform::win32 {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// UTF-8 to UTF-16 and back. Malformed UTF-8 becomes U+FFFD, a name no file has: the call then
// fails as "not found".
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The full path, or the path itself when the system cannot make one.
std::wstring FullPath(const std::wstring& path);
// The path as the API takes it: as given when it is short, else full with the \\?\ prefix,
// which has no MAX_PATH limit.
std::wstring ApiPath(std::string_view utf8);
// The full path in the form the API takes for any length (FindFirstFileW does not take every
// relative path).
std::wstring FullApiPath(std::string_view utf8);
// A path the system gave back, in the plain form: without \\?\ (\\?\UNC\ becomes \\).
std::string PlainPath(std::wstring_view path);

Status::Kind KindFromError(DWORD error);
// A failure: `what`, then the system's words for `error` in UTF-8 (for a file another program
// holds, a plain statement of it: "the file is in use by another program").
Status ErrorStatus(DWORD error, std::string_view what);
Status LastError(std::string_view what);

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return m_handle; }
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE Release() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now; false (the last error set) when the close reported a failure.
  bool Close() {
    const HANDLE handle = Release();
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
  }
  // Closes, keeping the last error of the failure that led here.
  void Reset() {
    if (IsOpen()) {
      const DWORD saved = ::GetLastError();
      ::CloseHandle(m_handle);
      ::SetLastError(saved);
    }
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

}  // namespace platform::win32
