/*
 * Widens UTF-8 paths for the Windows API and turns its error numbers into Status values. A path
 * goes through Wide, and ApiPath sends long ones on through FullPath before prefixing them;
 * PlainPath takes the prefix off again. On failure, LastError hands the thread's last error to
 * ErrorStatus, which takes the kind from KindFromError and, except for a file in use, the words
 * from SystemText.
 */
#include "platform/win32_api.h"

#include "platform/unicode_text.h"

namespace platform::win32 {
namespace {

// Paths this long or longer go to the API in their \\?\ form (CreateDirectoryW's limit is 12
// below MAX_PATH, for the 8.3 names of its files).
constexpr size_t kLongPath = MAX_PATH - 12;

bool StartsWith(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

std::string SystemTextIn(DWORD error, DWORD language) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer and stores its address through the cast pointer, so it has to
  // be given back with LocalFree once Narrow has copied the text.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = Narrow(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  // System messages usually end in a full stop and a line break. A text of nothing else becomes
  // empty, which sends SystemText on to its next choice.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

// The system's words for an error, in UTF-8: in English as the program's other messages are,
// else in the system's own language, else the number.
std::string SystemText(DWORD error) {
  std::string text = SystemTextIn(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = SystemTextIn(error, 0);
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring FullPath(const std::wstring& path) {
  // Without a buffer the call returns the size including the terminating zero; the second call
  // returns the length without it: 13, then 12, for a 12-character result. A length of `size` or
  // more means the path outgrew the buffer between the calls.
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

std::wstring ApiPath(std::string_view utf8) {
  std::wstring wide = Wide(utf8);
  if (wide.size() < kLongPath || StartsWith(wide, L"\\\\?\\")) return wide;
  const std::wstring full = FullPath(wide);
  if (StartsWith(full, L"\\\\?\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FullApiPath(std::string_view utf8) {
  const std::wstring api = ApiPath(utf8);
  return StartsWith(api, L"\\\\?\\") ? api : FullPath(api);
}

std::string PlainPath(std::wstring_view path) {
  // Tested before the shorter prefix, which it also begins with; otherwise \\?\UNC\server\share
  // would come out as UNC\server\share.
  if (StartsWith(path, L"\\\\?\\UNC\\")) return "\\\\" + Narrow(path.substr(8));
  if (StartsWith(path, L"\\\\?\\")) return Narrow(path.substr(4));
  return Narrow(path);
}

Status::Kind KindFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return Status::notFound;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return Status::alreadyExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
      return Status::accessDenied;
    case ERROR_DIRECTORY:
      return Status::notDirectory;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return Status::inUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status::diskFull;
    case ERROR_OPERATION_ABORTED:
      return Status::interrupted;
    default:
      return Status::ioError;
  }
}

// The system's words tell of "another process": said plainly instead.
Status ErrorStatus(DWORD error, std::string_view what) {
  std::string message(what);
  message += ": ";
  if (KindFromError(error) == Status::inUse) {
    message += "the file is in use by another program";
  } else {
    message += SystemText(error);
  }
  return Status::Error(KindFromError(error), std::move(message), static_cast<int>(error));
}

// Must directly follow the failed API call, since another call in between may replace the thread's
// last error.
Status LastError(std::string_view what) { return ErrorStatus(::GetLastError(), what); }

}  // namespace platform::win32
