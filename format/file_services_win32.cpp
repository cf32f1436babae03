// FileServices on Windows: files opened by wide paths (UTF-8 inside, UTF-16 at the API) and
// without sharing, so that a drawing another program holds open fails cleanly as "in use";
// replacement through a temporary file in the target's folder, flushed and put in place with
// ReplaceFileW (which keeps the drawing's attributes, ACL, streams and creation time), or, for
// a file with several hard links, a rewrite in place after its verified backup; backup copies
// with CopyFileW, flushed before they take their name; Ctrl+C and console close events end a
// run between two files.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_buffer.h"
#include "format/exceptions.h"
#include "format/file_services.h"
#include "format/flush_thread.h"
#include "format/temp_name.h"
#include "format/unicode_text.h"

namespace jww {
namespace {

constexpr DWORD kNoSharing = 0;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes a rewritten drawing keeps from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr int kTempNameAttempts = 100;
// The console's control handler runs on a thread of the system's own: a flushing thread has
// nothing to hold back.
struct NothingToHold {};

std::wstring Wide(std::string_view utf8);

// The full path: ReplaceFileW does not take every relative path.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

// ---- interrupts -------------------------------------------------------------------------

// The interrupt state, shared with the console's control handler (which runs on a thread of
// its own): the first event is noted, a second one removes the temporary files being written
// and ends the process, unless a file is being rewritten in place at that moment.
std::atomic<int> g_interruptSignal{0};
std::atomic<bool> g_scopeActive{false};
std::atomic<bool> g_rewritingInPlace{false};
std::mutex g_tempMutex;
// The temporary files being written (a batch has many at once), guarded by g_tempMutex.
std::vector<std::wstring> g_tempPaths;

FILETIME Now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return now;
}

// When the run began (the last InterruptScope, or the process): only temporary files written
// before it can be leftovers of an earlier run. Guarded by g_tempMutex.
FILETIME g_runStart = Now();

void RegisterTempFile(const std::wstring& path) {
  const std::lock_guard<std::mutex> lock(g_tempMutex);
  g_tempPaths.push_back(path);
}

void UnregisterTempFile(const std::wstring& path) {
  const std::lock_guard<std::mutex> lock(g_tempMutex);
  const auto found = std::find(g_tempPaths.begin(), g_tempPaths.end(), path);
  if (found != g_tempPaths.end()) g_tempPaths.erase(found);
}

bool TempFileRegistered() {
  const std::lock_guard<std::mutex> lock(g_tempMutex);
  return !g_tempPaths.empty();
}

void RemoveRegisteredTempFiles() {
  const std::lock_guard<std::mutex> lock(g_tempMutex);
  for (const std::wstring& path : g_tempPaths) ::DeleteFileW(path.c_str());
  g_tempPaths.clear();
}

// The signal number a console event stands for, as the exit code 128 + N tells it.
int SignalOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;  // the console closed, the user logged off, the system shuts down
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signalNumber = SignalOfEvent(event);
  const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                       event == CTRL_SHUTDOWN_EVENT;
  int expected = 0;
  const bool first = g_interruptSignal.compare_exchange_strong(expected, signalNumber);
  if (closing) {
    // Windows ends the process when this returns (or after a few seconds): give the file at
    // hand the time to become old or new, then leave no temporary file behind.
    for (int waited = 0; waited < 4000 && (TempFileRegistered() || g_rewritingInPlace);
         waited += 20) {
      ::Sleep(20);
    }
    RemoveRegisteredTempFiles();
    return FALSE;
  }
  if (!first && !g_rewritingInPlace) {
    RemoveRegisteredTempFiles();
    ::ExitProcess(static_cast<UINT>(128 + signalNumber));
  }
  return TRUE;
}

// ---- errors -----------------------------------------------------------------------------

// The system's text for an error, in UTF-8, without the trailing line break.
std::string SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

