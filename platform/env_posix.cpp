// The Env of POSIX systems (Linux): plain descriptors, each call one system call or a few, the
// system's error number and words in every failure.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/interrupts_posix.h"
#include "platform/local_file_system_posix.h"
#include "platform/sync_threads.h"

namespace platform {
namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyoneMayWrite = 0222;
constexpr size_t kCopyChunk = size_t{1} << 20;

Status::Kind KindFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return Status::notFound;
    case EEXIST:
    case ENOTEMPTY:
      return Status::alreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::accessDenied;
    case EISDIR:
      return Status::notRegular;
    case ENOTDIR:
      return Status::notDirectory;
    case ENOSPC:
    case EDQUOT:
      return Status::diskFull;
    case EINTR:
      return Status::interrupted;
    case EAGAIN:
      return Status::busy;
    default:
      return Status::ioError;
  }
}

// A failure: `what`, then the system's words for `error`.
Status ErrnoStatus(int error, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  return Status::Error(KindFromErrno(error), std::move(message), error);
}

FileInfo InfoOf(const struct stat& status) {
  FileInfo info;
  info.id = FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  info.type = S_ISREG(status.st_mode)   ? FileInfo::Type::regular
              : S_ISDIR(status.st_mode) ? FileInfo::Type::directory
              : S_ISLNK(status.st_mode) ? FileInfo::Type::symlink
                                        : FileInfo::Type::other;
  info.size = static_cast<uint64_t>(status.st_size);
  info.modifiedNs =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  info.links = static_cast<uint64_t>(status.st_nlink);
  info.nobodyMayWrite = (status.st_mode & kAnyoneMayWrite) == 0;
  info.owner = static_cast<uint32_t>(status.st_uid);
  info.group = static_cast<uint32_t>(status.st_gid);
  return info;
}

// What a path that is not a regular file names, for the failure that refuses it.
const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind of file";
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // Closes now; false (errno set) when the close reported a failure.
  bool Close() {
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
  }
  void Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

// Up to `count` bytes, fewer only at the end of the file; -1 on an error.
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

bool WriteFully(int fd, const char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, buffer + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

class PosixFile final : public File {
 public:
  // Reads ahead in blocks this large: the archive asks for 4096 bytes at a time, and one system
  // call per block instead of per buffer is what keeps loading near the plain read.
  static constexpr size_t kReadAhead = size_t{1} << 20;
  static constexpr size_t kDirectRead = size_t{64} << 10;
  // Written bytes are handed to the disk in runs this long while the rest is still being
  // written, so that the sync at the end waits only for the last run.
  static constexpr uint64_t kWriteBackRun = uint64_t{8} << 20;

  PosixFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}

  const std::string& Path() const override { return m_path; }
  int Fd() const { return m_fd.Get(); }

  Result<size_t> Read(void* buffer, size_t count) override {
    char* target = static_cast<char*>(buffer);
    size_t done = TakeBuffered(target, count);
    if (done == count) return done;
    // A large request goes to the file directly: through the block it would be copied twice.
    if (count - done >= kDirectRead) {
      const ssize_t got = ReadFully(m_fd.Get(), target + done, count - done);
      if (got < 0) return ReadFailed();
      m_position += static_cast<uint64_t>(got);
      return done + static_cast<size_t>(got);
    }
    if (!m_block) m_block.reset(new char[kReadAhead]);
    const ssize_t got = ReadFully(m_fd.Get(), m_block.get(), kReadAhead);
    if (got < 0) return ReadFailed();
    m_blockBegin = 0;
    m_blockEnd = static_cast<size_t>(got);
    m_position += static_cast<uint64_t>(got);
    return done + TakeBuffered(target + done, count - done);
  }

  Status Write(const void* buffer, size_t count) override {
    if (!WriteFully(m_fd.Get(), static_cast<const char*>(buffer), count)) {
      return ErrnoStatus(errno, "cannot write");
    }
    m_written += count;
    HandWrittenBytesToDisk();
    return Status::Ok();
  }

  Status SeekTo(uint64_t offset) override {
    if (::lseek(m_fd.Get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return ErrnoStatus(errno, "cannot seek");
    }
    m_blockBegin = m_blockEnd = 0;
    m_position = offset;
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0) {
      return ErrnoStatus(errno, "cannot cut the file to its new length");
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(m_fd.Get()) != 0) return ErrnoStatus(errno, "cannot flush");
    return Status::Ok();
  }

  Result<FileInfo> Info() override {
    struct stat status;
    if (::fstat(m_fd.Get(), &status) != 0) return ErrnoStatus(errno, "cannot read the file's attributes");
    return InfoOf(status);
  }

  Status Close() override {
    if (!m_fd.Close()) return ErrnoStatus(errno, "cannot write");
    return Status::Ok();
  }

 private:
  Status ReadFailed() {
    return ErrnoStatus(errno, "read failed at byte " + std::to_string(m_position));
  }

  size_t TakeBuffered(char* target, size_t count) {
    const size_t taken = std::min(count, m_blockEnd - m_blockBegin);
    if (taken > 0) std::memcpy(target, m_block.get() + m_blockBegin, taken);
    m_blockBegin += taken;
    return taken;
  }

  void HandWrittenBytesToDisk() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (m_written - m_writeBackStart < kWriteBackRun) return;
    // A failure shows again at the sync, which reports it.
    ::sync_file_range(m_fd.Get(), static_cast<off_t>(m_writeBackStart),
                      static_cast<off_t>(m_written - m_writeBackStart), SYNC_FILE_RANGE_WRITE);
    m_writeBackStart = m_written;
#endif
  }

  std::string m_path;
  UniqueFd m_fd;
  // The read-ahead block, made at the first small read and never cleared: clearing it would
  // cost more than reading a small drawing into it.
  std::unique_ptr<char[]> m_block;
  size_t m_blockBegin = 0;
  size_t m_blockEnd = 0;
  uint64_t m_position = 0;  // file offset after the bytes read so far
  uint64_t m_written = 0;
  uint64_t m_writeBackStart = 0;
};

