// FileServices on POSIX: plain descriptors, replacement through a temporary file in the
// target's folder renamed over it (or, where a new file could not keep the drawing's identity,
// a rewrite in place), copies that keep permission bits, times and extended attributes, and
// the interrupt signals that end a run between two files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "format/byte_buffer.h"
#include "format/exceptions.h"
#include "format/file_services.h"
#include "format/flush_thread.h"
#include "format/local_file_system_posix.h"
#include "format/released_files_posix.h"
#include "format/temp_name.h"

namespace jww {
namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kDefaultNewFileMode = 0666;
constexpr size_t kCopyChunkSize = 1 << 16;
constexpr mode_t kAnyoneMayWrite = 0222;
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The interrupt state, shared with the signal handler: the first signal is noted, a second
// one removes the temporary files being written and ends the process. A batch has many
// temporary files at once (its backup copies and replacements), each in one slot; the paths
// are allocated outside the handler, which only reads them. Only the thread that runs the
// batch takes the signals (the flushing threads hold them back), so a slot is never emptied
// while the handler reads it.
volatile sig_atomic_t g_interruptSignal = 0;
constexpr size_t kTempSlots = 1024;
std::atomic<char*> g_tempPaths[kTempSlots];
struct sigaction g_savedActions[std::size(kInterruptSignals)];
bool g_scopeActive = false;

struct timespec Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// When the run began (the last InterruptScope, or the process): only temporary files written
// before it can be leftovers of an earlier run.
struct timespec g_runStart = Now();

extern "C" void OnInterruptSignal(int signalNumber) {
  if (g_interruptSignal != 0) {
    for (auto& slot : g_tempPaths) {
      if (const char* path = slot.load()) ::unlink(path);
    }
    ::_exit(128 + signalNumber);
  }
  g_interruptSignal = signalNumber;
}

// Notes a temporary file that a second interrupt removes before the process ends; the slot's
// number, or kTempSlots when every slot is taken (the file is then left to a later run, which
// recognises it by its name).
size_t RegisterTempFile(const std::string& path) {
  for (size_t k = 0; k < kTempSlots; ++k) {
    if (g_tempPaths[k].load() != nullptr) continue;
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    char* expected = nullptr;
    if (g_tempPaths[k].compare_exchange_strong(expected, copy)) return k;
    delete[] copy;
  }
  return kTempSlots;
}

void UnregisterTempFile(size_t slot) {
  if (slot >= kTempSlots) return;
  delete[] g_tempPaths[slot].exchange(nullptr);
}

// Holds the interrupt signals back while a file is rewritten in place: they are delivered
// (and noted) when it is over, so the file is old or new but never half written.
class ScopedSignalBlock {
 public:
  ScopedSignalBlock() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signalNumber : kInterruptSignals) sigaddset(&blocked, signalNumber);
    ::sigprocmask(SIG_BLOCK, &blocked, &m_saved);
  }
  ~ScopedSignalBlock() { ::sigprocmask(SIG_SETMASK, &m_saved, nullptr); }
  ScopedSignalBlock(const ScopedSignalBlock&) = delete;
  ScopedSignalBlock& operator=(const ScopedSignalBlock&) = delete;

 private:
  sigset_t m_saved;
};

CFileException::Cause CauseFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return CFileException::accessDenied;
    case EMFILE:
    case ENFILE:
      return CFileException::tooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
      return CFileException::diskFull;
    case EIO:
      return CFileException::hardIO;
    case EBUSY:
    case ETXTBSY:
      return CFileException::sharingViolation;
    default:
      return CFileException::genericException;
  }
}

[[noreturn]] void ThrowFileError(CFileException::Cause cause, int error, const std::string& path,
                                 std::string_view what) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  throw CFileException(cause, error, path, std::move(message));
}

[[noreturn]] void ThrowFileError(int error, const std::string& path, std::string_view what) {
  ThrowFileError(CauseFromErrno(error), error, path, what);
}

[[noreturn]] void ThrowInterrupted(const std::string& path) {
  throw CFileException(CFileException::genericException, EINTR, path,
                       "the run was interrupted; the file was left as it was");
}

[[noreturn]] void ThrowChanged(const std::string& path) {
  throw CFileException(CFileException::sharingViolation, 0, path,
                       "the file was written by another program since it was read; "
                       "it was left as that program wrote it");
}

FileStatus::Kind KindFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileStatus::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileStatus::accessDenied;
    case EISDIR:
      return FileStatus::notRegular;
    case ENOTDIR:
    case EEXIST:
      return FileStatus::notDirectory;
    case ENOSPC:
    case EDQUOT:
      return FileStatus::diskFull;
    case EINTR:
      return FileStatus::interrupted;
    default:
      return FileStatus::ioError;
  }
}

// A failure with the system's error text after `what`.
FileStatus ErrnoStatus(int error, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  return FileStatus::Error(KindFromErrno(error), std::move(message), error);
}