bool IsSharingError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The system's text, or for a file held open by another program a plain statement of it.
std::string ErrorText(DWORD error) {
  if (IsSharingError(error)) return "the file is in use by another program";
  return SystemText(error);
}

CFileException::Cause CauseFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return CFileException::fileNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
      return CFileException::badPath;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return CFileException::accessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return CFileException::tooManyOpenFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return CFileException::diskFull;
    case ERROR_SHARING_VIOLATION:
      return CFileException::sharingViolation;
    case ERROR_LOCK_VIOLATION:
      return CFileException::lockViolation;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return CFileException::hardIO;
    default:
      return CFileException::genericException;
  }
}

FileStatus::Kind KindFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return FileStatus::notFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileStatus::accessDenied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIRECTORY:
      return FileStatus::notDirectory;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileStatus::diskFull;
    case ERROR_OPERATION_ABORTED:
      return FileStatus::interrupted;
    default:
      return FileStatus::ioError;
  }
}

[[noreturn]] void ThrowFileError(CFileException::Cause cause, DWORD error, const std::string& path,
                                 std::string_view what) {
  std::string message(what);
  message += ": ";
  message += ErrorText(error);
  throw CFileException(cause, static_cast<int>(error), path, std::move(message));
}

[[noreturn]] void ThrowFileError(DWORD error, const std::string& path, std::string_view what) {
  ThrowFileError(CauseFromError(error), error, path, what);
}

[[noreturn]] void ThrowInterrupted(const std::string& path) {
  throw CFileException(CFileException::genericException, ERROR_OPERATION_ABORTED, path,
                       "the run was interrupted; the file was left as it was");
}

[[noreturn]] void ThrowChanged(const std::string& path) {
  throw CFileException(CFileException::sharingViolation, 0, path,
                       "the file was written by another program since it was read; "
                       "it was left as that program wrote it");
}

[[noreturn]] void ThrowWriteError(DWORD error, const std::string& path, uint64_t offset) {
  const auto cause = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                         ? CFileException::diskFull
                         : CFileException::hardIO;
  ThrowFileError(cause, error, path, "write failed at byte " + std::to_string(offset));
}

FileStatus ErrorStatus(DWORD error, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += ErrorText(error);
  return FileStatus::Error(KindFromError(error), std::move(message), static_cast<int>(error));
}

// ---- handles and paths ------------------------------------------------------------------

// A handle closed when it goes out of scope.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return m_handle; }
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  // Closes now and reports whether the close succeeded (the last error is kept on failure).
  bool Close() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
  }
  HANDLE Release() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset() {
    if (IsOpen()) {
      const DWORD savedError = ::GetLastError();
      ::CloseHandle(m_handle);
      ::SetLastError(savedError);
    }
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

uint64_t Join64(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  // FILETIME counts 100-nanosecond steps.
  const int64_t modified = static_cast<int64_t>(
      Join64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) * 100);
  return FileIdentity(info.dwVolumeSerialNumber, Join64(info.nFileIndexHigh, info.nFileIndexLow),
                      Join64(info.nFileSizeHigh, info.nFileSizeLow), modified);
}

// The file's information without reading it: asking for no access does not conflict with
// another program's handle, whatever it shares.
bool QueryInformation(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& fileType) {
  UniqueHandle handle(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsOpen()) return false;
  fileType = ::GetFileType(handle.Get());
  return ::GetFileInformationByHandle(handle.Get(), &info) != 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder part of a path (both separators count), "." when there is none.
std::string FolderOf(const std::string& path) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  if (last == std::string::npos) {
    // "C:name" is relative to the drive's current folder.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // Keep the separator of a root ("\", "C:\") so that it stays a root.
  if (last == 0 || (last == 2 && path[1] == ':')) return path.substr(0, last + 1);
  return path.substr(0, last);
}

// Temporary files: ".NAME.tav1-PID.NNNNNN.tmp" (see format/temp_name.h).
constexpr std::string_view kTempEnd = ".tmp";

// A hidden name beside `path` for a temporary file of this process.
std::string TempPathFor(const std::string& path, unsigned number) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  const std::string prefix = last == std::string::npos ? "" : path.substr(0, last + 1);
  std::string name = last == std::string::npos ? path : path.substr(last + 1);
  // Cut at a character's start: UTF-8 continuation bytes are 10xxxxxx.
  size_t cut = std::min(name.size(), kMaxTempBaseName);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  name.resize(cut);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%lu.%06u", static_cast<unsigned long>(::GetCurrentProcessId()),
                number % 1000000);
  return prefix + "." + name + std::string(kTempMark) + suffix + std::string(kTempEnd);
}

