/*
 * Runs each counted operation through Step before it can reach m_inner; a status from Step goes
 * straight back to the caller and the inner Env is not called. Files opened here come back wrapped
 * in FaultyFile, whose methods draw on the same counter, so the numbers run over the Env and its
 * open files together. Unwrap takes the wrapper off again before a file is handed to m_inner. The
 * wrappers keep a reference to their FaultyEnv, which must outlive them.
 */
#include "tests/support/faulty_env.h"

#include <cstdlib>

namespace tav1::test {

using platform::File;
using platform::FileInfo;
using platform::Result;
using platform::Status;

namespace {

Status Gone() { return Status::Error(Status::ioError, "the process is gone", 5); }

}  // namespace

// Owns the inner file. Destroying the wrapper destroys that file as well, without a counted call;
// only an explicit Close takes a number.
class FaultyEnv::FaultyFile final : public File {
 public:
  FaultyFile(FaultyEnv& env, std::unique_ptr<File> inner) : m_env(env), m_inner(std::move(inner)) {}

  File& Inner() { return *m_inner; }
  const std::string& Path() const override { return m_inner->Path(); }
  Result<size_t> Read(void* buffer, size_t count) override {
    if (auto failure = m_env.Step("read " + Path())) return *failure;
    return m_inner->Read(buffer, count);
  }
  Status Write(const void* buffer, size_t count) override {
    if (auto failure = m_env.Step("write " + Path())) return *failure;
    return m_inner->Write(buffer, count);
  }
  Status SeekTo(uint64_t offset) override {
    if (auto failure = m_env.Step("seek " + Path())) return *failure;
    return m_inner->SeekTo(offset);
  }
  Status Truncate(uint64_t size) override {
    if (auto failure = m_env.Step("truncate " + Path())) return *failure;
    return m_inner->Truncate(size);
  }
  Status Sync() override {
    if (auto failure = m_env.Step("sync " + Path())) return *failure;
    return m_inner->Sync();
  }
  Result<FileInfo> Info() override {
    if (auto failure = m_env.Step("info of open " + Path())) return *failure;
    return m_inner->Info();
  }
  Status Close() override {
    // On a failure the inner file is not closed; the wrapper still owns it as it was.
    if (auto failure = m_env.Step("close " + Path())) return *failure;
    return m_inner->Close();
  }

 private:
  FaultyEnv& m_env;
  std::unique_ptr<File> m_inner;
};

namespace {

File& Unwrap(File& file) {
  // A file that is no FaultyFile passes unchanged. Only one layer comes off, so with one FaultyEnv
  // over another the inner one still gets its own wrapper.
  if (auto* faulty = dynamic_cast<FaultyEnv::FaultyFile*>(&file)) return faulty->Inner();
  return file;
}

}  // namespace

// The order of the checks decides which fault wins: death, then failAt, then the fault function.
// With failAt and dieAt both 4, call 4 gets the status of Gone and not failWith. Counting and
// logging come first, so refused calls have a number and a log line too.
std::optional<Status> FaultyEnv::Step(const std::string& what) {
  ++m_calls;
  if (keepLog) m_log.push_back(std::to_string(m_calls) + " " + what);
  // With dieAt 3, calls 1 and 2 go through and call 3 is the first to do nothing. m_dead stays
  // set, so clearing dieAt later does not bring the run back.
  if (dieAt && m_calls >= *dieAt) {
    // _Exit runs no destructors and no atexit handlers, so no cleanup code gets to touch the files
    // on the way out.
    if (exitAtDeath) std::_Exit(*exitAtDeath);
    m_dead = true;
  }
  if (m_dead) return Gone();
  if (failAt && m_calls == *failAt) return failWith;
  if (fault) return fault(what);
  return std::nullopt;
}

Result<std::unique_ptr<File>> FaultyEnv::OpenForReading(const std::string& path) {
  if (auto failure = Step("open for reading " + path)) return *failure;
  Result<std::unique_ptr<File>> file = m_inner.OpenForReading(path);
  // A failure of the inner Env itself keeps its own status; there is no file to wrap then.
  if (!file) return file.GetStatus();
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file)));
}

Result<std::unique_ptr<File>> FaultyEnv::OpenForUpdate(const std::string& path) {
  if (auto failure = Step("open for update " + path)) return *failure;
  Result<std::unique_ptr<File>> file = m_inner.OpenForUpdate(path);
  if (!file) return file.GetStatus();
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file)));
}

Result<std::unique_ptr<File>> FaultyEnv::CreateNew(const std::string& path) {
  if (auto failure = Step("create " + path)) return *failure;
  Result<std::unique_ptr<File>> file = m_inner.CreateNew(path);
  if (!file) return file.GetStatus();
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file)));
}

