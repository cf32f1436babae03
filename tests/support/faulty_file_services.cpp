/*
 * Stands between the code under test and another FileServices, counting calls in m_counts and
 * failing those that `faults` picks. Readers, replacements and staged copies are handed out in
 * wrappers that refer back to this object, so call numbers run on across files and the object must
 * outlive its wrappers. Injected faults are noted in m_counts.injected before they are raised, as
 * exceptions for readers and replacements and as a FileStatus for copies and folders. In a batch,
 * a file goes through Flush and then CommitInFolder, and the folder that gives goes to SyncFolder.
 * Step numbers these stages so that the process can end before a chosen one.
 */
#include "tests/support/faulty_file_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "format/exceptions.h"

namespace tav1::test {

namespace {

// Does not note the fault itself. A caller that wants it in `injected` must add it first, since
// this never returns.
[[noreturn]] void ThrowInjected(jww::CFileException::Cause cause, int osError,
                                const std::string& path, const std::string& what) {
  throw jww::CFileException(cause, osError, path, "injected failure: " + what);
}

// Takes a list so that several calls of one run can fail; an empty list matches none.
bool Listed(const std::vector<size_t>& calls, size_t call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace

class FaultyFileServices::FaultyReader final : public jww::CFile {
 public:
  FaultyReader(std::unique_ptr<jww::CFile> inner, FaultyFileServices& owner)
      : m_inner(std::move(inner)), m_owner(owner) {}

  size_t Read(void* buffer, size_t count) override {
    // The number is shared by the readers of this object: if a first file takes 3 reads, the first
    // read of the next file is call 4.
    const size_t call = ++m_owner.m_counts.readCalls;
    if (m_owner.faults.failReadCall == call) {
      m_owner.m_counts.injected.push_back("read " + std::to_string(call));
      ThrowInjected(jww::CFileException::hardIO, EIO, GetFilePath(),
                    "read call " + std::to_string(call));
    }
    if (m_owner.faults.outOfMemoryAtReadCall == call) {
      m_owner.m_counts.injected.push_back("out of memory at read " + std::to_string(call));
      throw std::bad_alloc();
    }
    return m_inner->Read(buffer, count);
  }
  // Writes through a reader are neither counted nor failed.
  void Write(const void* buffer, size_t count) override { m_inner->Write(buffer, count); }
  uint64_t GetLength() const override { return m_inner->GetLength(); }
  void Close() override { m_inner->Close(); }
  const std::string& GetFilePath() const override { return m_inner->GetFilePath(); }

 private:
  std::unique_ptr<jww::CFile> m_inner;
  FaultyFileServices& m_owner;
};

// Tracks two things for its own file alone: m_offset, the bytes passed on so far, and m_failed, an
// injected flush failure that must block the later rename. Call numbers and byte totals are kept
// in the owner instead.
class FaultyFileServices::FaultyReplacement final : public jww::ReplacementFile {
 public:
  FaultyReplacement(std::unique_ptr<jww::ReplacementFile> inner, FaultyFileServices& owner)
      : m_inner(std::move(inner)), m_owner(owner) {}

  size_t Read(void* buffer, size_t count) override { return m_inner->Read(buffer, count); }

  void Write(const void* buffer, size_t count) override {
    Counts& counts = m_owner.m_counts;
    const Faults& faults = m_owner.faults;
    const size_t call = ++counts.writeCalls;
    if (faults.interruptAtWriteCall == call) {
      counts.injected.push_back("interrupt " + std::to_string(call));
      // Set on the owner and not on this file, so Interrupted() turns true and writes to other
      // replacements fail as well.
      m_owner.m_interrupted = true;
    }
    // Later writes stopped by the same interrupt add nothing to `injected`, which holds the
    // interrupt once, at the call that set it off.
    if (m_owner.m_interrupted) {
      ThrowInjected(jww::CFileException::genericException, EINTR, GetFilePath(), "interrupted");
    }
    if (faults.badAllocAtWriteCall == call) {
      counts.injected.push_back("bad_alloc " + std::to_string(call));
      throw std::bad_alloc();
    }
    // Chosen by path and not by number, so each write to that file that gets this far fails and is
    // noted again.
    if (faults.failWritesTo == GetFilePath()) {
      counts.injected.push_back("write to " + GetFilePath());
      ThrowInjected(jww::CFileException::diskFull, ENOSPC, GetFilePath(), "write to this file");
    }
    if (faults.failWriteCall == call) {
      counts.injected.push_back("write " + std::to_string(call));
      ThrowInjected(jww::CFileException::hardIO, EIO, GetFilePath(),
                    "write call " + std::to_string(call));
    }
    // The limit counts from the start of this file, not over the whole run. With m_offset 100, a
    // limit of 104 and a count of 10, 4 bytes go out and the write fails. Trying again then finds
    // m_offset at 104, puts out nothing and fails the same way.
    if (faults.failWriteAtByte && *faults.failWriteAtByte >= m_offset &&
        *faults.failWriteAtByte < m_offset + count) {
      // A disk that fills up mid-write: what fits goes out, then the write fails.
      const size_t fits = static_cast<size_t>(*faults.failWriteAtByte - m_offset);
      if (fits > 0) PassOn(buffer, fits);
      counts.injected.push_back("byte " + std::to_string(*faults.failWriteAtByte));
      ThrowInjected(jww::CFileException::diskFull, ENOSPC, GetFilePath(),
                    "no space at byte " + std::to_string(*faults.failWriteAtByte));
    }
    PassOn(buffer, count);
  }

  uint64_t GetLength() const override { return m_inner->GetLength(); }
  void Close() override { m_inner->Close(); }
  const std::string& GetFilePath() const override { return m_inner->GetFilePath(); }

  // The fault asked of the commit's flush or of its rename over the drawing, if any.
  void InjectCommitFault(Counts& counts) {
    // Either fault is raised before the inner commit is called, so the inner replacement has not
    // begun its own flush or rename.
    if (m_owner.faults.failCommit == CommitStep::flush) {
      counts.injected.push_back("flush");
      ThrowInjected(jww::CFileException::hardIO, EIO, GetFilePath(), "flush to disk");
    }
    if (m_owner.faults.failCommit == CommitStep::rename) {
      counts.injected.push_back("rename");
      ThrowInjected(jww::CFileException::accessDenied, EACCES, GetFilePath(),
                    "rename over the target");
    }
  }

  void Commit() override {
    Counts& counts = m_owner.m_counts;
    InjectCommitFault(counts);
    // Runs once the injected faults are past, as the last thing before the inner commit, so a test
    // can change the file system at that moment.
    if (m_owner.faults.beforeCommit) m_owner.faults.beforeCommit(GetFilePath());
    m_inner->Commit();
    // Reached only when the inner commit did not throw, so `commits` counts finished ones.
    ++counts.commits;
  }

  jww::FileStatus Flush() override {
    // The step comes before the flush, so a crash here leaves this file unflushed.
    m_owner.Step("replacement flush");
    const size_t call = ++m_owner.m_counts.replacementFlushes;
    if (Listed(m_owner.faults.failReplacementFlushCalls, call)) {
      m_owner.m_counts.injected.push_back("replacement flush " + std::to_string(call));
      // The caller gets a status it could ignore; the flag makes CommitInFolder throw all the
      // same. Only injected failures set it, while an error of the inner Flush is just returned.
      m_failed = true;
      return jww::FileStatus::Error(jww::FileStatus::ioError,
                                    "injected failure: replacement flush", EIO);
    }
    return m_inner->Flush();
  }

  // The batch's commit: the faults of Commit() and of the rename over the drawing, then the
  // inner rename, whose folder is left to SyncFolder.
  std::string CommitInFolder() override {
    Counts& counts = m_owner.m_counts;
    // Checked before anything is counted, so a commit refused for its failed flush uses up no step
    // and no rename number.
    if (m_failed) {
      ThrowInjected(jww::CFileException::hardIO, EIO, GetFilePath(), "flush failed before");
    }
    InjectCommitFault(counts);
    m_owner.Step("replacement rename");
    // Counts attempts, the failed ones included, while `commits` below counts those that went
    // through. With the list holding 2 and three files, the first and third are renamed, giving 3
    // attempts and 2 commits.
    const size_t call = ++counts.replacementNames;
    if (Listed(m_owner.faults.failReplacementNameCalls, call)) {
      counts.injected.push_back("replacement rename " + std::to_string(call));
      ThrowInjected(jww::CFileException::accessDenied, EACCES, GetFilePath(),
                    "rename over the drawing");
    }
    if (m_owner.faults.beforeCommit) m_owner.faults.beforeCommit(GetFilePath());
    std::string folder = m_inner->CommitInFolder();
    ++counts.commits;
    return folder;
  }

 private:
  void PassOn(const void* buffer, size_t count) {
    // The counts move only after the inner write returns. If it throws, m_offset and the shared
    // total stay as they were.
    m_inner->Write(buffer, count);
    m_offset += count;
    m_owner.m_counts.bytesWritten += count;
  }

  std::unique_ptr<jww::ReplacementFile> m_inner;
  FaultyFileServices& m_owner;
  uint64_t m_offset = 0;
  bool m_failed = false;
};

// Wraps a copy that is prepared first and takes its name later. Its injected failures come back as
// a status and leave the inner copy untouched.
class FaultyFileServices::FaultyStagedCopy final : public jww::StagedCopy {
 public:
  FaultyStagedCopy(std::unique_ptr<jww::StagedCopy> inner, FaultyFileServices& owner)
      : m_inner(std::move(inner)), m_owner(owner) {}

  jww::FileStatus Flush() override {
    m_owner.Step("copy flush");
    const size_t call = ++m_owner.m_counts.copyFlushes;
    if (Listed(m_owner.faults.failCopyFlushCalls, call)) {
      m_owner.m_counts.injected.push_back("copy flush " + std::to_string(call));
      return jww::FileStatus::Error(jww::FileStatus::ioError, "injected failure: copy flush", EIO);
    }
    return m_inner->Flush();
  }

  jww::FileStatus CommitInFolder(std::string& folderToSync) override {
    m_owner.Step("copy rename");
    const size_t call = ++m_owner.m_counts.copyNames;
    if (Listed(m_owner.faults.failCopyNameCalls, call)) {
      m_owner.m_counts.injected.push_back("copy rename " + std::to_string(call));
      // No rename took place, so the caller must not be left with a folder from an earlier call to
      // flush.
      folderToSync.clear();
      return jww::FileStatus::Error(jww::FileStatus::accessDenied, "injected failure: copy rename",
                                    EACCES);
    }
    return m_inner->CommitInFolder(folderToSync);
  }

  jww::FileStatus Settle(std::string& folderToSync) override {
    // Has a step and a count but no fault of its own, so it can be a crash point while its result
    // is the inner copy's.
    m_owner.Step("copy settle");
    ++m_owner.m_counts.copySettles;
    return m_inner->Settle(folderToSync);
  }

 private:
  std::unique_ptr<jww::StagedCopy> m_inner;
  FaultyFileServices& m_owner;
};

void FaultyFileServices::Step(const char* what) {
  (void)what;
  const size_t step = ++m_counts.steps;
  // Ends the process before the work of this step and after that of the earlier ones. If a run
  // begins with copy, copy flush and copy rename, crashAtStep 3 leaves a flushed copy without its
  // final name. _Exit skips destructors, so no wrapper or inner object cleans up. The exit code is
  // 0, so a parent cannot tell this from a normal end by the code.
  if (faults.crashAtStep == step) std::_Exit(0);
}

FaultyFileServices::FaultyFileServices(jww::FileServices& inner) : m_inner(inner) {}

std::unique_ptr<jww::CFile> FaultyFileServices::OpenForReading(const std::string& path) {
  if (faults.failOpenForReading) {
    m_counts.injected.push_back("open " + path);
    ThrowInjected(jww::CFileException::sharingViolation, EBUSY, path, "open for reading");
  }
  auto file = m_inner.OpenForReading(path);
  // Counted after the inner open, so an open that throws is left out.
  ++m_counts.opensForReading;
  return std::make_unique<FaultyReader>(std::move(file), *this);
}

std::unique_ptr<jww::ReplacementFile> FaultyFileServices::CreateReplacement(
    const std::string& path, const jww::ReplaceOptions& options) {
  // Raised before the inner call, so no replacement is started.
  if (faults.failCreateReplacement) {
    m_counts.injected.push_back("create " + path);
    ThrowInjected(jww::CFileException::accessDenied, EACCES, path, "create replacement");
  }
  return std::make_unique<FaultyReplacement>(m_inner.CreateReplacement(path, options), *this);
}

jww::FileStatus FaultyFileServices::CreateDirectory(const std::string& path) {
  // Counts the request even when it is made to fail.
  ++m_counts.createDirectoryCalls;
  if (faults.failCreateDirectory) {
    m_counts.injected.push_back("mkdir " + path);
    return jww::FileStatus::Error(jww::FileStatus::accessDenied,
                                  "injected failure: create folder " + path, EACCES);
  }
  return m_inner.CreateDirectory(path);
}

jww::FileStatus FaultyFileServices::CopyFile(const std::string& from, const std::string& to,
                                             const std::optional<jww::FileIdentity>& expected) {
  ++m_counts.copyFileCalls;
  // Shares its counter with StartStagedCopy, so the listed numbers cover both ways of copying.
  // After one CopyFile, the first StartCopy is call 2.
  if (faults.failCopyFile ||
      std::find(faults.failCopyFileCalls.begin(), faults.failCopyFileCalls.end(),
                m_counts.copyFileCalls) != faults.failCopyFileCalls.end()) {
    m_counts.injected.push_back("copy " + from);
    return jww::FileStatus::Error(jww::FileStatus::ioError, "injected failure: copy " + from, EIO);
  }
  return m_inner.CopyFile(from, to, expected);
}

// Common path of StartCopy and StartBackupOfReplaced, which differ only in the inner call they
// pass as `start`. A null result means no copy was started, and `status` then holds the injected
// error or whatever `start` put there.
std::unique_ptr<jww::StagedCopy> FaultyFileServices::StartStagedCopy(
    const std::function<std::unique_ptr<jww::StagedCopy>(jww::FileStatus&)>& start,
    const std::string& from, jww::FileStatus& status) {
  ++m_counts.copyFileCalls;
  if (faults.failCopyFile || Listed(faults.failCopyFileCalls, m_counts.copyFileCalls)) {
    m_counts.injected.push_back("copy " + from);
    status = jww::FileStatus::Error(jww::FileStatus::ioError, "injected failure: copy " + from, EIO);
    return nullptr;
  }
  // Comes after the fault check, so a copy made to fail takes no step number and the later steps
  // move up by one.
  Step("copy");
  std::unique_ptr<jww::StagedCopy> inner = start(status);
  // A null inner copy must not be wrapped, because the wrapper calls it without checking.
  if (!inner) return nullptr;
  return std::make_unique<FaultyStagedCopy>(std::move(inner), *this);
}

std::unique_ptr<jww::StagedCopy> FaultyFileServices::StartCopy(
    const std::string& from, const std::string& to,
    const std::optional<jww::FileIdentity>& expected, jww::FileStatus& status) {
  return StartStagedCopy(
      [&](jww::FileStatus& started) { return m_inner.StartCopy(from, to, expected, started); },
      from, status);
}

std::unique_ptr<jww::StagedCopy> FaultyFileServices::StartBackupOfReplaced(
    const std::string& from, const std::string& to,
    const std::optional<jww::FileIdentity>& expected, jww::FileStatus& status) {
  return StartStagedCopy(
      [&](jww::FileStatus& started) {
        return m_inner.StartBackupOfReplaced(from, to, expected, started);
      },
      from, status);
}

void FaultyFileServices::SyncFolder(const std::string& folder) {
  // There is no status to return, so the only thing to inject here is a crash before the folder is
  // flushed.
  Step("folder flush");
  ++m_counts.folderSyncs;
  m_inner.SyncFolder(folder);
}

bool FaultyFileServices::IsDirectory(const std::string& path) { return m_inner.IsDirectory(path); }

jww::FileStatus FaultyFileServices::Inspect(const std::string& path, jww::FileInfo& info) {
  return m_inner.Inspect(path, info);
}

jww::FileStatus FaultyFileServices::PlanRewrite(const std::string& path, jww::RewritePlan& plan) {
  return m_inner.PlanRewrite(path, plan);
}

jww::FileStatus FaultyFileServices::CheckCanCreateIn(const std::string& folder) {
  return m_inner.CheckCanCreateIn(folder);
}

// True for an injected interrupt or one the inner services report, so a test's own interrupt does
// not hide the other.
bool FaultyFileServices::Interrupted() { return m_interrupted || m_inner.Interrupted(); }

}  // namespace tav1::test