FileIdentity IdentityOf(const struct stat& status) {
  return FileIdentity(
      static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
      static_cast<uint64_t>(status.st_size),
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
}

bool NobodyMayWrite(const struct stat& status) { return (status.st_mode & kAnyoneMayWrite) == 0; }

bool InMyGroups(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether this process can give a file it creates the owner and group of `status`.
bool CanGiveOwnership(const struct stat& status) {
  if (::geteuid() == 0) return true;
  return status.st_uid == ::geteuid() && InMyGroups(status.st_gid);
}

// Extended attributes that make up a file's identity: a failure to set them fails the copy.
// Others (security labels, trusted attributes) are copied where the system allows it.
bool IsIdentityAttribute(std::string_view name) {
  return name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
}

// Copies every extended attribute (the ACL among them) of `fromFd` or, when it is negative, of
// the file at `fromPath` onto `toFd`. With `tolerateUnsupported`, a destination that cannot
// hold extended attributes at all is accepted (a backup folder on another file system).
FileStatus CopyAttributes(int fromFd, const std::string& fromPath, int toFd,
                          bool tolerateUnsupported) {
  const auto list = [&](char* buffer, size_t size) {
    return fromFd >= 0 ? ::flistxattr(fromFd, buffer, size)
                       : ::listxattr(fromPath.c_str(), buffer, size);
  };
  const auto get = [&](const char* name, void* buffer, size_t size) {
    return fromFd >= 0 ? ::fgetxattr(fromFd, name, buffer, size)
                       : ::getxattr(fromPath.c_str(), name, buffer, size);
  };
  std::vector<char> names;
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return FileStatus::Ok();
      return ErrnoStatus(errno, "cannot list the extended attributes");
    }
    if (size == 0) return FileStatus::Ok();
    names.resize(static_cast<size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return ErrnoStatus(errno, "cannot list the extended attributes");
  }
  std::vector<char> value;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    ssize_t size = get(name, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<size_t>(size));
      size = get(name, value.data(), value.size());
    }
    const bool identity = IsIdentityAttribute(name);
    if (size < 0) {
      if (!identity) continue;
      return ErrnoStatus(errno, std::string("cannot read the extended attribute ") + name);
    }
    if (::fsetxattr(toFd, name, value.data(), static_cast<size_t>(size), 0) != 0) {
      if (!identity || (tolerateUnsupported && errno == ENOTSUP)) continue;
      return ErrnoStatus(errno, std::string("cannot set the extended attribute ") + name);
    }
  }
  return FileStatus::Ok();
}

[[noreturn]] void ThrowWriteError(int error, const std::string& path, uint64_t offset) {
  const auto cause =
      error == ENOSPC || error == EDQUOT ? CFileException::diskFull : CFileException::hardIO;
  ThrowFileError(cause, error, path, "write failed at byte " + std::to_string(offset));
}

// A descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  // Closes now and reports whether the close succeeded (errno is kept on failure).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset() {
    if (m_fd >= 0) {
      const int savedErrno = errno;
      ::close(m_fd);
      errno = savedErrno;
    }
    m_fd = -1;
  }

 private:
  int m_fd;
};

// Reads up to `count` bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFully(int fd, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, buffer + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Reads up to `count` bytes at `offset` without moving the file's position, fewer only at the
// end of the file; -1 on an error.
ssize_t ReadFullyAt(int fd, uint64_t offset, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Writes all `count` bytes; false on an error (errno tells which). `written` counts the bytes
// that went out, also when it fails.
bool WriteFully(int fd, const char* buffer, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t put = ::write(fd, buffer + written, count - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(put);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Temporary files: ".NAME.tav1-PID.XXXXXX" (see format/temp_name.h), NAME cut to 200 bytes,
// XXXXXX from mkstemp.
std::string TempTemplateFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return prefix + "." + name.substr(0, kMaxTempBaseName) + std::string(kTempMark) +
         std::to_string(::getpid()) + ".XXXXXX";
}

// What a path that is not a regular file names, for the message that refuses it.
const char* FileKindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind of file";
}

// A replaced symbolic link keeps pointing at the file it named: the file is replaced instead.
std::string ResolveLink(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Makes a rename in `folder` durable. A failure here cannot be undone any more, so it is not
// reported: the rename itself has happened.
void SyncFolder(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) ::fsync(dir.Get());
}

// Reads ahead in large blocks: the archive asks for its 4096-byte buffer at a time, and one
// system call per block instead of per buffer is what keeps loading near the plain read.
class PosixReadFile final : public CFile {
 public:
  static constexpr size_t kReadAheadBytes = size_t{1} << 20;
  static constexpr size_t kDirectReadBytes = size_t{64} << 10;

  PosixReadFile(std::string path, int fd, uint64_t length)
      : m_path(std::move(path)), m_fd(fd), m_length(length) {}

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
    // Made at the first small read only: a caller that reads the whole file at once never
    // pays for the block's memory.
    if (m_readAhead.empty()) m_readAhead.resize(readAheadSize);
    m_readAheadBegin = 0;
    m_readAheadEnd = ReadFromFile(m_readAhead.data(), m_readAhead.size());
    return done + TakeBuffered(target + done, count - done);
  }

  void Write(const void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, EBADF, m_path, "file is open for reading only");
  }

  uint64_t GetLength() const override { return m_length; }
  void Close() override { m_fd.Reset(); }
  const std::string& GetFilePath() const override { return m_path; }

  bool ReadsAtOffsets() const override { return true; }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    const ssize_t got = ReadFullyAt(m_fd.Get(), offset, static_cast<char*>(buffer), count);
    if (got < 0) {
      const int error = errno;
      ThrowFileError(CFileException::hardIO, error, m_path,
                     "read failed at or after byte " + std::to_string(offset));
    }
    return static_cast<size_t>(got);
  }

 private:
  size_t TakeBuffered(char* target, size_t count) {
    const size_t taken = std::min(count, m_readAheadEnd - m_readAheadBegin);
    if (taken > 0) std::memcpy(target, m_readAhead.data() + m_readAheadBegin, taken);
    m_readAheadBegin += taken;
    return taken;
  }

  size_t ReadFromFile(char* target, size_t count) {
    const ssize_t got = ReadFully(m_fd.Get(), target, count);
    if (got < 0) {
      const int error = errno;
      ThrowFileError(CFileException::hardIO, error, m_path,
                     "read failed at byte " + std::to_string(m_filePosition));
    }
    m_filePosition += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }

  std::string m_path;
  UniqueFd m_fd;
  uint64_t m_length;
  uint64_t m_filePosition = 0;  // bytes taken from the file so far
  ByteBuffer m_readAhead;
  size_t m_readAheadBegin = 0;
  size_t m_readAheadEnd = 0;
};

