#include "durable/run.h"

#include "durable/journal_records.h"
#include "durable/paths.h"
#include "durable/recovery.h"

namespace durable {

using platform::Result;
using platform::Status;

namespace {

constexpr int kLockPollMilliseconds = 100;
constexpr size_t kTokenDigits = 16;

}  // namespace

// The backup folder, made when missing and its name made durable: a backup in a folder whose
// own name a power cut could take away would be lost with it. A folder made whose name could
// not be flushed is flushed again before it serves.
Result<platform::FileInfo> Run::MakeBackupFolder(const std::string& folder) {
  platform::Env& env = m_env;
  Status made = env.MakeFolder(folder);
  if (made.IsOk() || m_madeNotDurable.count(folder)) {
    m_madeNotDurable.insert(folder);
    if (Status synced = env.SyncFolder(FolderOf(folder)); !synced.IsOk()) {
      return synced.WithContext(FolderOf(folder));
    }
    m_madeNotDurable.erase(folder);
  } else if (made.GetKind() != Status::alreadyExists) {
    return made.WithContext(folder);
  }
  Result<platform::FileInfo> info = env.Info(folder);
  if (!info) return info.GetStatus().WithContext(folder);
  if (!info->IsDirectory()) {
    return Status::Error(Status::notDirectory,
                         NameOf(folder) + " is a file, not a folder: " + folder +
                             " cannot hold the backups");
  }
  return info;
}

Session::Session(platform::Env& env, std::string folder, std::string realFolder,
                 platform::FileId id, std::unique_ptr<platform::Lock> lock)
    : m_env(env),
      m_folder(std::move(folder)),
      m_realFolder(std::move(realFolder)),
      m_id(id),
      m_lock(std::move(lock)) {}

Session::~Session() = default;

std::string Session::NewToken() { return m_env.RandomHex(kTokenDigits); }

bool Session::NamedBak() const {
  std::string name = NameOf(m_realFolder);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name == "bak";
}

Status Session::Append(const std::string& records) {
  if (!m_journal) {
    if (Status started = StartJournal(); !started.IsOk()) return started;
  }
  m_journalDirty = true;
  return m_journal->Write(records.data(), records.size()).WithContext(m_journalPath);
}

Status Session::StartJournal() {
  m_journalPath = Join(m_realFolder, kJournalPrefix + m_env.RandomHex(kTokenDigits));
  Result<std::unique_ptr<platform::File>> made = m_env.CreateNew(m_journalPath);
  if (!made) return made.GetStatus().WithContext(m_journalPath);
  const std::string header = EncodeHeader();
  if (Status started = (*made)->Write(header.data(), header.size()); !started.IsOk()) {
    // A journal without its header would never be read again: it goes, and the next record
    // starts another. (One that cannot be removed holds no more than a cut header, which
    // recovery recognises.)
    made->reset();
    m_env.Remove(m_journalPath);
    return started.WithContext(m_journalPath);
  }
  m_journal = std::move(*made);
  m_journalNameDurable = false;
  return Status::Ok();
}

Status Session::SyncJournal() {
  if (!m_journal || !m_journalDirty) return Status::Ok();
  Status synced = m_journal->Sync();
  // The journal's name too, the first time: before it lists anything that is made.
  if (synced.IsOk() && !m_journalNameDurable) synced = m_env.SyncFolder(m_realFolder);
  if (!synced.IsOk()) return synced.WithContext(m_journalPath);
  m_journalNameDurable = true;
  m_journalDirty = false;
  return Status::Ok();
}

Status Session::End() {
  Status ended = Status::Ok();
  if (m_journal) {
    // Everything it lists was made durable when it was listed; it is read again by its name.
    ended = m_journal->Close();
    m_journal.reset();
    // Whatever a failure left unsettled is finished now, or stays listed for the next run.
    const Status recovered = RecoverJournal(m_env, m_realFolder, m_journalPath);
    if (ended.IsOk()) ended = recovered;
  }
  m_lock.reset();
  return ended;
}

Run::Run(platform::Env& env, RunOptions options) : m_env(env), m_options(std::move(options)) {}

Run::~Run() {
  // A journal that cannot be settled stays for the next run; the changes concerned were told.
  for (auto& [id, session] : m_sessions) session->End();
}

bool Run::HasSessionsInFlight() const {
  for (const auto& [id, session] : m_sessions) {
    if (session->inFlight > 0) return true;
  }
  return false;
}

Status Run::EndIdleSessions() {
  Status first = Status::Ok();
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (it->second->inFlight > 0) {
      ++it;
      continue;
    }
    Status ended = it->second->End();
    if (first.IsOk() && !ended.IsOk()) first = ended;
    std::erase_if(m_byPath, [&](const auto& known) { return known.second == it->second.get(); });
    it = m_sessions.erase(it);
  }
  return first;
}

Status Run::MayCreateIn(const std::string& folder) {
  if (auto known = m_mayCreate.find(folder); known != m_mayCreate.end()) return known->second;
  return m_mayCreate.emplace(folder, m_env.CheckMayCreateIn(folder)).first->second;
}

Result<Session*> Run::TryEnter(const std::string& folder) { return Open(folder, false); }

Result<Session*> Run::Enter(const std::string& folder) { return Open(folder, m_options.wait); }

Result<Session*> Run::Open(const std::string& folder, bool mayWait) {
  if (auto known = m_byPath.find(folder); known != m_byPath.end()) return known->second;
  Result<platform::FileInfo> info = MakeBackupFolder(folder);
  if (!info) return info.GetStatus();
  const auto key = std::make_pair(info->id.volume, info->id.file);
  if (auto found = m_sessions.find(key); found != m_sessions.end()) {
    m_byPath.emplace(folder, found->second.get());
    return found->second.get();
  }

  Result<std::string> realFolder = m_env.RealPath(folder);
  if (!realFolder) return realFolder.GetStatus().WithContext(folder);
  const std::string lockPath = Join(*realFolder, kLockName);
  bool toldWaiting = false;
  for (;;) {
    Result<std::unique_ptr<platform::Lock>> lock = m_env.TryLock(lockPath);
    if (lock) {
      if (Status recovered = RecoverBackupFolder(m_env, *realFolder); !recovered.IsOk()) {
        return recovered;
      }
      auto session = std::make_unique<Session>(m_env, folder, *realFolder, info->id, std::move(*lock));
      Session* entered = session.get();
      m_sessions.emplace(key, std::move(session));
      m_byPath.emplace(folder, entered);
      return entered;
    }
    if (lock.GetStatus().GetKind() != Status::busy || !mayWait) {
      return lock.GetStatus().GetKind() == Status::busy
                 ? Status::Error(Status::busy, "another run is writing in " + FolderOf(folder))
                 : lock.GetStatus().WithContext(lockPath);
    }
    if (m_env.Interrupted()) {
      return Status::Error(Status::interrupted, "interrupted while waiting for another run in " +
                                                    FolderOf(folder));
    }
    if (!toldWaiting && m_options.waiting) m_options.waiting(FolderOf(folder));
    toldWaiting = true;
    m_env.Pause(kLockPollMilliseconds);
  }
}

}  // namespace durable