// True while a process of that number runs (or may: one this user cannot look at).
bool ProcessRunning(DWORD processId) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

// Creates a new temporary file beside `path`, opened for writing without sharing.
HANDLE CreateTempFileBeside(const std::string& path, std::string& tempPath) {
  unsigned seed = ::GetCurrentProcessId() * 7919u + ::GetTickCount();
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    tempPath = TempPathFor(path, seed >> 8);
    const HANDLE handle =
        ::CreateFileW(Wide(tempPath).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kNoSharing,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool WriteFully(HANDLE handle, const char* buffer, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - written, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(handle, buffer + written, chunk, &put, nullptr)) return false;
    written += put;
  }
  return true;
}

// Reads up to `count` bytes, fewer only at the end of the file; false on an error.
bool ReadFully(HANDLE handle, char* buffer, size_t count, size_t& done) {
  done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle, buffer + done, chunk, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  return true;
}

// Reads up to `count` bytes at `offset`, fewer only at the end of the file; false on an error.
// Each read names its offset, so the handle's own position plays no part and two threads can
// read one handle.
bool ReadFullyAt(HANDLE handle, uint64_t offset, char* buffer, size_t count, size_t& done) {
  done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    const uint64_t position = offset + done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, buffer + done, chunk, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (got == 0) break;
    done += got;
  }
  return true;
}

// ---- reading ----------------------------------------------------------------------------

// Reads ahead in large blocks, as on POSIX: the archive asks for 4096 bytes at a time.
class Win32ReadFile final : public CFile {
 public:
  static constexpr size_t kReadAheadBytes = size_t{1} << 20;
  static constexpr size_t kDirectReadBytes = size_t{64} << 10;

  Win32ReadFile(std::string path, HANDLE handle, uint64_t length)
      : m_path(std::move(path)), m_handle(handle), m_length(length) {}

  size_t Read(void* buffer, size_t count) override {
    char* target = static_cast<char*>(buffer);
    size_t done = TakeBuffered(target, count);
    if (done == count) return done;
    const size_t readAheadSize = static_cast<size_t>(std::min<uint64_t>(m_length, kReadAheadBytes));
    // A large request goes to the file directly: through the block it would be copied twice
    // (the walk over a drawing's lists asks for a little less than a block at a time).
    if (count - done >= std::min(readAheadSize, kDirectReadBytes)) {
      return done + ReadFromFile(target + done, count - done);
    }
    if (m_readAhead.empty()) m_readAhead.resize(readAheadSize);
    m_readAheadBegin = 0;
    m_readAheadEnd = ReadFromFile(m_readAhead.data(), m_readAhead.size());
    return done + TakeBuffered(target + done, count - done);
  }

