// The platform's file services, the one place where the format and the memo logic touch
// the operating system: opening drawings, replacing them safely, the backup folder and copy.
// Tests put a FileServices of their own in place to inject failures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/file.h"

namespace jww {

// The outcome of a file operation: ok, or what went wrong, why (one line that ends with the
// system's error text where there is one) and the system's error number (errno on POSIX,
// 0 when none applies).
class FileStatus {
 public:
  enum Kind {
    ok,
    notFound,      // the path names nothing
    accessDenied,  // permissions, a read-only file, a read-only file system
    notRegular,    // a folder, device, pipe or socket where a file was expected
    notDirectory,  // something else where a folder was expected
    sameFile,      // two paths that must name different files name the same one
    changed,       // the file is no longer the one that was read
    diskFull,
    interrupted,  // the run was asked to stop
    ioError,      // anything else the system reported
  };

  FileStatus() = default;
  static FileStatus Ok() { return FileStatus(); }
  static FileStatus Error(Kind kind, std::string message, int osError = 0) {
    return FileStatus(kind, std::move(message), osError);
  }

  bool IsOk() const { return m_kind == ok; }
  Kind GetKind() const { return m_kind; }
  const std::string& Message() const { return m_message; }
  int OsError() const { return m_osError; }

 private:
  FileStatus(Kind kind, std::string message, int osError)
      : m_kind(kind), m_message(std::move(message)), m_osError(osError) {}

  Kind m_kind = ok;
  std::string m_message;
  int m_osError = 0;
};

// Which file a path named at one moment, and the version of it: the file system's numbers for
// the file, its size and its modification time. Opaque to the callers, who only compare.
class FileIdentity {
 public:
  FileIdentity() = default;
  FileIdentity(uint64_t volume, uint64_t file, uint64_t size, int64_t modifiedNanoseconds)
      : m_volume(volume), m_file(file), m_size(size), m_modified(modifiedNanoseconds) {}

  // The same file, whatever it holds now (also through another path or link).
  bool IsSameFile(const FileIdentity& other) const {
    return m_volume == other.m_volume && m_file == other.m_file;
  }
  // The same file, not written since: same size and modification time.
  bool IsUnchanged(const FileIdentity& other) const {
    return IsSameFile(other) && m_size == other.m_size && m_modified == other.m_modified;
  }

 private:
  uint64_t m_volume = 0;
  uint64_t m_file = 0;
  uint64_t m_size = 0;
  int64_t m_modified = 0;
};

// What Inspect() tells of a path (links followed).
struct FileInfo {
  enum class Type { regular, directory, other };
  FileIdentity identity;
  Type type = Type::other;
  uint64_t size = 0;
  uint64_t links = 1;     // names the file has (hard links)
  bool readOnly = false;  // its permissions let nobody write it
};

// How a drawing can be rewritten so that it keeps its identity (owner, group, mode, ACL,
// extended attributes, hard links).
struct RewritePlan {
  // False: a new file is written beside it and takes its name (the drawing is old or new at
  // every moment). True: the new bytes go into the file itself, which is safe only with a
  // verified copy of the old bytes elsewhere.
  bool inPlace = false;
  std::string whyInPlace;  // e.g. "it has 2 hard links"
};

// How CreateReplacement goes about it.
struct ReplaceOptions {
  // The file that must still be at the path when the new bytes take its place; a file
  // written or replaced by someone else since is not overwritten (FileStatus::changed).
  std::optional<FileIdentity> expected;
  // Write into the file itself (see RewritePlan) instead of a new file renamed over it.
  bool inPlace = false;
};

// A new version of a file, visible only when Commit() succeeds. Normally the bytes go to a
// temporary file in the target's folder; Commit() flushes them to disk, gives the temporary
// file the target's owner, group, permissions, ACL and extended attributes and renames it
// over the target. In place, the bytes are collected and Commit() writes them over the
// target's, putting the old bytes back when that fails. Destroying an uncommitted
// replacement removes the temporary file and leaves the target as it was.
class ReplacementFile : public CFile {
 public:
  virtual void Commit() = 0;  // raises CFileException; the target is then unchanged