// Checks, just before new bytes take the target's place, that the target is still the file
// that was read: another program's complete save in the meantime is kept, not overwritten.
void CheckStillExpected(const std::string& target, const std::string& path,
                        const std::optional<FileIdentity>& expected) {
  if (!expected) return;
  struct stat status;
  if (::stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT) ThrowChanged(path);
    ThrowFileError(errno, path, "cannot check the file before replacing it");
  }
  if (!IdentityOf(status).IsUnchanged(*expected)) ThrowChanged(path);
}

class PosixReplacementFile final : public ReplacementFile {
 public:
  PosixReplacementFile(std::string path, std::string target, std::string tempPath, int fd,
                       std::optional<FileIdentity> expected)
      : m_path(std::move(path)),
        m_target(std::move(target)),
        m_tempPath(std::move(tempPath)),
        m_fd(fd),
        m_expected(expected),
        m_umask(CurrentUmask()) {
    m_slot = RegisterTempFile(m_tempPath);
  }

  ~PosixReplacementFile() override {
    if (!m_committed) {
      m_fd.Reset();
      ::unlink(m_tempPath.c_str());
      UnregisterTempFile(m_slot);
    }
  }

  size_t Read(void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, EBADF, m_path, "file is open for writing only");
  }

  void Write(const void* buffer, size_t count) override {
    if (!m_fd.IsOpen()) {
      ThrowFileError(CFileException::genericException, EBADF, m_path,
                     "write after the replacement was closed");
    }
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    size_t written;
    const bool complete = WriteFully(m_fd.Get(), static_cast<const char*>(buffer), count, written);
    m_written += written;
    if (!complete) ThrowWriteError(errno, m_path, m_written);
    StartWriteBack();
  }

  uint64_t GetLength() const override { return m_written; }
  // The temporary file stays open for Flush(), which closes it.
  void Close() override {}
  const std::string& GetFilePath() const override { return m_path; }

  // May run on a flushing thread: touches only this replacement's own file.
  FileStatus Flush() override {
    if (m_flushed) return FileStatus::Ok();
    if (!m_fd.IsOpen()) {
      return FileStatus::Error(FileStatus::ioError, "replacement already failed", EBADF);
    }
    try {
      GiveTargetsIdentity();
    } catch (const CFileException& failure) {
      m_fd.Reset();
      return FileStatus::Error(FileStatus::accessDenied, failure.what(), failure.m_lOsError);
    }
    const auto writeFailed = [&](int error) {
      m_fd.Reset();
      return FileStatus::Error(
          error == ENOSPC || error == EDQUOT ? FileStatus::diskFull : FileStatus::ioError,
          "write failed at byte " + std::to_string(m_written) + ": " + std::strerror(error),
          error);
    };
    if (::fsync(m_fd.Get()) != 0) return writeFailed(errno);
    // Some file systems report a failed write-back only when the file is closed.
    if (!m_fd.Close()) return writeFailed(errno);
    m_flushed = true;
    return FileStatus::Ok();
  }

  void Commit() override {
    if (m_committed) return;
    SyncFolder(CommitInFolder());
  }

  std::string CommitInFolder() override {
    if (m_committed) return {};
    if (const FileStatus flushed = Flush(); !flushed.IsOk()) {
      const auto cause = flushed.GetKind() == FileStatus::diskFull      ? CFileException::diskFull
                         : flushed.GetKind() == FileStatus::accessDenied ? CFileException::accessDenied
                                                                         : CFileException::hardIO;
      throw CFileException(cause, flushed.OsError(), m_path, flushed.Message());
    }
    CheckStillExpected(m_target, m_path, m_expected);
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    if (!RenameReleasingReplaced(m_tempPath, m_target)) {
      const int error = errno;
      ThrowFileError(error, m_path, "cannot replace the file");
    }
    m_committed = true;
    UnregisterTempFile(m_slot);
    return FolderOf(m_target);
  }

 private:
  // The owner, group, permissions, ACL and extended attributes of the file replaced; a new
  // file gets the default permissions.
  void GiveTargetsIdentity() {
    struct stat targetStatus;
    if (::stat(m_target.c_str(), &targetStatus) != 0) {
      if (errno != ENOENT) ThrowFileError(errno, m_path, "cannot read the file's attributes");
      if (::fchmod(m_fd.Get(), kDefaultNewFileMode & ~m_umask) != 0) {
        ThrowFileError(errno, m_path, "cannot set permissions");
      }
      return;
    }
    struct stat tempStatus;
    if (::fstat(m_fd.Get(), &tempStatus) != 0) ThrowFileError(errno, m_path, "cannot set owner");
    // Owner first: a change of owner clears the set-user-ID bits, which chmod then restores.
    if ((tempStatus.st_uid != targetStatus.st_uid || tempStatus.st_gid != targetStatus.st_gid) &&
        ::fchown(m_fd.Get(), targetStatus.st_uid, targetStatus.st_gid) != 0) {
      ThrowFileError(errno, m_path, "cannot give the new file the drawing's owner and group");
    }
    if (::fchmod(m_fd.Get(), targetStatus.st_mode & kPermissionBits) != 0) {
      ThrowFileError(errno, m_path, "cannot set permissions");
    }
    const FileStatus attributes = CopyAttributes(-1, m_target, m_fd.Get(), false);
    if (!attributes.IsOk()) {
      throw CFileException(CFileException::accessDenied, attributes.OsError(), m_path,
                           attributes.Message());
    }
  }

  // Hands the bytes written so far to the disk in large runs while the rest is still being
  // written, so that the flush of Commit() waits only for the last run rather than for the
  // whole file. A failure here shows again at that flush, which reports it.
  void StartWriteBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (m_written - m_writeBackStart < kWriteBackRun) return;
    ::sync_file_range(m_fd.Get(), static_cast<off_t>(m_writeBackStart),
                      static_cast<off_t>(m_written - m_writeBackStart), SYNC_FILE_RANGE_WRITE);
    m_writeBackStart = m_written;
