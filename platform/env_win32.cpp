// The Env of Windows: handles opened by wide paths (UTF-8 inside, UTF-16 at the API, full
// paths with the \\?\ prefix where a path is too long for the plain form), each call one
// system call or a few, the system's error number and words in every failure. A drawing is
// opened so that no other program may write it while it is held (and one another program is
// writing fails as "in use"). A new version is given the drawing's creation time, ACL and
// streams before it takes the name, and takes it in one rename: ReplaceFileW is not used,
// since it moves the replaced file out of the name before the new one takes it (under wine it
// deletes it), and a death between the two would leave the name empty.

// rand_s, the fallback of the random names.
#define _CRT_RAND_S

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/file_identity_win32.h"
#include "platform/interrupts_win32.h"
#include "platform/sync_threads.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

using win32::ApiPath;
using win32::ErrorStatus;
using win32::FullApiPath;
using win32::FullPath;
using win32::kShareAll;
using win32::KindFromError;
using win32::LastError;
using win32::Narrow;
using win32::PlainPath;
using win32::UniqueHandle;
using win32::Wide;

// Attributes a backup copy takes from its drawing: not the hidden one, so that every backup
// shows in its folder.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Attributes a new version takes from the file it replaces (the hidden mark CreateNew gave it
// goes unless the replaced file had it too).
constexpr DWORD kReplacedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr size_t kCopyChunk = size_t{1} << 20;
// ReadFile and WriteFile take at most a DWORD of bytes at a time.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// FILETIME counts 100-nanosecond steps from 1601; FileInfo counts nanoseconds from 1970.
constexpr int64_t kFileTimeAt1970 = 116444736000000000;

