// FileServices on POSIX: plain descriptors, replacement through a temporary file in the
// target's folder renamed over it, and copies that keep permission bits and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/exceptions.h"
#include "format/file_services.h"

namespace jww {
namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kDefaultNewFileMode = 0666;
constexpr size_t kCopyChunkSize = 1 << 16;
// Room kept in a file name for the ".XXXXXX" suffix of a temporary file (names end at 255).
constexpr size_t kMaxTempBaseName = 200;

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

// The template of a hidden temporary file next to `path`, for mkstemp.
std::string TempTemplateFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return prefix + "." + name.substr(0, kMaxTempBaseName) + ".XXXXXX";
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

  PosixReadFile(std::string path, int fd, uint64_t length)
      : m_path(std::move(path)), m_fd(fd), m_length(length) {}

  size_t Read(void* buffer, size_t count) override {
    char* target = static_cast<char*>(buffer);
    size_t done = TakeBuffered(target, count);
    if (done == count) return done;
    const size_t readAheadSize = static_cast<size_t>(std::min<uint64_t>(m_length, kReadAheadBytes));
    if (count - done >= readAheadSize) return done + ReadFromFile(target + done, count - done);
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
  std::vector<char> m_readAhead;
  size_t m_readAheadBegin = 0;
  size_t m_readAheadEnd = 0;
};

class PosixReplacementFile final : public ReplacementFile {
 public:
  PosixReplacementFile(std::string path, std::string target, std::string tempPath, int fd)
      : m_path(std::move(path)),
        m_target(std::move(target)),
        m_tempPath(std::move(tempPath)),
        m_fd(fd) {}

  ~PosixReplacementFile() override {
    if (!m_committed) {
      m_fd.Reset();
      ::unlink(m_tempPath.c_str());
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
    size_t written;
    const bool complete = WriteFully(m_fd.Get(), static_cast<const char*>(buffer), count, written);
    m_written += written;
    if (!complete) ThrowWriteError(errno, m_path, m_written);
  }

  uint64_t GetLength() const override { return m_written; }
  // The temporary file stays open for Commit(), which closes it.
  void Close() override {}
  const std::string& GetFilePath() const override { return m_path; }

  void Commit() override {
    if (m_committed) return;
    if (!m_fd.IsOpen()) {
      ThrowFileError(CFileException::genericException, EBADF, m_path, "replacement already failed");
    }
    if (::fsync(m_fd.Get()) != 0) ThrowWriteError(errno, m_path, m_written);

    struct stat targetStatus;
    const mode_t mode = ::stat(m_target.c_str(), &targetStatus) == 0
                            ? targetStatus.st_mode & kPermissionBits
                            : kDefaultNewFileMode & ~CurrentUmask();
    if (::fchmod(m_fd.Get(), mode) != 0) ThrowFileError(errno, m_path, "cannot set permissions");
    // Some file systems report a failed write-back only when the file is closed.
    if (!m_fd.Close()) ThrowWriteError(errno, m_path, m_written);
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
      ThrowFileError(errno, m_path, "cannot replace the file");
    }
    m_committed = true;
    SyncFolder(FolderOf(m_target));
  }

 private:
  std::string m_path;      // as given, for failures
  std::string m_target;    // the file that is replaced (a link's target)
  std::string m_tempPath;  // the temporary file next to it
  UniqueFd m_fd;
  uint64_t m_written = 0;
  bool m_committed = false;
};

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

  std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path) override {
    const std::string target = ResolveLink(path);
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) {
        ThrowFileError(CFileException::accessDenied, EISDIR, path, "cannot create");
      }
      // A read-only file is not replaced behind its owner's back.
      if (::access(target.c_str(), W_OK) != 0) ThrowFileError(errno, path, "cannot create");
    } else if (errno != ENOENT) {
      ThrowFileError(errno, path, "cannot create");
    }
    std::string tempPath = TempTemplateFor(target);
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) ThrowFileError(errno, path, "cannot create a temporary file");
    return std::make_unique<PosixReplacementFile>(path, target, std::move(tempPath), fd);
  }

  bool CreateDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0;
  }

  bool CopyFile(const std::string& from, const std::string& to) override {
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!source.IsOpen() || ::fstat(source.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return false;
    }
    std::string tempPath = TempTemplateFor(to);
    UniqueFd copy(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (!copy.IsOpen()) return false;
    const bool copied = CopyContents(source.Get(), copy.Get()) &&
                        ::fchmod(copy.Get(), status.st_mode & kPermissionBits) == 0 &&
                        SetTimes(copy.Get(), status) && ::fsync(copy.Get()) == 0 && copy.Close() &&
                        ::rename(tempPath.c_str(), to.c_str()) == 0;
    if (!copied) {
      copy.Reset();
      ::unlink(tempPath.c_str());
      return false;
    }
    SyncFolder(FolderOf(to));
    return true;
  }

  bool IsDirectory(const std::string& path) override {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

 private:
  static bool CopyContents(int from, int to) {
    std::vector<char> chunk(kCopyChunkSize);
    for (;;) {
      const ssize_t got = ReadFully(from, chunk.data(), chunk.size());
      if (got < 0) return false;
      if (got == 0) return true;
      size_t written;
      if (!WriteFully(to, chunk.data(), static_cast<size_t>(got), written)) return false;
    }
  }

  static bool SetTimes(int fd, const struct stat& status) {
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return ::futimens(fd, times) == 0;
  }
};

}  // namespace

FileServices& FileServices::Native() {
  static PosixFileServices services;
  return services;
}

}  // namespace jww