  // Grouped flushes: a batch of replacements is written, then flushed together (Flush, on
  // several threads at once), then committed. Flush makes the new bytes and the target's
  // owner, permissions and attributes durable; a later Commit then only checks the target and
  // renames. Not ok: the replacement is spent and Commit fails. By default Commit does it all.
  virtual FileStatus Flush() { return FileStatus::Ok(); }
  // Commit, except that the folder may be left unflushed: returns the folder whose flush
  // (FileServices::SyncFolder) makes the new name durable, or "" when nothing is left to do.
  // A wrapper that passes this on to another replacement passes SyncFolder on too.
  virtual std::string CommitInFolder() {
    Commit();
    return {};
  }
};

// A copy written beside the name it is to take (FileServices::StartCopy): Flush makes it
// durable, CommitInFolder gives it its name. Destroyed before that, it leaves no file behind.
//
// A backup from StartBackupOfReplaced may instead be the source's own file, which a new file
// is about to replace: Flush makes the source's bytes durable, CommitInFolder gives the file a
// second, temporary name beside `to` (durable once the folder is flushed), and Settle, called
// once the new file has been put in the source's place or has failed to be, gives `to` the
// file itself when the source has lost its name, or a copy of its bytes when it has not.
// Destroyed unsettled, it takes the second name away again if the source still has its own,
// and otherwise leaves the file under it for a later run (FileServices::RemoveLeftovers).
//
// This base class is the copy the default StartCopy already made in full: nothing is left.
class StagedCopy {
 public:
  virtual ~StagedCopy() = default;
  virtual FileStatus Flush() { return FileStatus::Ok(); }
  // The folder to flush with FileServices::SyncFolder, "" when nothing is left to do.
  virtual FileStatus CommitInFolder(std::string& folderToSync) {
    folderToSync.clear();
    return FileStatus::Ok();
  }
  // After CommitInFolder and the source's replacement (done or failed); nothing to do for a
  // copy. `folderToSync` as for CommitInFolder. Not ok: `to` still holds what it held, and
  // the source's old bytes are either the source's still or under the temporary name.
  virtual FileStatus Settle(std::string& folderToSync) {
    folderToSync.clear();
    return FileStatus::Ok();
  }
};

// Flushes started by FileServices::StartFlushTogether.
class PendingFlush {
 public:
  explicit PendingFlush(std::vector<FileStatus> results = {}) : m_results(std::move(results)) {}
  // Waits for flushes still running (never leaves them running behind).
  virtual ~PendingFlush() = default;
  PendingFlush(const PendingFlush&) = delete;
  PendingFlush& operator=(const PendingFlush&) = delete;
  // Waits for the flushes and gives their outcomes, in the order of the jobs. Once.
  virtual std::vector<FileStatus> Wait() { return std::move(m_results); }