uint64_t Join64(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

int64_t NanosecondsSince1970(const FILETIME& time) {
  const auto steps = static_cast<int64_t>(Join64(time.dwHighDateTime, time.dwLowDateTime));
  return (steps - kFileTimeAt1970) * 100;
}

// What an open handle names. `linkItself`: a name-surrogate reparse point (a symbolic link, a
// junction) is told as a link; other reparse points (cloud placeholders, deduplicated files)
// are the files they stand for.
Result<FileInfo> InfoOfHandle(HANDLE handle, bool linkItself) {
  BY_HANDLE_FILE_INFORMATION found;
  if (!::GetFileInformationByHandle(handle, &found)) {
    return LastError("cannot read the file's attributes");
  }
  FileInfo info;
  info.id = FileId{found.dwVolumeSerialNumber, Join64(found.nFileIndexHigh, found.nFileIndexLow)};
  info.size = Join64(found.nFileSizeHigh, found.nFileSizeLow);
  info.modifiedNs = NanosecondsSince1970(found.ftLastWriteTime);
  info.links = found.nNumberOfLinks;
  const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // On a folder the read-only attribute tells something else (a folder with its own view).
  info.nobodyMayWrite = !directory && (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  bool link = false;
  if (linkItself && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    link = !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
           IsReparseTagNameSurrogate(tag.ReparseTag);
  }
  if (link) {
    info.type = FileInfo::Type::symlink;
  } else if (directory) {
    info.type = FileInfo::Type::directory;
  } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
    info.type = FileInfo::Type::regular;
  } else {
    info.type = FileInfo::Type::other;
  }
  return info;
}

// A handle that reads only the attributes: it conflicts with no other program's handle,
// whatever that one shares. Folders open too.
HANDLE OpenForAttributes(const std::wstring& path, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

Result<FileInfo> InfoOfPath(const std::string& path, bool linkItself) {
  UniqueHandle handle(OpenForAttributes(ApiPath(path), linkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
  if (!handle.IsOpen()) return LastError("cannot open");
  return InfoOfHandle(handle.Get(), linkItself);
}

// Reads up to `count` bytes at `offset`, fewer only at the end of the file; false on an error.
// Every read names its offset, so the handle's own position plays no part.
bool ReadAt(HANDLE handle, uint64_t offset, char* buffer, size_t count, size_t& done) {
  done = 0;
  while (done < count) {
    const auto chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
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

bool WriteAt(HANDLE handle, uint64_t offset, const char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const auto chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    const uint64_t position = offset + done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD put = 0;
    if (!::WriteFile(handle, buffer + done, chunk, &put, &at)) return false;
    done += put;
  }
  return true;
}

class Win32File final : public File {
 public:
  // Reads ahead in blocks this large: the archive asks for 4096 bytes at a time, and one system
  // call per block instead of per buffer is what keeps loading near the plain read.
  static constexpr size_t kReadAhead = size_t{1} << 20;
  static constexpr size_t kDirectRead = size_t{64} << 10;

  Win32File(std::string path, HANDLE handle) : m_path(std::move(path)), m_handle(handle) {}

  const std::string& Path() const override { return m_path; }
  HANDLE Handle() const { return m_handle.Get(); }

  Result<size_t> Read(void* buffer, size_t count) override {
    char* target = static_cast<char*>(buffer);
    size_t done = TakeBuffered(target, count);
    if (done == count) return done;
    // A large request goes to the file directly: through the block it would be copied twice.
    if (count - done >= kDirectRead) {
      size_t got = 0;
      if (!ReadAt(m_handle.Get(), m_position, target + done, count - done, got)) {
        return ReadFailed(m_position + got);
      }
      m_position += got;
      return done + got;
    }
    if (!m_block) m_block.reset(new char[kReadAhead]);
    size_t got = 0;
    if (!ReadAt(m_handle.Get(), m_position, m_block.get(), kReadAhead, got)) {
      return ReadFailed(m_position + got);
    }
    m_blockBegin = 0;
    m_blockEnd = got;
    return done + TakeBuffered(target + done, count - done);
  }

  Status Write(const void* buffer, size_t count) override {
    DropBuffered();
    if (!WriteAt(m_handle.Get(), m_position, static_cast<const char*>(buffer), count)) {
      return LastError("cannot write");
    }
    m_position += count;
    return Status::Ok();
  }

  Status SeekTo(uint64_t offset) override {
    DropBuffered();
    m_position = offset;
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(m_handle.Get(), end, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(m_handle.Get())) {
      return LastError("cannot cut the file to its new length");
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (!::FlushFileBuffers(m_handle.Get())) return LastError("cannot flush");
    return Status::Ok();
  }

  Result<FileInfo> Info() override { return InfoOfHandle(m_handle.Get(), false); }

  Status Close() override {
    if (!m_handle.Close()) return LastError("cannot write");
    return Status::Ok();
  }

 private:
  Status ReadFailed(uint64_t at) { return LastError("read failed at byte " + std::to_string(at)); }

  // The bytes read ahead lie at m_position onwards; taking them moves it on.
  size_t TakeBuffered(char* target, size_t count) {
    const size_t taken = std::min(count, m_blockEnd - m_blockBegin);
    if (taken > 0) std::memcpy(target, m_block.get() + m_blockBegin, taken);
    m_blockBegin += taken;
    m_position += taken;
    return taken;
  }

  void DropBuffered() { m_blockBegin = m_blockEnd = 0; }

  std::string m_path;
  UniqueHandle m_handle;
  // The read-ahead block, made at the first small read and never cleared: clearing it would
  // cost more than reading a small drawing into it.
  std::unique_ptr<char[]> m_block;
  size_t m_blockBegin = 0;
  size_t m_blockEnd = 0;
  // Where the caller's next read or write begins.
  uint64_t m_position = 0;
};

Win32File& Win32(File& file) { return static_cast<Win32File&>(file); }

// What a handle that is not a regular file names, for the failure that refuses it.
const char* KindOfHandle(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return "a device";
    case FILE_TYPE_PIPE:
      return "a pipe";
    default:
      return "an unknown kind of file";
  }
}

Status NotRegular(const std::string& what, const char* kind, DWORD error) {
  return Status::Error(Status::notRegular, what + ": not a regular file (" + kind + ")",
                       static_cast<int>(error));
}

// Sets the attributes of a file by its path; false (the last error set) on a failure.
bool SetAttributes(const std::wstring& path, DWORD attributes) {
  return ::SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) != 0;
}

// Runs `call` (a removal or a rename onto `path`) and, when the read-only attribute of the file
// at `path` refused it, once more without that attribute: as on POSIX, a file's own
// permissions do not keep its name from being removed or replaced. The attribute is put back
// when the second try fails too.
bool PastReadOnly(const std::wstring& path, const std::function<bool()>& call) {
  if (call()) return true;
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::SetLastError(error);
    return false;
  }
  if (!SetAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
    ::SetLastError(error);
    return false;
  }
  if (call()) return true;
  const DWORD again = ::GetLastError();
  ::SetFileAttributesW(path.c_str(), attributes);
  ::SetLastError(again);
  return false;
}

bool MoveReplacing(const std::wstring& from, const std::wstring& to) {
  return PastReadOnly(to, [&] {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// Random bytes from the system's generator (rand_s where that fails, which asks the same one).
void FillRandom(unsigned char* bytes, size_t count) {
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return;
  }
  for (size_t k = 0; k < count; ++k) {
    unsigned int value = 0;
    rand_s(&value);
    bytes[k] = static_cast<unsigned char>(value);
  }
}

std::string HexOf(const unsigned char* bytes, size_t count, size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t k = 0; k < count; ++k) {
    hex += kDigits[bytes[k] >> 4];
    hex += kDigits[bytes[k] & 15];
  }
  hex.resize(digits);
  return hex;
}

class Win32Lock final : public Lock {
 public:
  explicit Win32Lock(HANDLE handle) : m_handle(handle) {}  // closing the handle releases the lock

 private:
  UniqueHandle m_handle;
};

class Win32Hold final : public InterruptHold {
 private:
  win32::HeldInterrupts m_held;
};

// The console's control handler runs on a thread of the system's own: the threads that flush
// have nothing to hold back.
void StartPlainly(const std::function<void()>& start) { start(); }

class Win32Env final : public Env {
 public:
  Result<std::unique_ptr<File>> OpenForReading(const std::string& path) override {
    // Others may read it meanwhile, but not write it: a file another program has open for
    // writing fails at once (inUse), and no program can open it for writing until it is closed.
    return OpenRegular(path, GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_SEQUENTIAL_SCAN,
                       "cannot open for reading");
  }

  Result<std::unique_ptr<File>> OpenForUpdate(const std::string& path) override {
    return OpenRegular(path, GENERIC_READ | GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL,
                       "cannot open for writing");
  }

  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    // Hidden, as every file the program makes for itself is until it takes a name of a user's.
    return Create(path, FILE_ATTRIBUTE_HIDDEN);
  }

  Result<std::unique_ptr<File>> CreateNewForUser(const std::string& path) override {
    return Create(path, FILE_ATTRIBUTE_NORMAL);
  }

  // A new file of that name, never an existing one.
  Result<std::unique_ptr<File>> Create(const std::string& path, DWORD attributes) {
    const std::wstring wide = ApiPath(path);
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      // A folder of that name refuses the file as "access denied": the name is taken.
      if (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = ERROR_ALREADY_EXISTS;
      }
      return ErrorStatus(error, "cannot create");
    }
    return std::unique_ptr<File>(std::make_unique<Win32File>(path, handle));
  }

  Status CopyForBackup(File& fromFile, File& toFile) override {
    const HANDLE from = Win32(fromFile).Handle();
    BY_HANDLE_FILE_INFORMATION source;
    if (!::GetFileInformationByHandle(from, &source)) return LastError("cannot read the file's attributes");
    std::vector<char> chunk(kCopyChunk);
    for (uint64_t offset = 0;;) {
      size_t got = 0;
      if (!ReadAt(from, offset, chunk.data(), chunk.size(), got)) return LastError("cannot copy the bytes");
      if (got == 0) break;
      if (Status put = toFile.Write(chunk.data(), got); !put.IsOk()) return put;
      offset += got;
    }
    // The times as they are now, and the attributes but the hidden one (the new file's own
    // hidden mark goes with them).
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = source.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(source.ftCreationTime.dwHighDateTime);
    basic.LastAccessTime.LowPart = source.ftLastAccessTime.dwLowDateTime;
    basic.LastAccessTime.HighPart = static_cast<LONG>(source.ftLastAccessTime.dwHighDateTime);
    basic.LastWriteTime.LowPart = source.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(source.ftLastWriteTime.dwHighDateTime);
    const DWORD attributes = source.dwFileAttributes & kCopiedAttributes;
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!::SetFileInformationByHandle(Win32(toFile).Handle(), FileBasicInfo, &basic, sizeof basic)) {
      return LastError("cannot set the times and attributes of the copy");
    }
    return Status::Ok();
  }

  // The attributes go with the name (ReplaceFile); the owner stays this user's, who made the
  // file.
  Status GiveIdentityOf(const std::string& original, File& to) override {
    return win32::GiveIdentity(ApiPath(original), Win32(to).Handle(), FullApiPath(to.Path()));
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (!MoveReplacing(ApiPath(from), ApiPath(to))) return LastError("cannot rename");
    return Status::Ok();
  }

  Status ReplaceFile(const std::string& newFile, const std::string& target) override {
    const std::wstring replacement = ApiPath(newFile);
    const std::wstring replaced = ApiPath(target);
    const DWORD targetAttributes = ::GetFileAttributesW(replaced.c_str());
    if (targetAttributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return ErrorStatus(error, "cannot replace the file");
    } else {
      // A file another program holds: "in use", as plainly as opening it would say, before
      // anything changes.
      UniqueHandle probe(::CreateFileW(replaced.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (!probe.IsOpen()) return LastError("cannot replace the file");
    }
    const DWORD kept =
        targetAttributes == INVALID_FILE_ATTRIBUTES ? 0 : targetAttributes & kReplacedAttributes;
    if (!SetAttributes(replacement, kept)) return LastError("cannot replace the file");
    if (!MoveReplacing(replacement, replaced)) {
      const DWORD error = ::GetLastError();
      SetAttributes(replacement, FILE_ATTRIBUTE_HIDDEN);  // still the program's own
      return ErrorStatus(error, "cannot replace the file");
    }
    return Status::Ok();
  }

  Status LinkOpenFile(File&, const std::string&) override {
    // Never asked for here: OnLocalFileSystem is false on Windows.
    return ErrorStatus(ERROR_NOT_SUPPORTED, "cannot give the file a second name");
  }

  Status Remove(const std::string& path) override {
    const std::wstring wide = ApiPath(path);
    if (!PastReadOnly(wide, [&] { return ::DeleteFileW(wide.c_str()) != 0; })) {
      return LastError("cannot remove");
    }
    return Status::Ok();
  }

  Status MakeFolder(const std::string& path) override {
    if (!::CreateDirectoryW(ApiPath(path).c_str(), nullptr)) return LastError("cannot create the folder");
    return Status::Ok();
  }

  // Renames are written through (MOVEFILE_WRITE_THROUGH) and NTFS journals its names: there is
  // no folder to flush.
  Status SyncFolder(const std::string&) override { return Status::Ok(); }

  Result<FileInfo> Info(const std::string& path) override { return InfoOfPath(path, false); }

  Result<FileInfo> LinkInfo(const std::string& path) override { return InfoOfPath(path, true); }

  Result<std::vector<std::string>> List(const std::string& folder) override {
    std::wstring pattern = FullApiPath(folder.empty() ? std::string(".") : folder);
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // A root folder has no "." and "..": empty, it has nothing to find.
      if (error == ERROR_FILE_NOT_FOUND) return names;
      return ErrorStatus(error, "cannot list the folder");
    }
    do {
      const std::wstring_view name(found.cFileName);
      if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return ErrorStatus(error, "cannot list the folder");
    return names;
  }

  Result<std::string> RealPath(const std::string& path) override {
    const std::wstring wide = ApiPath(path);
    UniqueHandle handle(OpenForAttributes(wide));
    if (!handle.IsOpen()) {
      const DWORD error = ::GetLastError();
      if (KindFromError(error) == Status::notFound) return ErrorStatus(error, "cannot resolve the path");
    } else {
      std::wstring resolved(MAX_PATH, L'\0');
      for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), resolved.data(),
                                                          static_cast<DWORD>(resolved.size()),
                                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) break;
        if (length < resolved.size()) {
          resolved.resize(length);
          return PlainPath(resolved);
        }
        resolved.resize(length);
      }
    }
    // A share or a device without a DOS name for its volume: the full path as written.
    return PlainPath(FullPath(wide));
  }

  // Windows gives a new file no owner of the caller's choosing: the replaced file's owner and
  // ACL travel with ReplaceFile.
  bool CanGiveOwner(const FileInfo&) override { return true; }

  Status CheckMayWrite(const std::string& path) override {
    const std::wstring wide = ApiPath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError("cannot write");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return Status::Error(Status::accessDenied,
                           "cannot write: the file is read-only (its read-only attribute is set)",
                           ERROR_ACCESS_DENIED);
    }
    // Not a probe: the caller may hold the file open, and a handle for writing would conflict
    // with its own.
    return win32::CheckAccess(wide, GENERIC_WRITE, "cannot write");
  }

  Status CheckMayCreateIn(const std::string& folder) override {
    // A probe, which the system answers truly for a share's and a medium's own rules too: a
    // hidden file of a fresh name, gone when its handle closes (also when the process dies).
    std::string probe = folder.empty() ? std::string(".") : folder;
    if (probe.back() != '\\' && probe.back() != '/') probe += '\\';
    probe += ".tav1-probe-" + RandomHex(16);
    UniqueHandle handle(::CreateFileW(ApiPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!handle.IsOpen()) return LastError("cannot create files in the folder");
    return Status::Ok();
  }

  // A kept backup (a second name of the drawing's own file) is not made on Windows: the new
  // version goes in through ReplaceFile, which needs the drawing's name free of other names'
  // handles.
  bool OnLocalFileSystem(File&) override { return false; }

  uint32_t CurrentUser() override { return 0; }

  Result<std::unique_ptr<Lock>> TryLock(const std::string& path) override {
    // Shared for everything: only the lock on its first byte is exclusive. Hidden, as the
    // program's own files are.
    UniqueHandle handle(::CreateFileW(ApiPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!handle.IsOpen()) return LastError("cannot open the lock file");
    OVERLAPPED at{};
    if (!::LockFileEx(handle.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
        return Status::Error(Status::busy, "another run holds the lock", static_cast<int>(error));
      }
      return ErrorStatus(error, "cannot lock");
    }
    return std::unique_ptr<Lock>(std::make_unique<Win32Lock>(handle.Release()));
  }

  std::vector<Status> SyncAll(const std::vector<File*>& files) override {
    return SyncOnThreads(files, StartPlainly);
  }

  std::unique_ptr<PendingSyncs> StartSyncAll(std::vector<File*> files) override {
    return StartSyncThread(
        std::move(files), [this](const std::vector<File*>& all) { return SyncAll(all); }, StartPlainly);
  }

  bool Interrupted() override { return win32::InterruptSignal() != 0; }

  std::unique_ptr<InterruptHold> HoldInterrupts() override { return std::make_unique<Win32Hold>(); }

  void Pause(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  std::string RandomHex(size_t digits) override {
    std::vector<unsigned char> bytes((digits + 1) / 2);
    FillRandom(bytes.data(), bytes.size());
    return HexOf(bytes.data(), bytes.size(), digits);
  }

 private:
  Result<std::unique_ptr<File>> OpenRegular(const std::string& path, DWORD access, DWORD share,
                                            DWORD flags, const std::string& what) {
    const std::wstring wide = ApiPath(path);
    UniqueHandle handle(::CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.IsOpen()) {
      const DWORD error = ::GetLastError();
      // A folder refuses to open as a file with "access denied": told as what it is.
      const DWORD attributes = error == ERROR_ACCESS_DENIED ? ::GetFileAttributesW(wide.c_str())
                                                            : INVALID_FILE_ATTRIBUTES;
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return NotRegular(what, "a folder", ERROR_DIRECTORY);
      }
      return ErrorStatus(error, what);
    }
    // A console, a pipe or a device is no drawing: it could wait forever or never end.
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) {
      return NotRegular(what, KindOfHandle(handle.Get()), ERROR_INVALID_FUNCTION);
    }
    return std::unique_ptr<File>(std::make_unique<Win32File>(path, handle.Release()));
  }
};

}  // namespace

Env& Env::Native() {
  static Win32Env env;
  return env;
}

}  // namespace platform
