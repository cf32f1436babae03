// A run of a writer (`set`, `apply`, `restore`, the window's "実　行" and restore) and the
// backup folders it writes into. Each backup folder (a drawing folder's Bak) is one session:
// - its lock (Bak/.tav1.lock, the system's file lock, so that it also holds between machines
//   sharing the folder) is held while the run has anything in flight there, so that runs that
//   overlap give the result of some serial order;
// - before the run writes anything there, what earlier runs left in flight is recovered from
//   their journals (recovery.h);
// - the run's own journal there (Bak/.tav1-journal-RANDOM) lists, before anything is made, what
//   will be made and what each is to become; it is removed when the session ends with every
//   drawing settled, and kept for the next run's recovery otherwise.
// A drawing's folder and its Bak share a session; so do folders whose Bak is one folder.
// A run never waits for a lock while it holds another: a batch that meets a busy folder ends
// before it, and the run waits only once it has finished and ended its other sessions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "platform/env.h"

namespace durable {

inline constexpr char kLockName[] = ".tav1.lock";

struct RunOptions {
  // Wait for a folder that another run writes into; false: that folder fails at once.
  bool wait = true;
  // Told once for each folder that the run waits for (the message "waiting for another run in
  // FOLDER").
  std::function<void(const std::string& folder)> waiting;
};

class Session {
 public:
  Session(platform::Env& env, std::string folder, std::string realFolder, platform::FileId id,
          std::unique_ptr<platform::Lock> lock);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The backup folder as given, and with every link resolved (the journal's paths are relative
  // to it).
  const std::string& Folder() const { return m_folder; }
  const std::string& RealFolder() const { return m_realFolder; }
  const platform::FileId& Id() const { return m_id; }
  // The folder (links resolved) is named Bak, as a backup folder is.
  bool NamedBak() const;

  // A number for the next drawing recorded in the journal, and a random word for the names of
  // the files made for it.
  uint32_t NextNumber() { return ++m_lastNumber; }
  std::string NewToken();
  // Appends records to the journal (made with its header at the first call) without making them
  // durable; SyncJournal does.
  platform::Status Append(const std::string& records);
  platform::Status SyncJournal();

  // Drawings of this session whose changes are in flight (reserved and not yet finished).
  int inFlight = 0;

  // Finishes the journal (every drawing settled: removed) and releases the lock.
  platform::Status End();

 private:
  // Makes the journal with its header (made durable with its name by SyncJournal).
  platform::Status StartJournal();

  platform::Env& m_env;
  std::string m_folder;
  std::string m_realFolder;
  platform::FileId m_id;
  std::unique_ptr<platform::Lock> m_lock;
  std::unique_ptr<platform::File> m_journal;
  std::string m_journalPath;
  bool m_journalDirty = false;
  bool m_journalNameDurable = false;
  uint32_t m_lastNumber = 0;
};

class Run {
 public:
  explicit Run(platform::Env& env, RunOptions options = {});
  ~Run();  // ends every session
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  platform::Env& GetEnv() const { return m_env; }
  const RunOptions& Options() const { return m_options; }

  // The session of the backup folder `folder` (created when missing, and made durable), without
  // waiting: busy when another run holds its lock. A folder whose earlier runs cannot be
  // recovered fails with why.
  platform::Result<Session*> TryEnter(const std::string& folder);
  // The same, waiting for the lock as the options say (and telling so once). Call it only when
  // no other session has anything in flight: a wait while holding a lock could wait forever.
  platform::Result<Session*> Enter(const std::string& folder);
  // Ends the sessions with nothing in flight. The first failure is returned; a journal that
  // could not be settled stays for the next run.
  platform::Status EndIdleSessions();
  bool HasSessionsInFlight() const;
  // Env::CheckMayCreateIn, asked once per folder in a run (on Windows it makes and removes a
  // file).
  platform::Status MayCreateIn(const std::string& folder);

 private:
  platform::Result<Session*> Open(const std::string& folder, bool mayWait);
  platform::Result<platform::FileInfo> MakeBackupFolder(const std::string& folder);

  platform::Env& m_env;
  RunOptions m_options;
  std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<Session>> m_sessions;
  // The sessions by the folder as given, so that a folder met again costs no system call.
  std::map<std::string, Session*> m_byPath;
  std::map<std::string, platform::Status> m_mayCreate;
  std::set<std::string> m_madeNotDurable;  // backup folders made whose names were not flushed
};

}  // namespace durable