 private:
  std::vector<FileStatus> m_results;  // of flushes run before the object was made
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // Opens an existing file for reading only; raises CFileException when it cannot.
  virtual std::unique_ptr<CFile> OpenForReading(const std::string& path) = 0;
  // Starts the safe replacement of `path`; raises CFileException when the temporary file
  // cannot be created or the target may not be written (also a file whose permissions let
  // nobody write it, whoever runs the program).
  virtual std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path,
                                                             const ReplaceOptions& options) = 0;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path) {
    return CreateReplacement(path, ReplaceOptions{});
  }
  // Creates one folder. Not ok also when something exists at the path already, a folder
  // included: callers that accept an existing folder ask IsDirectory.
  virtual FileStatus CreateDirectory(const std::string& path) = 0;
  // Copies the file `from` over `to` (replacing it), keeping its bytes, permission bits,
  // modification time and extended attributes; the copy is flushed to disk before it takes
  // the name `to`. With `expected`, a source that is no longer that file is not copied
  // (changed), and a `to` that is the source itself is refused (sameFile).
  virtual FileStatus CopyFile(const std::string& from, const std::string& to,
                              const std::optional<FileIdentity>& expected = std::nullopt) = 0;
  // CopyFile whose flush and naming are left to the caller, so that the copies of a batch are
  // flushed together: the bytes go into a temporary file beside `to`; Flush, then
  // CommitInFolder give it the name `to`. Same checks as CopyFile. nullptr with `status` not
  // ok when the copy could not be made. By default the copy is made at once, flushed and
  // named, and the object returned has nothing left to do.
  virtual std::unique_ptr<StagedCopy> StartCopy(const std::string& from, const std::string& to,
                                                const std::optional<FileIdentity>& expected,
                                                FileStatus& status) {
    status = CopyFile(from, to, expected);
    return status.IsOk() ? std::make_unique<StagedCopy>() : nullptr;
  }
  // StartCopy for a backup of `from` just before a new file replaces it by a rename: where the
  // system can, the backup is not a copy but the file `from` itself, moved aside into `to`
  // once its replacement has its name (see StagedCopy); it keeps every byte, its permissions,
  // owner, times and attributes. Elsewhere, and by default, a copy as StartCopy makes.
  virtual std::unique_ptr<StagedCopy> StartBackupOfReplaced(
      const std::string& from, const std::string& to, const std::optional<FileIdentity>& expected,
      FileStatus& status) {
    return StartCopy(from, to, expected, status);
  }
  // Runs every job (each a Flush of a replacement or a copy) and stores its outcome in
  // `results`: where the system commits flushes together, several at a time. By default one
  // after the other.
  virtual void FlushTogether(const std::vector<std::function<FileStatus()>>& jobs,
                             std::vector<FileStatus>& results) {
    results.clear();
    for (const auto& job : jobs) results.push_back(job());
  }
  // FlushTogether, started where the system can run it beside the caller's other work: a
  // batch's next files are then written while these reach the disk. The jobs must stay valid
  // until the flushes are waited for. By default they are run before this returns.
  virtual std::unique_ptr<PendingFlush> StartFlushTogether(
      std::vector<std::function<FileStatus()>> jobs) {
    std::vector<FileStatus> results;
    FlushTogether(jobs, results);
    return std::make_unique<PendingFlush>(std::move(results));
  }
  // Makes the renames in a folder named by CommitInFolder durable. Only such folders are
  // given, so the services that never name one need not do anything.
  virtual void SyncFolder(const std::string& folder) { (void)folder; }
  // Removes the temporary files that runs of this program left in `folder` when they were
  // ended before they could (a crash, a power cut), and that no running program is writing.
  // A drawing's own file kept as its backup under a temporary name gets the backup's name
  // when the drawing has a new file; a second name of a drawing that kept its own goes.
  virtual void RemoveLeftovers(const std::string& folder) { (void)folder; }

  // True when `path` names an existing folder.
  virtual bool IsDirectory(const std::string& path) = 0;
  // What the path names now.
  virtual FileStatus Inspect(const std::string& path, FileInfo& info) = 0;
  // How the file at `path` would be rewritten; accessDenied (with the reason) when it may
  // not be rewritten at all, as for a file whose permissions let nobody write it.
  virtual FileStatus PlanRewrite(const std::string& path, RewritePlan& plan) = 0;
  // Whether a new file could be created in `folder` now (for predictions).
  virtual FileStatus CheckCanCreateIn(const std::string& folder) = 0;
  // True once the run was asked to stop (an interrupt signal while an InterruptScope was
  // active); a replacement then refuses to commit and the caller stops after the file.
  virtual bool Interrupted() = 0;

  // The services of this operating system.
  static FileServices& Native();
};

// While one exists, SIGINT, SIGTERM and SIGHUP (Ctrl+C and close events elsewhere) do not end
// the process: they are noted, FileServices::Interrupted() turns true, and the run stops after
// the file it is at. A second signal ends the process at once after removing the temporary
// file being written. One scope at a time.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The signal that interrupted the run, 0 when none did.
  int Signal() const;
  // Ends the scope and delivers the noted signal again with the previous handling, as if it
  // arrived now (the window uses it to end as the signal asked once the run is tidy).
  void RaiseAgain();
};

}  // namespace jww