Result<std::unique_ptr<File>> FaultyEnv::CreateNewForUser(const std::string& path) {
  // Described with the same words as CreateNew, so a fault function cannot tell the two apart by
  // the text.
  if (auto failure = Step("create " + path)) return *failure;
  Result<std::unique_ptr<File>> file = m_inner.CreateNewForUser(path);
  if (!file) return file.GetStatus();
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file)));
}

Status FaultyEnv::CopyForBackup(File& from, File& to) {
  if (auto failure = Step("copy " + from.Path() + " -> " + to.Path())) return *failure;
  // The inner Env works on its own files here, so its reads and writes do not come back through
  // Step and the whole copy counts as one call.
  return m_inner.CopyForBackup(Unwrap(from), Unwrap(to));
}

Status FaultyEnv::GiveIdentityOf(const std::string& original, File& to) {
  if (auto failure = Step("identity of " + original + " -> " + to.Path())) return *failure;
  return m_inner.GiveIdentityOf(original, Unwrap(to));
}

Status FaultyEnv::Rename(const std::string& from, const std::string& to) {
  if (auto failure = Step("rename " + from + " -> " + to)) return *failure;
  return m_inner.Rename(from, to);
}

Status FaultyEnv::ReplaceFile(const std::string& newFile, const std::string& target) {
  if (auto failure = Step("replace " + newFile + " -> " + target)) return *failure;
  return m_inner.ReplaceFile(newFile, target);
}

Status FaultyEnv::LinkOpenFile(File& file, const std::string& newName) {
  if (auto failure = Step("link " + file.Path() + " -> " + newName)) return *failure;
  return m_inner.LinkOpenFile(Unwrap(file), newName);
}

Status FaultyEnv::Remove(const std::string& path) {
  if (auto failure = Step("remove " + path)) return *failure;
  return m_inner.Remove(path);
}

Status FaultyEnv::MakeFolder(const std::string& path) {
  if (auto failure = Step("make folder " + path)) return *failure;
  return m_inner.MakeFolder(path);
}

Status FaultyEnv::SyncFolder(const std::string& path) {
  if (auto failure = Step("sync folder " + path)) return *failure;
  return m_inner.SyncFolder(path);
}

Result<FileInfo> FaultyEnv::Info(const std::string& path) {
  if (auto failure = Step("info " + path)) return *failure;
  return m_inner.Info(path);
}

Result<FileInfo> FaultyEnv::LinkInfo(const std::string& path) {
  if (auto failure = Step("link info " + path)) return *failure;
  return m_inner.LinkInfo(path);
}

Result<std::vector<std::string>> FaultyEnv::List(const std::string& folder) {
  if (auto failure = Step("list " + folder)) return *failure;
  return m_inner.List(folder);
}

Result<std::string> FaultyEnv::RealPath(const std::string& path) {
  if (auto failure = Step("real path " + path)) return *failure;
  return m_inner.RealPath(path);
}

Status FaultyEnv::CheckMayWrite(const std::string& path) {
  if (auto failure = Step("may write " + path)) return *failure;
  return m_inner.CheckMayWrite(path);
}

Status FaultyEnv::CheckMayCreateIn(const std::string& folder) {
  if (auto failure = Step("may create in " + folder)) return *failure;
  return m_inner.CheckMayCreateIn(folder);
}

// Takes no number and still answers after the death, but needs the inner file like the counted
// calls.
bool FaultyEnv::OnLocalFileSystem(File& file) { return m_inner.OnLocalFileSystem(Unwrap(file)); }

Result<std::unique_ptr<platform::Lock>> FaultyEnv::TryLock(const std::string& path) {
  if (auto failure = Step("lock " + path)) return *failure;
  // The lock is handed out without a wrapper, so releasing it is not counted.
  return m_inner.TryLock(path);
}

std::vector<Status> FaultyEnv::SyncAll(const std::vector<File*>& files) {
  // One call per file, in order: each can fail or be where the run dies.
  std::vector<Status> results;
  // A failed sync does not end the loop, so the results keep one status per file at the file's own
  // position.
  for (File* file : files) results.push_back(file->Sync());
  return results;
}

namespace {

class DoneSyncs final : public platform::PendingSyncs {
 public:
  explicit DoneSyncs(std::vector<Status> results) : m_results(std::move(results)) {}
  // Moves the list out, so the results can be fetched once.
  std::vector<Status> Wait() override { return std::move(m_results); }

 private:
  std::vector<Status> m_results;
};

}  // namespace

std::unique_ptr<platform::PendingSyncs> FaultyEnv::StartSyncAll(std::vector<File*> files) {
  // The syncs are finished before this returns, so their call numbers, and a death among them,
  // fall at the start and not at Wait.
  return std::make_unique<DoneSyncs>(SyncAll(files));
}

}  // namespace tav1::test
