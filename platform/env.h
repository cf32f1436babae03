// The platform layer: everything the program asks of the operating system, and nothing else.
// Each call is one system operation (open, read, write, flush, rename, link, remove, lock,
// list, the identity of a file) and answers with a Status or a Result; none holds policy.
// POSIX and Windows differ only behind this interface, and tests put an Env of their own in its
// place: an in-memory file system that keeps only what was flushed when the power goes, and a
// wrapper that fails any call or ends the run there.
//
// Paths are UTF-8 text on every system (widened for the Windows API). Files are opened without
// inheritance by child processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// Which file a path named: the same two numbers, the same file, whatever its names.
struct FileId {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

struct FileInfo {
  enum class Type { regular, directory, symlink, other };
  FileId id;
  Type type = Type::other;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // the modification time, nanoseconds since 1970
  uint64_t links = 1;      // names the file has (hard links)
  // Its permissions (or its read-only attribute) let nobody write it.
  bool nobodyMayWrite = false;
  uint32_t owner = 0;  // the owning user's and group's numbers (POSIX); 0 on Windows
  uint32_t group = 0;

  bool IsRegular() const { return type == Type::regular; }
  bool IsDirectory() const { return type == Type::directory; }
  // The same file, not written since: same numbers, size and modification time.
  bool IsUnchanged(const FileInfo& other) const {
    return id == other.id && size == other.size && modifiedNs == other.modifiedNs;
  }
};

// An open file. Read and Write go on from the current position; the destructor closes it
// (Close reports what the closing found, such as a write the disk refused late).
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  virtual const std::string& Path() const = 0;
  // Up to `count` bytes; fewer only at the end of the file.
  virtual Result<size_t> Read(void* buffer, size_t count) = 0;
  virtual Status Write(const void* buffer, size_t count) = 0;
  virtual Status SeekTo(uint64_t offset) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Makes the file's bytes and attributes durable.
  virtual Status Sync() = 0;
  virtual Result<FileInfo> Info() = 0;
  virtual Status Close() = 0;
};

// Held while a folder's lock is taken; the destructor releases it.
class Lock {
 public:
  virtual ~Lock() = default;
};

// Flushes that run while the caller goes on (StartSyncAll).
class PendingSyncs {
 public:
  virtual ~PendingSyncs() = default;  // waits for them
  // Their outcomes, in the order the files were given. Once.
  virtual std::vector<Status> Wait() = 0;
};

// While one exists, an interrupt is held back (noted, not acted on), so that what the caller
// does meanwhile is done whole.
class InterruptHold {
 public:
  virtual ~InterruptHold() = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // ---- files
  // An existing regular file, for reading only. A folder, a FIFO or a device fails at once
  // (notRegular); on Windows a file another program holds open for writing fails (inUse).
  virtual Result<std::unique_ptr<File>> OpenForReading(const std::string& path) = 0;
  // An existing regular file, for reading and writing its bytes in place.
  virtual Result<std::unique_ptr<File>> OpenForUpdate(const std::string& path) = 0;
  // A new file that nobody else may read or write yet; alreadyExists when the name is taken.
  virtual Result<std::unique_ptr<File>> CreateNew(const std::string& path) = 0;
  // A new file for the user to keep (an exported table), made as the user's other programs
  // make files: with the permissions the umask leaves (POSIX), not hidden (Windows).
  virtual Result<std::unique_ptr<File>> CreateNewForUser(const std::string& path) = 0;
  // Copies the bytes of `from` (from its start) to `to` (at its position), and for a backup
  // copy its permissions, times and extended attributes (its owner too, where the caller may
  // give it). Not durable until `to` is synced.
  virtual Status CopyForBackup(File& from, File& to) = 0;
  // Gives `to` what makes the file at `original` the file it is beside its bytes: on POSIX its
  // owner, group, permissions, ACL (and none the folder would give a new file) and extended
  // attributes; on Windows its creation time, ACL and alternate streams (its attributes go
  // with ReplaceFile; the owner stays the user who made the file).
  virtual Status GiveIdentityOf(const std::string& original, File& to) = 0;

  // ---- names
  // Gives `from` the name `to`, replacing the file `to` named; both in one folder or two.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Rename for a new version of a file, in one step (never a moment without the name): on
  // Windows the replaced file's attributes go to the new one.
  virtual Status ReplaceFile(const std::string& newFile, const std::string& target) = 0;
  // Gives the open file a further name (a hard link to exactly the file held open).
  virtual Status LinkOpenFile(File& file, const std::string& newName) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Creates one folder; alreadyExists when anything has the name (a folder too).
  virtual Status MakeFolder(const std::string& path) = 0;
  // Makes the names made, changed and removed in the folder durable.
  virtual Status SyncFolder(const std::string& path) = 0;

  // ---- what a path names
  virtual Result<FileInfo> Info(const std::string& path) = 0;      // links followed
  virtual Result<FileInfo> LinkInfo(const std::string& path) = 0;  // the name itself
  // The names in a folder ("." and ".." left out).
  virtual Result<std::vector<std::string>> List(const std::string& folder) = 0;
  // The absolute path, every link resolved.
  virtual Result<std::string> RealPath(const std::string& path) = 0;
  // Whether this process could give a new file the owner and group of `info`.
  virtual bool CanGiveOwner(const FileInfo& info) = 0;
  // Whether this process may write the file (its permissions for this user), and whether it may
  // create files in the folder: accessDenied with the system's words when not.
  virtual Status CheckMayWrite(const std::string& path) = 0;
  virtual Status CheckMayCreateIn(const std::string& folder) = 0;
  // Whether the open file lies on a local file system whose names and flushes can be trusted
  // for keeping a file under a second name (ext4, XFS, Btrfs, tmpfs...).
  virtual bool OnLocalFileSystem(File& file) = 0;
  // This process's user number, as FileInfo::owner gives it (0 on Windows).
  virtual uint32_t CurrentUser() = 0;

  // ---- locks, flushes, interrupts
  // Takes the lock of the lock file at `path` (made when missing, shared by every user who can
  // reach the folder), held across processes and machines as the system's own file locks are
  // (open-file-description locks on Linux, LockFileEx on Windows). busy when another holds it.
  virtual Result<std::unique_ptr<Lock>> TryLock(const std::string& path) = 0;
  // Syncs the files, several at once where the system gains by it.
  virtual std::vector<Status> SyncAll(const std::vector<File*>& files) = 0;
  // SyncAll, run beside the caller's other work; the files must stay open until waited for.
  virtual std::unique_ptr<PendingSyncs> StartSyncAll(std::vector<File*> files) = 0;
  // True once the run was asked to stop (see InterruptScope).
  virtual bool Interrupted() = 0;
  virtual std::unique_ptr<InterruptHold> HoldInterrupts() = 0;
  // Waits a little (while a lock is busy).
  virtual void Pause(int milliseconds) = 0;
  // Random bytes as hexadecimal digits, for names no one else has.
  virtual std::string RandomHex(size_t digits) = 0;

  // The operating system's own.
  static Env& Native();
};

}  // namespace platform