PosixFile& Posix(File& file) { return static_cast<PosixFile&>(file); }

// Extended attributes that make up a file's identity: a failure to set them fails the call.
// Others (security labels, trusted attributes) are given where the system allows it.
bool IsIdentityAttribute(std::string_view name) {
  return name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The names of the extended attributes of `fd`, or of the file at `path` when fd < 0.
Result<std::vector<std::string>> AttributeNames(int fd, const std::string& path) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return ErrnoStatus(errno, "cannot list the extended attributes");
    }
    names.resize(static_cast<size_t>(size));
    const ssize_t got = fd >= 0 ? ::flistxattr(fd, names.data(), names.size())
                                : ::listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return ErrnoStatus(errno, "cannot list the extended attributes");
  }
  std::vector<std::string> list;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    list.emplace_back(names.data() + at);
  }
  return list;
}

// Copies every extended attribute (the ACL among them) of `fromFd`, or of the file at `fromPath`
// when fromFd < 0, onto `toFd`. With `tolerateUnsupported`, a destination that cannot hold
// extended attributes at all is accepted (a backup folder on another file system).
Status CopyAttributes(int fromFd, const std::string& fromPath, int toFd, bool tolerateUnsupported) {
  Result<std::vector<std::string>> names = AttributeNames(fromFd, fromPath);
  if (!names) return names.GetStatus();
  std::vector<char> value;
  for (const std::string& name : *names) {
    const auto get = [&](void* buffer, size_t size) {
      return fromFd >= 0 ? ::fgetxattr(fromFd, name.c_str(), buffer, size)
                         : ::getxattr(fromPath.c_str(), name.c_str(), buffer, size);
    };
    ssize_t size = get(nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<size_t>(size));
      size = get(value.data(), value.size());
    }
    const bool identity = IsIdentityAttribute(name);
    if (size < 0) {
      if (!identity) continue;
      return ErrnoStatus(errno, "cannot read the extended attribute " + name);
    }
    if (::fsetxattr(toFd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0) {
      if (!identity || (tolerateUnsupported && errno == ENOTSUP)) continue;
      return ErrnoStatus(errno, "cannot set the extended attribute " + name);
    }
  }
  return Status::Ok();
}