  void Write(const void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_path,
                   "file is open for reading only");
  }

  uint64_t GetLength() const override { return m_length; }
  void Close() override { m_handle.Reset(); }
  const std::string& GetFilePath() const override { return m_path; }

  // Every read of this file names its offset (see ReadFullyAt).
  bool ReadsAtOffsets() const override { return true; }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    size_t got = 0;
    if (!ReadFullyAt(m_handle.Get(), offset, static_cast<char*>(buffer), count, got)) {
      ThrowFileError(CFileException::hardIO, ::GetLastError(), m_path,
                     "read failed at byte " + std::to_string(offset + got));
    }
    return got;
  }

 private:
  size_t TakeBuffered(char* target, size_t count) {
    const size_t taken = std::min(count, m_readAheadEnd - m_readAheadBegin);
    if (taken > 0) std::memcpy(target, m_readAhead.data() + m_readAheadBegin, taken);
    m_readAheadBegin += taken;
    return taken;
  }

  size_t ReadFromFile(char* target, size_t count) {
    const size_t got = ReadAt(m_filePosition, target, count);
    m_filePosition += got;
    return got;
  }

  std::string m_path;
  UniqueHandle m_handle;
  uint64_t m_length;
  uint64_t m_filePosition = 0;
  ByteBuffer m_readAhead;
  size_t m_readAheadBegin = 0;
  size_t m_readAheadEnd = 0;
};

// ---- replacing --------------------------------------------------------------------------

// Checks, just before new bytes take the target's place, that the target is still the file
// that was read: another program's complete save in the meantime is kept, not overwritten.
void CheckStillExpected(const std::wstring& target, const std::string& path,
                        const std::optional<FileIdentity>& expected) {
  if (!expected) return;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD fileType = 0;
  if (!QueryInformation(target, info, fileType)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ThrowChanged(path);
    ThrowFileError(error, path, "cannot check the file before replacing it");
  }
  if (!IdentityOf(info).IsUnchanged(*expected)) ThrowChanged(path);
}

class Win32ReplacementFile final : public ReplacementFile {
 public:
  Win32ReplacementFile(std::string path, std::string tempPath, HANDLE handle,
                       std::optional<FileIdentity> expected)
      : m_path(std::move(path)),
        m_target(FullPath(Wide(m_path))),
        m_tempPath(FullPath(Wide(tempPath))),
        m_handle(handle),
        m_expected(expected) {
    RegisterTempFile(m_tempPath);
  }

  ~Win32ReplacementFile() override {
    if (!m_committed) {
      m_handle.Reset();
      ::DeleteFileW(m_tempPath.c_str());
      UnregisterTempFile(m_tempPath);
    }
  }