#endif
  }

  static constexpr uint64_t kWriteBackRun = uint64_t{8} << 20;

  std::string m_path;      // as given, for failures
  std::string m_target;    // the file that is replaced (a link's target)
  std::string m_tempPath;  // the temporary file next to it
  UniqueFd m_fd;
  std::optional<FileIdentity> m_expected;
  // Taken when the replacement is made: umask cannot be read without changing it, which a
  // flushing thread must not do.
  mode_t m_umask;
  size_t m_slot = kTempSlots;
  uint64_t m_written = 0;
  uint64_t m_writeBackStart = 0;  // where the bytes not yet handed to the disk begin
  bool m_flushed = false;
  bool m_committed = false;
};

// Writes the new bytes over the file's own: the file keeps its inode, so its owner, group,
// permissions, ACL, attributes and every hard link stay. The bytes are collected first and
// written in one go with the interrupt signals held back; if that fails, the old bytes are put
// back. Used only when a verified copy of the old bytes exists elsewhere.
class PosixInPlaceFile final : public ReplacementFile {
 public:
  PosixInPlaceFile(std::string path, std::string target, std::optional<FileIdentity> expected)
      : m_path(std::move(path)), m_target(std::move(target)), m_expected(expected) {}

  size_t Read(void*, size_t) override {
    ThrowFileError(CFileException::accessDenied, EBADF, m_path, "file is open for writing only");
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
    const ScopedSignalBlock holdSignals;
    if (g_interruptSignal != 0) ThrowInterrupted(m_path);
    UniqueFd fd(::open(m_target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.IsOpen()) ThrowFileError(errno, m_path, "cannot open for writing");
    struct stat status;
    if (::fstat(fd.Get(), &status) != 0) ThrowFileError(errno, m_path, "cannot open for writing");
    if (!S_ISREG(status.st_mode)) {
      ThrowFileError(CFileException::accessDenied, EISDIR, m_path, "not a regular file");
    }
    if (m_expected && !IdentityOf(status).IsUnchanged(*m_expected)) ThrowChanged(m_path);

    std::string old(static_cast<size_t>(status.st_size), '\0');
    const ssize_t got = ReadFully(fd.Get(), old.data(), old.size());
    if (got < 0) ThrowFileError(errno, m_path, "cannot read the old bytes before rewriting");
    old.resize(static_cast<size_t>(got));

    if (!WriteAt(fd.Get(), m_bytes)) {
      const int error = errno;
      WriteAt(fd.Get(), old);  // the old bytes back; the backup copy holds them too
      ThrowWriteError(error, m_path, 0);
    }
    if (!fd.Close()) ThrowWriteError(errno, m_path, m_bytes.size());
    m_committed = true;
  }

 private:
  // Puts `bytes` at the start of the file, cuts it after them and flushes it to disk.
  static bool WriteAt(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put =
          ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(put);
    }
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  }

  std::string m_path;
  std::string m_target;
  std::optional<FileIdentity> m_expected;
  std::string m_bytes;
  bool m_committed = false;
};