bool InMyGroups(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The bytes of `from` from its start, to `to` at its position: copy_file_range where the
// kernel offers it (no bytes through this process; a shared extent where the file system can),
// else reads and writes.
bool CopyContents(int from, int to) {
  loff_t offset = 0;
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, kCopyChunk * 16, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<char> chunk(kCopyChunk);
  for (;;) {
    const ssize_t got = ::pread(from, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteFully(to, chunk.data(), static_cast<size_t>(got))) return false;
    offset += got;
  }
}

class PosixLock final : public Lock {
 public:
  explicit PosixLock(int fd) : m_fd(fd) {}  // closing the descriptor releases the lock

 private:
  UniqueFd m_fd;
};

class PosixHold final : public InterruptHold {
 private:
  posix::SignalBlock m_block;
};

// Threads started inside hold the interrupt signals back: the handler runs on the thread that
// does the run's work, between its steps.
void StartWithoutSignals(const std::function<void()>& start) {
  const posix::SignalBlock block;
  start();
}

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<File>> OpenForReading(const std::string& path) override {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; a terminal
    // must not become this process's controlling terminal.
    return OpenRegular(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, "cannot open for reading");
  }

  Result<std::unique_ptr<File>> OpenForUpdate(const std::string& path) override {
    return OpenRegular(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                       "cannot open for writing");
  }

  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    return Create(path, 0600);
  }

  Result<std::unique_ptr<File>> CreateNewForUser(const std::string& path) override {
    return Create(path, 0666);
  }

  Status CopyForBackup(File& fromFile, File& toFile) override {
    const int from = Posix(fromFile).Fd();
    const int to = Posix(toFile).Fd();
    struct stat status;
    if (::fstat(from, &status) != 0) return ErrnoStatus(errno, "cannot read the file's attributes");
    if (!CopyContents(from, to)) return ErrnoStatus(errno, "cannot copy the bytes");
    // The administrator can give the copy its owner; others own their copies.
    if (::geteuid() == 0 && ::fchown(to, status.st_uid, status.st_gid) != 0) {
      return ErrnoStatus(errno, "cannot give the copy its owner");
    }
    if (::fchmod(to, status.st_mode & kPermissionBits) != 0) {
      return ErrnoStatus(errno, "cannot set the permissions of the copy");
    }
    if (Status copied = CopyAttributes(from, fromFile.Path(), to, true); !copied.IsOk()) return copied;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(to, times) != 0) return ErrnoStatus(errno, "cannot set the times of the copy");
    return Status::Ok();
  }

  Status GiveIdentityOf(const std::string& original, File& toFile) override {
    const int to = Posix(toFile).Fd();
    struct stat target;
    if (::stat(original.c_str(), &target) != 0) {
      return ErrnoStatus(errno, "cannot read the attributes");
    }
    struct stat mine;
    if (::fstat(to, &mine) != 0) return ErrnoStatus(errno, "cannot read the new file's attributes");
    // Owner first: a change of owner clears the set-user-ID bits, which chmod then restores.
    if ((mine.st_uid != target.st_uid || mine.st_gid != target.st_gid) &&
        ::fchown(to, target.st_uid, target.st_gid) != 0) {
      return ErrnoStatus(errno, "cannot give the new file the owner and group");
    }
    // A new file takes the folder's default ACL; the drawing's own ACL, or none, is its.
    if (::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
      return ErrnoStatus(errno, "cannot clear the ACL the folder gave the new file");
    }
    if (::fchmod(to, target.st_mode & kPermissionBits) != 0) {
      return ErrnoStatus(errno, "cannot give the new file the permissions");
    }
    return CopyAttributes(-1, original, to, false);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return ErrnoStatus(errno, "cannot rename");
    }
    return Status::Ok();
  }

  Status ReplaceFile(const std::string& newFile, const std::string& target) override {
    if (::rename(newFile.c_str(), target.c_str()) != 0) {
      return ErrnoStatus(errno, "cannot replace the file");
    }
    return Status::Ok();
  }

  Status LinkOpenFile(File& file, const std::string& newName) override {
    const std::string source = "/proc/self/fd/" + std::to_string(Posix(file).Fd());
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, newName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return ErrnoStatus(errno, "cannot give the file a second name");
    }
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(errno, "cannot remove");
    return Status::Ok();
  }

  Status MakeFolder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) return ErrnoStatus(errno, "cannot create the folder");
    return Status::Ok();
  }

  Status SyncFolder(const std::string& path) override {
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) return ErrnoStatus(errno, "cannot flush the folder");
    // A file system that cannot flush a folder has nothing more durable to offer.
    if (::fsync(folder.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
      return ErrnoStatus(errno, "cannot flush the folder");
    }
    return Status::Ok();
  }

  Result<FileInfo> Info(const std::string& path) override {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return ErrnoStatus(errno, "cannot open");
    return InfoOf(status);
  }

  Result<FileInfo> LinkInfo(const std::string& path) override {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return ErrnoStatus(errno, "cannot open");
    return InfoOf(status);
  }

  Result<std::vector<std::string>> List(const std::string& folder) override {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return ErrnoStatus(errno, "cannot list the folder");
    std::vector<std::string> names;
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return ErrnoStatus(error, "cannot list the folder");
    return names;
  }

  Result<std::string> RealPath(const std::string& path) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return ErrnoStatus(errno, "cannot resolve the path");
    std::string result(resolved);
    std::free(resolved);
    return result;
  }

  bool CanGiveOwner(const FileInfo& info) override {
    if (::geteuid() == 0) return true;
    return info.owner == ::geteuid() && InMyGroups(static_cast<gid_t>(info.group));
  }

  Status CheckMayWrite(const std::string& path) override {
    if (::access(path.c_str(), W_OK) != 0) return ErrnoStatus(errno, "cannot write");
    return Status::Ok();
  }

  Status CheckMayCreateIn(const std::string& folder) override {
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      return ErrnoStatus(errno, "cannot create files in the folder");
    }
    return Status::Ok();
  }

  bool OnLocalFileSystem(File& file) override { return IsOnLocalFileSystem(Posix(file).Fd()); }

  uint32_t CurrentUser() override { return static_cast<uint32_t>(::geteuid()); }

  Result<std::unique_ptr<Lock>> TryLock(const std::string& path) override {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) return ErrnoStatus(errno, "cannot open the lock file");
    // Whoever may reach the folder may wait for its lock, whatever this process's umask.
    struct stat status;
    if (::fstat(fd.Get(), &status) == 0 && status.st_uid == ::geteuid() &&
        (status.st_mode & 0666) != 0666) {
      (void)::fchmod(fd.Get(), 0666);
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) {
      if (errno == EAGAIN || errno == EACCES) {
        return Status::Error(Status::busy, "another run holds the lock", errno);
      }
      return ErrnoStatus(errno, "cannot lock");
    }
    return std::unique_ptr<Lock>(std::make_unique<PosixLock>(fd.Release()));
  }

  std::vector<Status> SyncAll(const std::vector<File*>& files) override {
    return SyncOnThreads(files, StartWithoutSignals);
  }

  std::unique_ptr<PendingSyncs> StartSyncAll(std::vector<File*> files) override {
    return StartSyncThread(
        std::move(files), [this](const std::vector<File*>& all) { return SyncAll(all); },
        StartWithoutSignals);
  }

  bool Interrupted() override { return posix::InterruptSignal() != 0; }

  std::unique_ptr<InterruptHold> HoldInterrupts() override { return std::make_unique<PosixHold>(); }

  void Pause(int milliseconds) override {
    struct timespec wait {};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
    ::nanosleep(&wait, nullptr);
  }

  std::string RandomHex(size_t digits) override {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::vector<unsigned char> bytes((digits + 1) / 2);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Without the kernel's randomness the names still differ by process and moment.
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                        static_cast<uint64_t>(now.tv_sec);
        for (size_t k = got; k < bytes.size(); ++k) {
          seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
          bytes[k] = static_cast<unsigned char>(seed >> 56);
        }
        break;
      }
      got += static_cast<size_t>(n);
    }
    std::string hex;
    for (const unsigned char byte : bytes) {
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    hex.resize(digits);
    return hex;
  }

 private:
  // A new file of that name, never an existing one, nor one a link names.
  Result<std::unique_ptr<File>> Create(const std::string& path, mode_t permissions) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return ErrnoStatus(errno, "cannot create");
    return std::unique_ptr<File>(std::make_unique<PosixFile>(path, fd));
  }

  Result<std::unique_ptr<File>> OpenRegular(const std::string& path, int flags,
                                            const std::string& what) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (!fd.IsOpen()) return ErrnoStatus(errno, what);
    struct stat status;
    if (::fstat(fd.Get(), &status) != 0) return ErrnoStatus(errno, what);
    // A FIFO would wait forever, a device deliver endless bytes: only files are drawings.
    if (!S_ISREG(status.st_mode)) {
      return Status::Error(Status::notRegular,
                           what + ": not a regular file (" + KindOfFile(status.st_mode) + ")",
                           S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    const int fileFlags = ::fcntl(fd.Get(), F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd.Get(), F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
      return ErrnoStatus(errno, what);
    }
    return std::unique_ptr<File>(std::make_unique<PosixFile>(path, fd.Release()));
  }
};

}  // namespace

Env& Env::Native() {
  static PosixEnv env;
  return env;
}

}  // namespace platform