  size_t Read(void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_path,
                   "file is open for writing only");
  }

  void Write(const void* buffer, size_t count) override {
    if (!m_handle.IsOpen()) {
      ThrowFileError(CFileException::genericException, ERROR_INVALID_HANDLE, m_path,
                     "write after the replacement was closed");
    }
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    size_t written = 0;
    const bool complete =
        WriteFully(m_handle.Get(), static_cast<const char*>(buffer), count, written);
    m_written += written;
    if (!complete) ThrowWriteError(::GetLastError(), m_path, m_written);
  }

  uint64_t GetLength() const override { return m_written; }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_path; }

  // May run on a flushing thread, beside other replacements' flushes.
  FileStatus Flush() override {
    if (m_flushed) return FileStatus::Ok();
    if (!m_handle.IsOpen()) {
      return FileStatus::Error(FileStatus::ioError, "cannot write " + m_path, ERROR_INVALID_HANDLE);
    }
    if (!::FlushFileBuffers(m_handle.Get())) {
      const DWORD error = ::GetLastError();
      m_handle.Reset();  // spent: Commit fails
      return ErrorStatus(error, "cannot write " + m_path);
    }
    m_flushed = true;
    return FileStatus::Ok();
  }

  void Commit() override {
    if (m_committed) return;
    if (!m_handle.IsOpen()) {
      ThrowFileError(CFileException::genericException, ERROR_INVALID_HANDLE, m_path,
                     "replacement already failed");
    }
    if (!m_flushed && !::FlushFileBuffers(m_handle.Get())) {
      ThrowWriteError(::GetLastError(), m_path, m_written);
    }
    if (!m_handle.Close()) ThrowWriteError(::GetLastError(), m_path, m_written);
    CheckStillExpected(m_target, m_path, m_expected);
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);

    const DWORD targetAttributes = ::GetFileAttributesW(m_target.c_str());
    if (targetAttributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) ThrowFileError(error, m_path, "cannot replace the file");
      // A new file: the temporary one takes the name, as a plain visible file.
      ::SetFileAttributesW(m_tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::MoveFileExW(m_tempPath.c_str(), m_target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        ThrowFileError(::GetLastError(), m_path, "cannot replace the file");
      }
    } else {
      // A drawing another program holds open is not handed to ReplaceFileW, which tells it
      // only as "unable to remove" (and under wine leaves a file of its own behind).
      {
        UniqueHandle probe(::CreateFileW(m_target.c_str(), GENERIC_READ | DELETE, kNoSharing,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.IsOpen() && IsSharingError(::GetLastError())) {
          ThrowFileError(::GetLastError(), m_path, "cannot replace the file");
        }
      }
      // The drawing's own attributes (ReplaceFileW merges them too; set here so that the
      // hidden mark of the temporary file never survives).
      const DWORD kept = targetAttributes & kKeptAttributes;
      ::SetFileAttributesW(m_tempPath.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept);
      if (!::ReplaceFileW(m_target.c_str(), m_tempPath.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                          nullptr)) {
        const DWORD error = ::GetLastError();
        ::SetFileAttributesW(m_tempPath.c_str(), FILE_ATTRIBUTE_HIDDEN);
        ThrowFileError(error, m_path, "cannot replace the file");
      }
    }
    m_committed = true;
    UnregisterTempFile(m_tempPath);
  }

 private:
  std::string m_path;       // as given, for failures
  std::wstring m_target;    // the file that is replaced
  std::wstring m_tempPath;  // the temporary file next to it
  UniqueHandle m_handle;
  std::optional<FileIdentity> m_expected;
  uint64_t m_written = 0;
  bool m_flushed = false;  // the bytes are on disk (Flush)
  bool m_committed = false;
};

// Marks a rewrite in place for the console handler: a second Ctrl+C waits for it.
class InPlaceWriteScope {
 public:
  InPlaceWriteScope() { g_rewritingInPlace = true; }
  ~InPlaceWriteScope() { g_rewritingInPlace = false; }
  InPlaceWriteScope(const InPlaceWriteScope&) = delete;
  InPlaceWriteScope& operator=(const InPlaceWriteScope&) = delete;
};

// Writes the new bytes over the file's own, so that the file keeps its identity and every
// hard link. The bytes are collected first and written in one go; if that fails, the old
// bytes are put back. Used only when a verified copy of the old bytes exists elsewhere.
class Win32InPlaceFile final : public ReplacementFile {
 public:
  Win32InPlaceFile(std::string path, std::optional<FileIdentity> expected)
      : m_path(std::move(path)), m_expected(expected) {}