// The reason a file may not be written at all, or nothing.
std::optional<FileStatus> RefuseWriting(const std::string& target, const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    return FileStatus::Error(FileStatus::notRegular, "cannot create: it is a folder", EISDIR);
  }
  if (!S_ISREG(status.st_mode)) {
    return FileStatus::Error(FileStatus::notRegular, "cannot create: not a regular file", EINVAL);
  }
  // A file that nobody may write is read-only also for the administrator.
  if (NobodyMayWrite(status)) {
    return FileStatus::Error(
        FileStatus::accessDenied,
        std::string("cannot create: the file is read-only: ") + std::strerror(EACCES), EACCES);
  }
  if (::access(target.c_str(), W_OK) != 0) return ErrnoStatus(errno, "cannot create");
  return std::nullopt;
}

// copy_file_range where the kernel offers it (no bytes through this process, and a shared
// extent on file systems that can reflink), else reads and writes.
bool CopyContents(int from, int to) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunkSize * 16, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<char> chunk(kCopyChunkSize);
  for (;;) {
    const ssize_t got = ReadFully(from, chunk.data(), chunk.size());
    if (got < 0) return false;
    if (got == 0) return true;
    size_t written;
    if (!WriteFully(to, chunk.data(), static_cast<size_t>(got), written)) return false;
  }
}

bool SetTimes(int fd, const struct stat& status) {
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  return ::futimens(fd, times) == 0;
}

// The bytes, owner (for the administrator), permissions, extended attributes and times of
// the source; Flush makes them durable.
FileStatus CopyInto(int from, int to, const struct stat& status, const std::string& fromPath,
                    const std::string& toPath) {
  if (!CopyContents(from, to)) return ErrnoStatus(errno, "cannot copy " + fromPath + " to " + toPath);
  if (::geteuid() == 0) (void)!::fchown(to, status.st_uid, status.st_gid);
  if (::fchmod(to, status.st_mode & kPermissionBits) != 0) {
    return ErrnoStatus(errno, "cannot set the permissions of " + toPath);
  }
  FileStatus attributes = CopyAttributes(from, fromPath, to, true);
  if (!attributes.IsOk()) return attributes;
  if (!SetTimes(to, status)) return ErrnoStatus(errno, "cannot set the times of " + toPath);
  return FileStatus::Ok();
}

// A backup copy in a temporary file beside its name: flushed, then renamed over the old copy.
class PosixStagedCopy final : public StagedCopy {
 public:
  PosixStagedCopy(std::string to, std::string tempPath, int fd)
      : m_to(std::move(to)), m_tempPath(std::move(tempPath)), m_fd(fd) {
    m_slot = RegisterTempFile(m_tempPath);
  }
  ~PosixStagedCopy() override {
    if (m_named) return;
    m_fd.Reset();
    ::unlink(m_tempPath.c_str());
    UnregisterTempFile(m_slot);
  }
  PosixStagedCopy(const PosixStagedCopy&) = delete;
  PosixStagedCopy& operator=(const PosixStagedCopy&) = delete;

  int Fd() const { return m_fd.Get(); }

  // May run on a flushing thread.
  FileStatus Flush() override {
    if (m_flushed) return FileStatus::Ok();
    if (!m_fd.IsOpen()) return FileStatus::Error(FileStatus::ioError, "cannot write " + m_to, EBADF);
    if (::fsync(m_fd.Get()) != 0 || !m_fd.Close()) {
      const int error = errno;
      m_fd.Reset();
      return ErrnoStatus(error, "cannot write " + m_to);
    }
    m_flushed = true;
    return FileStatus::Ok();
  }

  FileStatus CommitInFolder(std::string& folderToSync) override {
    folderToSync.clear();
    if (m_named) return FileStatus::Ok();
    if (FileStatus flushed = Flush(); !flushed.IsOk()) return flushed;
    if (g_interruptSignal != 0) {
      return FileStatus::Error(FileStatus::interrupted, "the run was interrupted", EINTR);
    }
    // Over an older backup, as a rule.
    if (!RenameReleasingReplaced(m_tempPath, m_to)) {
      const int error = errno;
      return ErrnoStatus(error, "cannot give the copy the name " + m_to);
    }
    m_named = true;
    UnregisterTempFile(m_slot);
    folderToSync = FolderOf(m_to);
    return FileStatus::Ok();
  }

 private:
  std::string m_to;
  std::string m_tempPath;
  UniqueFd m_fd;
  size_t m_slot = kTempSlots;
  bool m_flushed = false;
  bool m_named = false;
};

// A copy of the open file `fd` (`status`, the file at `fromPath`) in a temporary file beside
// `to`, not yet flushed or named; nullptr with `result` not ok when it could not be made.
std::unique_ptr<PosixStagedCopy> StageCopyOf(int fd, const struct stat& status,
                                             const std::string& fromPath, const std::string& to,
                                             FileStatus& result) {
  std::string tempPath = TempTemplateFor(to);
  const int copyFd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (copyFd < 0) {
    result = ErrnoStatus(errno, "cannot create a file beside " + to);
    return nullptr;
  }
  auto copy = std::make_unique<PosixStagedCopy>(to, std::move(tempPath), copyFd);
  result = CopyInto(fd, copy->Fd(), status, fromPath, to);
  if (!result.IsOk()) return nullptr;
  return copy;
}

// A copy of the open file `fd` (the file at `fromPath`) over `to`: flushed and renamed;
// `to`'s folder is then left to flush.
FileStatus CopyOpenFileOver(int fd, const std::string& fromPath, const std::string& to) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    return ErrnoStatus(errno, "cannot read " + fromPath);
  }
  FileStatus result;
  std::unique_ptr<PosixStagedCopy> copy = StageCopyOf(fd, status, fromPath, to, result);
  if (!copy) return result;
  if (result = copy->Flush(); !result.IsOk()) return result;
  std::string folder;
  return copy->CommitInFolder(folder);
}

