// MemoryEnv: a file system in memory behind the platform layer's interface, with the power-cut
// model of a storage engine's tests. Every file and folder has what a run sees now and what
// the disk holds: a file's bytes and attributes reach the disk when the file is synced, the
// names in a folder when the folder is synced. PowerCut() keeps only what reached the disk;
// Crash() keeps everything but ends the process's handles and locks (the operating system
// lives on). Paths are absolute, "/"-separated; "." and ".." are resolved; symbolic links are
// followed by everything but LinkInfo.
//
// Tests also set the world around a run: another run's lock, a folder that refuses new files,
// a drawing nobody may write, a file system that cannot keep second names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tav1::test {

class MemoryEnv final : public platform::Env {
 public:
  MemoryEnv();
  ~MemoryEnv() override;

  // ---- the world, set by the test (each takes effect at once and is durable)
  void MakeFolders(const std::string& path);  // with every missing parent
  void WriteFile(const std::string& path, const std::string& bytes);
  void MakeLink(const std::string& path, const std::string& target);  // a symbolic link
  void MakeHardLink(const std::string& existing, const std::string& newName);
  // What the run sees (nullopt: no regular file there).
  std::optional<std::string> ReadFile(const std::string& path);
  // Every regular file and link under `folder`, by path, with its bytes (a link: "-> target").
  std::map<std::string, std::string> Snapshot(const std::string& folder = "/");
  void SetNobodyMayWrite(const std::string& path, bool value);
  void SetMayCreateIn(const std::string& folder, bool value);
  void SetOwner(const std::string& path, uint32_t owner);
  void SetCurrentUser(uint32_t user) { m_user = user; }
  void SetCanGiveOwner(bool value) { m_canGiveOwner = value; }
  void SetLocal(bool value) { m_local = value; }
  // Files made under `folder` from now on lie on volume `volume` (another file system).
  void SetVolume(const std::string& folder, uint64_t volume);
  // Another run holds the lock file at `path` (until ReleaseForeignLock).
  void HoldForeignLock(const std::string& path);
  void ReleaseForeignLock(const std::string& path);
  // After this many calls of Pause, the foreign locks are released (a run that ends).
  void ReleaseForeignLocksAfterPauses(int pauses) { m_releaseAfterPauses = pauses; }
  int Pauses() const { return m_pauses; }
  void SetInterrupted(bool value) { m_interrupted = value; }

  // ---- the end of a run
  // The power goes: only what reached the disk stays. Handles and locks are gone.
  void PowerCut();
  // The process ends: the files stay as they are; its handles and locks are gone.
  void Crash();

  // ---- the platform interface
  platform::Result<std::unique_ptr<platform::File>> OpenForReading(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> OpenForUpdate(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> CreateNew(const std::string& path) override;
  platform::Result<std::unique_ptr<platform::File>> CreateNewForUser(
      const std::string& path) override {
    return CreateNew(path);
  }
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
  bool CanGiveOwner(const platform::FileInfo& info) override;
  platform::Status CheckMayWrite(const std::string& path) override;
  platform::Status CheckMayCreateIn(const std::string& folder) override;
  bool OnLocalFileSystem(platform::File& file) override;
  uint32_t CurrentUser() override { return m_user; }
  platform::Result<std::unique_ptr<platform::Lock>> TryLock(const std::string& path) override;
  std::vector<platform::Status> SyncAll(const std::vector<platform::File*>& files) override;
  std::unique_ptr<platform::PendingSyncs> StartSyncAll(std::vector<platform::File*> files) override;
  bool Interrupted() override { return m_interrupted; }
  std::unique_ptr<platform::InterruptHold> HoldInterrupts() override;
  void Pause(int milliseconds) override;
  std::string RandomHex(size_t digits) override;

 private:
  class MemoryFile;
  class MemoryLock;
  struct Node;
  struct Folder;
  friend class MemoryFile;
  friend class MemoryLock;

  // The node a path names (links followed unless `followLast` is false), or why not.
  platform::Result<uint64_t> Lookup(const std::string& path, bool followLast = true, int depth = 0);
  // The folder and the last name of a path whose folder must exist.
  platform::Result<std::pair<uint64_t, std::string>> Parent(const std::string& path);
  platform::Result<std::string> Resolve(const std::string& path, int depth = 0);
  uint64_t NewNode(bool folder, uint64_t volume);
  uint64_t VolumeFor(const std::string& path) const;
  platform::FileInfo InfoOf(uint64_t id);
  void DropUnreachable();

  std::map<uint64_t, std::unique_ptr<Node>> m_nodes;
  uint64_t m_nextId = 2;
  uint64_t m_clock = 1;
  uint64_t m_generation = 1;  // handles of an earlier generation are gone
  std::set<uint64_t> m_locked;   // lock files' nodes held by this process
  std::set<std::string> m_foreignLocks;
  std::map<std::string, uint64_t> m_volumes;
  uint32_t m_user = 1000;
  bool m_canGiveOwner = true;
  bool m_local = true;
  bool m_interrupted = false;
  int m_pauses = 0;
  int m_releaseAfterPauses = -1;
  uint64_t m_random = 0;
};

}  // namespace tav1::test