  size_t Read(void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_path,
                   "file is open for writing only");
  }

  void Write(const void* buffer, size_t count) override {
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    m_bytes.append(static_cast<const char*>(buffer), count);
  }

  uint64_t GetLength() const override { return m_bytes.size(); }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_path; }

  void Commit() override {
    if (m_committed) return;
    const InPlaceWriteScope holdInterrupts;
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    UniqueHandle file(::CreateFileW(Wide(m_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    kNoSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file.IsOpen()) ThrowFileError(::GetLastError(), m_path, "cannot open for writing");
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.Get(), &info)) {
      ThrowFileError(::GetLastError(), m_path, "cannot open for writing");
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        ::GetFileType(file.Get()) != FILE_TYPE_DISK) {
      ThrowFileError(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_path,
                     "not a regular file");
    }
    if (m_expected && !IdentityOf(info).IsUnchanged(*m_expected)) ThrowChanged(m_path);

    std::string old(static_cast<size_t>(Join64(info.nFileSizeHigh, info.nFileSizeLow)), '\0');
    size_t got = 0;
    if (!ReadFully(file.Get(), old.data(), old.size(), got)) {
      ThrowFileError(::GetLastError(), m_path, "cannot read the old bytes before rewriting");
    }
    old.resize(got);
    if (!WriteAt(file.Get(), m_bytes)) {
      const DWORD error = ::GetLastError();
      WriteAt(file.Get(), old);  // the old bytes back; the backup copy holds them too
      ThrowWriteError(error, m_path, 0);
    }
    if (!file.Close()) ThrowWriteError(::GetLastError(), m_path, m_bytes.size());
    m_committed = true;
  }

 private:
  // Puts `bytes` at the start of the file, cuts it after them and flushes it to disk.
  static bool WriteAt(HANDLE file, const std::string& bytes) {
    LARGE_INTEGER start{};
    size_t written = 0;
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
           WriteFully(file, bytes.data(), bytes.size(), written) && ::SetEndOfFile(file) &&
           ::FlushFileBuffers(file);
  }

  std::string m_path;
  std::optional<FileIdentity> m_expected;
  std::string m_bytes;
  bool m_committed = false;
};

// The reason a file may not be written at all, or nothing.
std::optional<FileStatus> RefuseWriting(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileStatus::Error(FileStatus::notRegular, "cannot create: it is a folder",
                             ERROR_DIRECTORY);
  }
  // The read-only attribute is the owner's word that the drawing must not change.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return FileStatus::Error(FileStatus::accessDenied,
                             "cannot create: the file is read-only (its read-only attribute is set)",
                             ERROR_ACCESS_DENIED);
  }
  return std::nullopt;
}

