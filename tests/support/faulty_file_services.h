// FaultyFileServices: the native file services with failures switched in on demand (the Nth
// write, the write that reaches a byte offset, the commit, the Nth read, the backup folder,
// the copy), simulated interrupts, running out of memory and another program's write landing
// just before a commit, and a count of what went through, so tests can fail every step of a save or
// a load in turn and check what is left on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/file_services.h"

namespace tav1::test {

class FaultyFileServices : public jww::FileServices {
 public:
  // Which step of Commit() is refused. Both leave the target untouched, as a failed flush or
  // a failed rename would: the inner replacement is dropped uncommitted.
  enum class CommitStep { flush, rename };

  // The failures to inject; every field is off by default. Counts start at 1 and run across
  // all files opened through these services since the last Reset().
  struct Faults {
    std::optional<size_t> failWriteCall;        // the Nth Write() of any replacement file
    std::optional<uint64_t> failWriteAtByte;    // the write covering this offset of its file:
                                                // the bytes before it are written, then it fails
    std::optional<CommitStep> failCommit;       // every Commit()
    bool failCreateReplacement = false;         // every CreateReplacement()
    std::optional<size_t> failReadCall;         // the Nth Read() of any file opened for reading
    bool failOpenForReading = false;            // every OpenForReading()
    bool failCreateDirectory = false;           // every CreateDirectory(): nothing is created
    bool failCopyFile = false;                  // every CopyFile(): nothing is copied
    std::vector<size_t> failCopyFileCalls;      // these CopyFile() calls: nothing is copied
    // The Nth Read() raises std::bad_alloc, as memory running out in the middle of a load.
    std::optional<size_t> outOfMemoryAtReadCall;
    std::optional<size_t> badAllocAtWriteCall;  // the Nth Write() raises std::bad_alloc
    // The Nth Write() of any replacement file: the run is asked to stop, as by a signal. The
    // write and the rest of that file then fail as the native services fail them.
    std::optional<size_t> interruptAtWriteCall;
    // Runs inside every Commit() just before the inner one: another program at work.
    std::function<void(const std::string& path)> beforeCommit;

    // The grouped steps of a batch (StartCopy, then Flush and CommitInFolder of the staged
    // copies and the replacements), counted separately from 1: these calls fail.
    std::optional<std::string> failWritesTo;       // every Write() of a replacement of this path
    std::vector<size_t> failCopyFlushCalls;
    std::vector<size_t> failCopyNameCalls;         // the rename into Bak
    std::vector<size_t> failReplacementFlushCalls;
    std::vector<size_t> failReplacementNameCalls;  // the rename over the drawing
    // A crash: the process ends (std::_Exit) just before the Nth disk step of any kind (a
    // copy made, a flush, a rename, a folder flush), leaving what is on disk as it is.
    std::optional<size_t> crashAtStep;
  };

  // What went through the services (counted also while no fault is set).
  struct Counts {
    size_t writeCalls = 0;
    uint64_t bytesWritten = 0;  // bytes that reached replacement files
    size_t commits = 0;         // successful commits
    size_t readCalls = 0;
    size_t opensForReading = 0;
    size_t createDirectoryCalls = 0;
    size_t copyFileCalls = 0;
    std::vector<std::string> injected;  // one line per fault that fired, e.g. "write 3"
    size_t copyFlushes = 0;
    size_t copyNames = 0;
    size_t copySettles = 0;
    size_t replacementFlushes = 0;
    size_t replacementNames = 0;
    size_t folderSyncs = 0;
    size_t steps = 0;  // every disk step counted by crashAtStep
  };

  explicit FaultyFileServices(jww::FileServices& inner = jww::FileServices::Native());

  Faults faults;
  const Counts& counts() const { return m_counts; }
  // Clears the counts and a simulated interrupt (the faults stay as they are).
  void ResetCounts() {
    m_counts = Counts{};
    m_interrupted = false;
  }

  std::unique_ptr<jww::CFile> OpenForReading(const std::string& path) override;
  using jww::FileServices::CreateReplacement;
  std::unique_ptr<jww::ReplacementFile> CreateReplacement(
      const std::string& path, const jww::ReplaceOptions& options) override;
  jww::FileStatus CreateDirectory(const std::string& path) override;
  jww::FileStatus CopyFile(const std::string& from, const std::string& to,
                           const std::optional<jww::FileIdentity>& expected) override;
  // Flushes one after the other (the inherited default), so the counts stay in order.
  std::unique_ptr<jww::StagedCopy> StartCopy(const std::string& from, const std::string& to,
                                             const std::optional<jww::FileIdentity>& expected,
                                             jww::FileStatus& status) override;
  // The same for the backups of drawings about to be replaced (counted as copies too).
  std::unique_ptr<jww::StagedCopy> StartBackupOfReplaced(
      const std::string& from, const std::string& to,
      const std::optional<jww::FileIdentity>& expected, jww::FileStatus& status) override;
  void SyncFolder(const std::string& folder) override;
  void RemoveLeftovers(const std::string& folder) override { m_inner.RemoveLeftovers(folder); }
  bool IsDirectory(const std::string& path) override;
  jww::FileStatus Inspect(const std::string& path, jww::FileInfo& info) override;
  jww::FileStatus PlanRewrite(const std::string& path, jww::RewritePlan& plan) override;
  jww::FileStatus CheckCanCreateIn(const std::string& folder) override;
  // True once a simulated interrupt fired (or a real one, through the inner services).
  bool Interrupted() override;

 private:
  class FaultyReader;
  class FaultyReplacement;
  class FaultyStagedCopy;

  // StartCopy or StartBackupOfReplaced of the inner services, with the faults of a copy.
  std::unique_ptr<jww::StagedCopy> StartStagedCopy(
      const std::function<std::unique_ptr<jww::StagedCopy>(jww::FileStatus&)>& start,
      const std::string& from, jww::FileStatus& status);
  // Counts one disk step and ends the process when it is the one to crash at.
  void Step(const char* what);

  jww::FileServices& m_inner;
  Counts m_counts;
  bool m_interrupted = false;
};

}  // namespace tav1::test
