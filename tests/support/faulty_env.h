// FaultyEnv: an Env that passes every call on to another (the system's, or a MemoryEnv) and
// counts it, so that a test can make any one call fail with the status it chooses, or make the
// run "die" there: from that call on nothing reaches the file system any more, as if the
// process had ended between two system calls. Over a MemoryEnv, PowerCut() or Crash() then
// decide what the disk keeps; over the system's Env, a test ends a forked child there instead
// (`exitAtDeath`).
//
// Counted: every call that touches a file or a name (open, read, write, seek, truncate, sync,
// close, info, create, copy, rename, link, remove, folder, list, lock). Not counted, since they
// cannot fail: Interrupted, HoldInterrupts, Pause, RandomHex, CurrentUser, CanGiveOwner,
// OnLocalFileSystem.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tav1::test {

class FaultyEnv final : public platform::Env {
 public:
  explicit FaultyEnv(platform::Env& inner) : m_inner(inner) {}

  // Asked before every counted call with its description (as the log writes it): a status
  // makes that call fail with it, doing nothing. For faults chosen by what a call does.
  std::function<std::optional<platform::Status>(const std::string& call)> fault;
  // Call number `failAt` (from 1) fails with `failWith`, doing nothing.
  std::optional<size_t> failAt;
  platform::Status failWith = platform::Status::Error(platform::Status::ioError, "Input/output error (injected)", 5);
  // From call number `dieAt` on, every call fails and does nothing.
  std::optional<size_t> dieAt;
  // At the death, the process ends with this exit code (for a forked child over the system's
  // files) instead of going on with failing calls.
  std::optional<int> exitAtDeath;

  size_t Calls() const { return m_calls; }
  bool Dead() const { return m_dead; }
  // "rename /w/.d1.jww.tav1-1.new -> /w/d1.jww", one line per call, when `keepLog`.
  bool keepLog = false;
  const std::vector<std::string>& Log() const { return m_log; }

  // Counts one call; the status it is to fail with, if any.
  std::optional<platform::Status> Step(const std::string& what);

  platform::Result<std::unique_ptr<platform::File>> OpenForReading(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> OpenForUpdate(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> CreateNew(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> CreateNewForUser(
      const std::string& path) override;
  platform::Status CopyForBackup(platform::File& from, platform::File& to) override;
  platform::Status GiveIdentityOf(const std::string& original, platform::File& to) override;
  platform::Status Rename(const std::string& from, const std::string& to) override;
  platform::Status ReplaceFile(const std::string& newFile, const std::string& target) override;
  platform::Status LinkOpenFile(platform::File& file, const std::string& newName) override;
  platform::Status Remove(const std::string& path) override;
  platform::Status MakeFolder(const std::string& path) override;
  platform::Status SyncFolder(const std::string& path) override;
  platform::Result<platform::FileInfo> Info(const std::string& path) override;
  platform::Result<platform::FileInfo> LinkInfo(const std::string& path) override;
  platform::Result<std::vector<std::string>> List(const std::string& folder) override;
  platform::Result<std::string> RealPath(const std::string& path) override;
  bool CanGiveOwner(const platform::FileInfo& info) override { return m_inner.CanGiveOwner(info); }
  platform::Status CheckMayWrite(const std::string& path) override;
  platform::Status CheckMayCreateIn(const std::string& folder) override;
  bool OnLocalFileSystem(platform::File& file) override;
  uint32_t CurrentUser() override { return m_inner.CurrentUser(); }
  platform::Result<std::unique_ptr<platform::Lock>> TryLock(const std::string& path) override;
  std::vector<platform::Status> SyncAll(const std::vector<platform::File*>& files) override;
  std::unique_ptr<platform::PendingSyncs> StartSyncAll(std::vector<platform::File*> files) override;
  bool Interrupted() override { return m_dead || m_inner.Interrupted(); }
  std::unique_ptr<platform::InterruptHold> HoldInterrupts() override { return m_inner.HoldInterrupts(); }
  void Pause(int milliseconds) override { m_inner.Pause(milliseconds); }
  std::string RandomHex(size_t digits) override { return m_inner.RandomHex(digits); }

 class FaultyFile;  // the files it opens: each call counted as well

 private:
  platform::Env& m_inner;
  size_t m_calls = 0;
  bool m_dead = false;
  std::vector<std::string> m_log;
};

}  // namespace tav1::test