class Win32FileServices final : public FileServices {
 public:
  std::unique_ptr<CFile> OpenForReading(const std::string& path) override {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ThrowFileError(CFileException::accessDenied, ERROR_DIRECTORY, path,
                     "cannot open for reading: it is a folder");
    }
    // Without sharing: a drawing another program is writing is not read half-written.
    UniqueHandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, kNoSharing, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle.IsOpen()) ThrowFileError(::GetLastError(), path, "cannot open for reading");
    // A console, a pipe or a device is no drawing.
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) {
      throw CFileException(CFileException::accessDenied, 0, path,
                           "cannot open for reading: not a regular file (a device or a pipe)");
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.Get(), &size)) {
      ThrowFileError(::GetLastError(), path, "cannot open for reading");
    }
    return std::make_unique<Win32ReadFile>(path, handle.Release(),
                                           static_cast<uint64_t>(size.QuadPart));
  }

  std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path,
                                                     const ReplaceOptions& options) override {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (const std::optional<FileStatus> refusal = RefuseWriting(attributes)) {
        throw CFileException(CFileException::accessDenied, refusal->OsError(), path,
                             refusal->Message());
      }
    } else {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND || options.inPlace) {
        ThrowFileError(error, path, "cannot create");
      }
    }
    if (options.inPlace) return std::make_unique<Win32InPlaceFile>(path, options.expected);
    std::string tempPath;
    const HANDLE handle = CreateTempFileBeside(path, tempPath);
    if (handle == INVALID_HANDLE_VALUE) {
      ThrowFileError(::GetLastError(), path, "cannot create a temporary file");
    }
    return std::make_unique<Win32ReplacementFile>(path, std::move(tempPath), handle,
                                                  options.expected);
  }

  FileStatus CreateDirectory(const std::string& path) override {
    if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) return FileStatus::Ok();
    return ErrorStatus(::GetLastError(), "cannot create the folder " + path);
  }

  FileStatus CopyFile(const std::string& from, const std::string& to,
                      const std::optional<FileIdentity>& expected) override {
    const std::wstring wideFrom = Wide(from);
    BY_HANDLE_FILE_INFORMATION source;
    DWORD fileType = 0;
    if (!QueryInformation(wideFrom, source, fileType)) {
      return ErrorStatus(::GetLastError(), "cannot open " + from);
    }
    if ((source.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || fileType != FILE_TYPE_DISK) {
      return FileStatus::Error(FileStatus::notRegular, from + " is not a regular file",
                               ERROR_INVALID_FUNCTION);
    }
    if (expected && !IdentityOf(source).IsUnchanged(*expected)) {
      return FileStatus::Error(FileStatus::changed,
                               from + " was written by another program since it was read");
    }
    BY_HANDLE_FILE_INFORMATION existing;
    DWORD existingType = 0;
    if (QueryInformation(Wide(to), existing, existingType) &&
        IdentityOf(existing).IsSameFile(IdentityOf(source))) {
      return FileStatus::Error(FileStatus::sameFile,
                               "the backup copy " + to + " is the drawing itself");
    }

    // The copy is made under a temporary name and takes the name `to` only when it is
    // complete and on disk: an earlier backup copy is never half overwritten.
    std::string tempPath;
    {
      UniqueHandle reserved(CreateTempFileBeside(to, tempPath));
      if (!reserved.IsOpen()) {
        return ErrorStatus(::GetLastError(), "cannot create a file beside " + to);
      }
    }
    const std::wstring wideTemp = Wide(tempPath);
    RegisterTempFile(wideTemp);
    FileStatus result = FileStatus::Ok();
    if (!::CopyFileW(wideFrom.c_str(), wideTemp.c_str(), FALSE)) {
      result = ErrorStatus(::GetLastError(), "cannot copy " + from + " to " + to);
    }
    if (result.IsOk()) result = Flush(wideTemp, to);
    if (result.IsOk() && g_interruptSignal != 0) {
      result = FileStatus::Error(FileStatus::interrupted, "the run was interrupted",
                                 ERROR_OPERATION_ABORTED);
    }
    if (result.IsOk()) {
      // The copy carries the drawing's attributes; the temporary name's hidden mark goes.
      const DWORD kept = source.dwFileAttributes & (kKeptAttributes | FILE_ATTRIBUTE_READONLY);
      ::SetFileAttributesW(wideTemp.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept);
      if (!::MoveFileExW(wideTemp.c_str(), Wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = ErrorStatus(::GetLastError(), "cannot give the copy the name " + to);
      }
    }
    if (!result.IsOk()) {
      ::SetFileAttributesW(wideTemp.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(wideTemp.c_str());
    }
    UnregisterTempFile(wideTemp);
    return result;
  }

  // The replacements of a batch are flushed on several threads at once, beside the preparing
  // of the next batch. (Backup copies are made, flushed and named at once by StartCopy.)
  void FlushTogether(const FlushJobs& jobs, std::vector<FileStatus>& results) override {
    RunFlushJobs<NothingToHold>(jobs, results, kFlushThreads);
  }

  std::unique_ptr<PendingFlush> StartFlushTogether(FlushJobs jobs) override {
    return StartFlushThread(std::move(jobs), [this](const FlushJobs& flushJobs, auto& results) {
      FlushTogether(flushJobs, results);
    });
  }

  void RemoveLeftovers(const std::string& folder) override {
    std::string prefix = folder.empty() ? std::string(".") : folder;
    if (!IsSeparator(prefix.back())) prefix += '\\';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(FullPath(Wide(prefix + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME runStart;
    {
      const std::lock_guard<std::mutex> lock(g_tempMutex);
      runStart = g_runStart;
    }
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const std::string name = Utf8FromUtf16(
          std::u16string_view(reinterpret_cast<const char16_t*>(found.cFileName)));
      const auto writer = static_cast<DWORD>(WriterOfTempName(name, kTempEnd));
      if (writer == 0 || writer == ::GetCurrentProcessId() || ProcessRunning(writer)) continue;
      if (::CompareFileTime(&found.ftLastWriteTime, &runStart) >= 0) continue;
      const std::wstring path = FullPath(Wide(prefix + name));
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }

  bool IsDirectory(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  FileStatus Inspect(const std::string& path, FileInfo& info) override {
    BY_HANDLE_FILE_INFORMATION found;
    DWORD fileType = 0;
    if (!QueryInformation(Wide(path), found, fileType)) {
      return ErrorStatus(::GetLastError(), "cannot open");
    }
    info.identity = IdentityOf(found);
    info.type = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileInfo::Type::directory
                : fileType == FILE_TYPE_DISK                              ? FileInfo::Type::regular
                                                                          : FileInfo::Type::other;
    info.size = Join64(found.nFileSizeHigh, found.nFileSizeLow);
    info.links = found.nNumberOfLinks;
    info.readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return FileStatus::Ok();
  }

  FileStatus PlanRewrite(const std::string& path, RewritePlan& plan) override {
    BY_HANDLE_FILE_INFORMATION found;
    DWORD fileType = 0;
    if (!QueryInformation(Wide(path), found, fileType)) {
      return ErrorStatus(::GetLastError(), "cannot create");
    }
    if (const std::optional<FileStatus> refusal = RefuseWriting(found.dwFileAttributes)) {
      return *refusal;
    }
    if (fileType != FILE_TYPE_DISK) {
      return FileStatus::Error(FileStatus::notRegular, "cannot create: not a regular file",
                               ERROR_INVALID_FUNCTION);
    }
    plan = RewritePlan{};
    if (found.nNumberOfLinks > 1) {
      plan.whyInPlace = "it has " + std::to_string(found.nNumberOfLinks) + " hard links";
    } else if (!CheckCanCreateIn(FolderOf(path)).IsOk()) {
      plan.whyInPlace = "its folder does not let new files be created";
    }
    plan.inPlace = !plan.whyInPlace.empty();
    return FileStatus::Ok();
  }

  FileStatus CheckCanCreateIn(const std::string& folder) override {
    const std::string probePath = (folder.empty() ? std::string(".") : folder) + "\\probe";
    std::string tempPath;
    UniqueHandle probe(CreateTempFileBeside(probePath, tempPath));
    if (!probe.IsOpen()) return ErrorStatus(::GetLastError(), "cannot create files in " + folder);
    probe.Reset();
    ::DeleteFileW(Wide(tempPath).c_str());
    return FileStatus::Ok();
  }

  bool Interrupted() override { return g_interruptSignal != 0; }

 private:
  // Flushes a finished copy to disk.
  static FileStatus Flush(const std::wstring& path, const std::string& name) {
    UniqueHandle copy(::CreateFileW(path.c_str(), GENERIC_WRITE, kNoSharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.IsOpen() || !::FlushFileBuffers(copy.Get()) || !copy.Close()) {
      return ErrorStatus(::GetLastError(), "cannot write " + name);
    }
    return FileStatus::Ok();
  }
};

}  // namespace

FileServices& FileServices::Native() {
  static Win32FileServices services;
  return services;
}

InterruptScope::InterruptScope() {
  g_interruptSignal = 0;
  {
    const std::lock_guard<std::mutex> lock(g_tempMutex);
    g_runStart = Now();
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  g_scopeActive = true;
}

namespace {

void RestoreInterruptHandling() {
  if (!g_scopeActive.exchange(false)) return;
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

}  // namespace

InterruptScope::~InterruptScope() {
  RestoreInterruptHandling();
  g_interruptSignal = 0;
}

int InterruptScope::Signal() const { return g_interruptSignal; }

void InterruptScope::RaiseAgain() {
  const int signalNumber = g_interruptSignal;
  RestoreInterruptHandling();
  g_interruptSignal = 0;
  // What the event would have done without the scope: end the process.
  if (signalNumber != 0) ::ExitProcess(static_cast<UINT>(128 + signalNumber));
}

}  // namespace jww