// A kept file's temporary name beside `to` (see kKeptEnding). The six characters count this
// process's kept files: with its number in the name, that makes the name its own, except
// beside a leftover of an earlier process that had the same number.
std::string KeptNameFor(const std::string& to) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::atomic<uint32_t> kept{0};
  uint32_t count = kept.fetch_add(1);
  std::string name = TempTemplateFor(to);
  for (size_t k = 1; k <= 6; ++k, count /= 36) name[name.size() - k] = kDigits[count % 36];
  return name + std::string(kKeptEnding);
}

// True when `a` is later than `b`.
bool IsLater(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The backup of a drawing that a new file replaces, made of the drawing's own file (see
// StagedCopy): no byte of it is written again. Held open from the start, so that every step
// acts on the file that was read, whatever its name is by then.
class PosixKeptOriginal final : public StagedCopy {
 public:
  PosixKeptOriginal(std::string from, std::string to, int fd, std::optional<FileIdentity> read)
      : m_from(std::move(from)), m_to(std::move(to)), m_fd(fd), m_read(std::move(read)) {}
  ~PosixKeptOriginal() override {
    // Still a second name of the drawing, it goes; the drawing's only name, it stays for a
    // later run to give it the backup's name.
    if (m_state == State::secondName && LinkCount() > 1) ::unlink(m_keptPath.c_str());
  }
  PosixKeptOriginal(const PosixKeptOriginal&) = delete;
  PosixKeptOriginal& operator=(const PosixKeptOriginal&) = delete;

  // May run on a flushing thread. The drawing's bytes may be another program's, written and
  // not yet flushed; a file already on disk costs next to nothing.
  FileStatus Flush() override {
    if (m_flushed) return FileStatus::Ok();
    if (::fsync(m_fd.Get()) != 0) return ErrnoStatus(errno, "cannot flush " + m_from);
    m_flushed = true;
    return FileStatus::Ok();
  }

  FileStatus CommitInFolder(std::string& folderToSync) override {
    folderToSync.clear();
    if (m_state != State::held) return FileStatus::Ok();
    if (FileStatus flushed = Flush(); !flushed.IsOk()) return flushed;
    if (g_interruptSignal != 0) {
      return FileStatus::Error(FileStatus::interrupted, "the run was interrupted", EINTR);
    }
    folderToSync = FolderOf(m_to);
    if (GiveSecondName()) {
      m_state = State::secondName;
      return FileStatus::Ok();
    }
    // No second name here after all (no /proc, a file system or a rule that refuses one):
    // the bytes are copied.
    FileStatus copied = CopyOpenFileOver(m_fd.Get(), m_from, m_to);
    if (!copied.IsOk()) {
      folderToSync.clear();
      return copied;
    }
    m_state = State::settled;
    return FileStatus::Ok();
  }

  FileStatus Settle(std::string& folderToSync) override {
    folderToSync.clear();
    if (m_state != State::secondName) return FileStatus::Ok();
    folderToSync = FolderOf(m_to);
    const nlink_t links = LinkCount();
    if (links == 0) {
      m_state = State::left;
      return ErrnoStatus(errno, "cannot read " + m_keptPath);
    }
    if (links == 1) {
      // The drawing's name is its new file's: the old file becomes the backup, over an older
      // one as a rule.
      if (!RenameReleasingReplaced(m_keptPath, m_to)) {
        const int error = errno;
        m_state = State::left;
        return ErrnoStatus(error, "cannot give the backup the name " + m_to);
      }
      m_state = State::settled;
      return FileStatus::Ok();
    }
    // The drawing kept its name (its new file failed or was refused): the backup gets bytes
    // of its own, and the second name goes. Written in place by another program since it was
    // read, the file no longer holds the bytes that were read, only what the drawing holds
    // now: the backup folder keeps what it had.
    m_state = State::settled;
    struct stat status;
    if (m_read && (::fstat(m_fd.Get(), &status) != 0 || !IdentityOf(status).IsUnchanged(*m_read))) {
      ::unlink(m_keptPath.c_str());
      return FileStatus::Error(FileStatus::changed,
                               m_from + " was written by another program since it was read");
    }
    FileStatus copied = CopyOpenFileOver(m_fd.Get(), m_from, m_to);
    ::unlink(m_keptPath.c_str());
    return copied;
  }

 private:
  enum class State { held, secondName, settled, left };

  bool GiveSecondName() {
    const std::string source = "/proc/self/fd/" + std::to_string(m_fd.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      m_keptPath = KeptNameFor(m_to);
      if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, m_keptPath.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // The names the file has now; 0 when that cannot be told.
  nlink_t LinkCount() const {
    struct stat status;
    return ::fstat(m_fd.Get(), &status) == 0 ? status.st_nlink : 0;
  }

  std::string m_from;
  std::string m_to;
  std::string m_keptPath;
  UniqueFd m_fd;
  std::optional<FileIdentity> m_read;  // the file as it was read, when the caller knows it
  State m_state = State::held;
  bool m_flushed = false;
};

// The name of `path` after its last slash.
std::string_view BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// Why the file `status` at `from` may not be backed up into `to`, or nothing.
std::optional<FileStatus> RefuseBackup(const std::string& from, const std::string& to,
                                       const struct stat& status,
                                       const std::optional<FileIdentity>& expected) {
  if (!S_ISREG(status.st_mode)) {
    return FileStatus::Error(FileStatus::notRegular, from + " is not a regular file", EINVAL);
  }
  if (expected && !IdentityOf(status).IsUnchanged(*expected)) {
    return FileStatus::Error(FileStatus::changed,
                             from + " was written by another program since it was read");
  }
  struct stat existing;
  if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == status.st_dev &&
      existing.st_ino == status.st_ino) {
    return FileStatus::Error(FileStatus::sameFile,
                             "the backup copy " + to + " is the drawing itself");
  }
  return std::nullopt;
}

// A kept file left by a run that ended before it could settle it (see PosixKeptOriginal):
// the file of a drawing that has a new file becomes the backup `to`, unless `to` was named
// after it was kept (by a run that could not settle it first: a later version); a second
// name of a drawing that kept its own goes. True when the folder changed.
bool SettleLeftoverKept(const std::string& path, const std::string& to, const struct stat& kept) {
  struct stat existing;
  const bool newerBackup =
      ::stat(to.c_str(), &existing) == 0 && IsLater(existing.st_ctim, kept.st_ctim);
  if (kept.st_nlink > 1 || newerBackup) return ::unlink(path.c_str()) == 0;
  return ::rename(path.c_str(), to.c_str()) == 0;
}

class PosixFileServices final : public FileServices {
 public:
  std::unique_ptr<CFile> OpenForReading(const std::string& path) override {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; a terminal
    // must not become this process's controlling terminal.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) ThrowFileError(errno, path, "cannot open for reading");
    struct stat status;
    if (::fstat(fd.Get(), &status) != 0) ThrowFileError(errno, path, "cannot open for reading");
    if (S_ISDIR(status.st_mode)) {
      ThrowFileError(CFileException::accessDenied, EISDIR, path, "cannot open for reading");
    }
    // A FIFO would wait forever, a device deliver endless bytes: only files are drawings.
    if (!S_ISREG(status.st_mode)) {
      throw CFileException(CFileException::accessDenied, 0, path,
                           std::string("cannot open for reading: not a regular file (") +
                               FileKindOf(status.st_mode) + ")");
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ThrowFileError(errno, path, "cannot open for reading");
    }
    return std::make_unique<PosixReadFile>(path, fd.Release(),
                                           static_cast<uint64_t>(status.st_size));
  }

  std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path,
                                                     const ReplaceOptions& options) override {
    const std::string target = ResolveLink(path);
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) {
      if (const std::optional<FileStatus> refusal = RefuseWriting(target, status)) {
        throw CFileException(CFileException::accessDenied, refusal->OsError(), path,
                             refusal->Message());
      }
    } else if (errno != ENOENT || options.inPlace) {
      ThrowFileError(errno, path, "cannot create");
    }
    if (options.inPlace) return std::make_unique<PosixInPlaceFile>(path, target, options.expected);
    std::string tempPath = TempTemplateFor(target);
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) ThrowFileError(errno, path, "cannot create a temporary file");
    return std::make_unique<PosixReplacementFile>(path, target, std::move(tempPath), fd,
                                                  options.expected);
  }

  FileStatus CreateDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return FileStatus::Ok();
    return ErrnoStatus(errno, "cannot create the folder " + path);
  }

  FileStatus CopyFile(const std::string& from, const std::string& to,
                      const std::optional<FileIdentity>& expected) override {
    FileStatus status;
    std::unique_ptr<StagedCopy> copy = StartCopy(from, to, expected, status);
    if (!copy) return status;
    if (status = copy->Flush(); !status.IsOk()) return status;
    std::string folder;
    if (status = copy->CommitInFolder(folder); !status.IsOk()) return status;
    SyncFolder(folder);
    return FileStatus::Ok();
  }

  std::unique_ptr<StagedCopy> StartCopy(const std::string& from, const std::string& to,
                                        const std::optional<FileIdentity>& expected,
                                        FileStatus& result) override {
    result = FileStatus::Ok();
    const auto fail = [&](FileStatus status) -> std::unique_ptr<StagedCopy> {
      result = std::move(status);
      return nullptr;
    };
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) return fail(ErrnoStatus(errno, "cannot open " + from));
    struct stat status;
    if (::fstat(source.Get(), &status) != 0) return fail(ErrnoStatus(errno, "cannot read " + from));
    if (std::optional<FileStatus> refusal = RefuseBackup(from, to, status, expected)) {
      return fail(std::move(*refusal));
    }
    return StageCopyOf(source.Get(), status, from, to, result);
  }

  std::unique_ptr<StagedCopy> StartBackupOfReplaced(const std::string& from, const std::string& to,
                                                    const std::optional<FileIdentity>& expected,
                                                    FileStatus& result) override {
    result = FileStatus::Ok();
    // Not through a link (the drawing's name may end up naming another file than the one
    // held), and never a FIFO that would wait for a writer.
    UniqueFd source(
        ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status;
    struct stat folder;
    // A file with other names keeps them, and its backup must not follow their changes; the
    // backup folder must be on the drawing's file system, a local one; and a later run must
    // be able to give a kept file its name back.
    if (!source.IsOpen() || ::fstat(source.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_nlink != 1 || !IsOnLocalFileSystem(source.Get()) ||
        BaseNameOf(to).size() >= kMaxTempBaseName || ::stat(FolderOf(to).c_str(), &folder) != 0 ||
        folder.st_dev != status.st_dev) {
      return StartCopy(from, to, expected, result);
    }
    if (std::optional<FileStatus> refusal = RefuseBackup(from, to, status, expected)) {
      result = std::move(*refusal);
      return nullptr;
    }
    return std::make_unique<PosixKeptOriginal>(from, to, source.Release(), expected);
  }

  void FlushTogether(const FlushJobs& jobs, std::vector<FileStatus>& results) override {
    // The threads hold the interrupt signals back (they inherit the mask they are started
    // with): the handler must run on this thread, between steps of the batch.
    RunFlushJobs<ScopedSignalBlock>(jobs, results, kFlushThreads);
  }

  std::unique_ptr<PendingFlush> StartFlushTogether(FlushJobs jobs) override {
    // Like the flushing threads, the thread holds the interrupt signals back.
    const ScopedSignalBlock holdSignals;
    return StartFlushThread(std::move(jobs), [this](const FlushJobs& flushJobs, auto& results) {
      FlushTogether(flushJobs, results);
    });
  }

  void SyncFolder(const std::string& folder) override { jww::SyncFolder(folder); }

  void RemoveLeftovers(const std::string& folder) override {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    bool renamed = false;
    for (const std::string& name : names) {
      const std::string_view keptAs = OriginalNameOfKept(name);
      const auto writer = static_cast<pid_t>(
          WriterOfTempName(name, keptAs.empty() ? std::string_view() : kKeptEnding));
      if (writer == 0 || writer == ::getpid()) continue;
      // A process of that number still running may be the writer: its file stays.
      if (::kill(writer, 0) == 0 || errno == EPERM) continue;
      const std::string path = prefix + name;
      struct stat status;
      if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      // A kept file has the drawing's modification time; its second name was made later.
      const struct timespec made = keptAs.empty() ? status.st_mtim : status.st_ctim;
      const struct timespec runStart = g_runStart;
      if (!IsLater(runStart, made)) continue;
      if (keptAs.empty()) {
        ::unlink(path.c_str());
      } else if (SettleLeftoverKept(path, prefix + std::string(keptAs), status)) {
        renamed = true;
      }
    }
    if (renamed) jww::SyncFolder(folder);
  }

  bool IsDirectory(const std::string& path) override {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  FileStatus Inspect(const std::string& path, FileInfo& info) override {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return ErrnoStatus(errno, "cannot open");
    info.identity = IdentityOf(status);
    info.type = S_ISREG(status.st_mode)   ? FileInfo::Type::regular
                : S_ISDIR(status.st_mode) ? FileInfo::Type::directory
                                          : FileInfo::Type::other;
    info.size = static_cast<uint64_t>(status.st_size);
    info.links = static_cast<uint64_t>(status.st_nlink);
    info.readOnly = NobodyMayWrite(status);
    return FileStatus::Ok();
  }

  FileStatus PlanRewrite(const std::string& path, RewritePlan& plan) override {
    const std::string target = ResolveLink(path);
    struct stat status;
    if (::stat(target.c_str(), &status) != 0) return ErrnoStatus(errno, "cannot create");
    if (const std::optional<FileStatus> refusal = RefuseWriting(target, status)) return *refusal;
    plan = RewritePlan{};
    if (status.st_nlink > 1) {
      plan.whyInPlace = "it has " + std::to_string(status.st_nlink) + " hard links";
    } else if (!CanGiveOwnership(status)) {
      plan.whyInPlace = "a new file could not be given its owner and group";
    } else if (!CheckCanCreateIn(FolderOf(target)).IsOk()) {
      plan.whyInPlace = "its folder does not let new files be created";
    }
    plan.inPlace = !plan.whyInPlace.empty();
    return FileStatus::Ok();
  }

  FileStatus CheckCanCreateIn(const std::string& folder) override {
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      return ErrnoStatus(errno, "cannot create files in " + folder);
    }
    return FileStatus::Ok();
  }

  bool Interrupted() override { return g_interruptSignal != 0; }

};

}  // namespace

FileServices& FileServices::Native() {
  static PosixFileServices services;
  return services;
}

InterruptScope::InterruptScope() {
  g_interruptSignal = 0;
  g_runStart = Now();
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kInterruptSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = SA_RESTART;
  for (size_t k = 0; k < std::size(kInterruptSignals); ++k) {
    ::sigaction(kInterruptSignals[k], &action, &g_savedActions[k]);
  }
  g_scopeActive = true;
}

namespace {

// Puts back the handling the signals had before the scope.
void RestoreInterruptHandling() {
  if (!g_scopeActive) return;
  for (size_t k = 0; k < std::size(kInterruptSignals); ++k) {
    ::sigaction(kInterruptSignals[k], &g_savedActions[k], nullptr);
  }
  g_scopeActive = false;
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
  if (signalNumber != 0) ::raise(signalNumber);
}

}  // namespace jww
