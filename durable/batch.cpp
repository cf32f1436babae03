#include "durable/batch.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "durable/coding.h"
#include "durable/file_contents.h"
#include "durable/paths.h"

namespace durable {

using platform::File;
using platform::Result;
using platform::Status;

namespace {

// The new version's file as the caller writes it: every write counted, and for a rewrite in
// place its CRC-32C taken, for the journal.
class CountingFile final : public File {
 public:
  CountingFile(File& inner, JournalEntry& entry, bool takeCrc)
      : m_inner(inner), m_entry(entry), m_takeCrc(takeCrc) {}

  const std::string& Path() const override { return m_inner.Path(); }
  Result<size_t> Read(void* buffer, size_t count) override { return m_inner.Read(buffer, count); }
  Status Write(const void* buffer, size_t count) override {
    Status written = m_inner.Write(buffer, count);
    if (!written.IsOk()) return written;
    m_entry.newSize += count;
    if (m_takeCrc) {
      m_entry.newCrc =
          coding::Crc32c(std::string_view(static_cast<const char*>(buffer), count), m_entry.newCrc);
    }
    return written;
  }
  Status SeekTo(uint64_t offset) override { return m_inner.SeekTo(offset); }
  Status Truncate(uint64_t size) override { return m_inner.Truncate(size); }
  Status Sync() override { return m_inner.Sync(); }
  Result<platform::FileInfo> Info() override { return m_inner.Info(); }
  Status Close() override { return m_inner.Close(); }

 private:
  File& m_inner;
  JournalEntry& m_entry;
  bool m_takeCrc;
};

}  // namespace

// ---- Change --------------------------------------------------------------------------------

Change::Change(Batch& batch, Session& session, std::string path, std::string backupPath,
               bool keepBackup)
    : m_batch(batch),
      m_session(session),
      m_path(std::move(path)),
      m_backupPath(std::move(backupPath)),
      m_keepBackup(keepBackup) {
  ++m_session.inFlight;
  m_entry.number = m_session.NextNumber();
}

platform::Env& Change::GetEnv() const { return m_batch.m_run.GetEnv(); }

Status Change::Fail(ChangeOutcome::Kind kind, Status why, bool ofBackup) {
  if (m_state == State::finished) return why;
  platform::Env& env = GetEnv();
  m_counting.reset();
  m_tempFile.reset();
  m_newFile.reset();
  m_original.reset();
  // Before the commit nothing is in place: what was made goes, and the journal's listing of it
  // is then empty words. Should a removal fail, the recovery at the session's end removes it.
  if (m_tempMade) env.Remove(m_temp);
  if (m_newMade) env.Remove(m_new);
  m_outcome.kind = kind;
  m_outcome.status = why;
  m_outcome.ofBackup = ofBackup;
  m_state = State::finished;
  --m_session.inFlight;
  return why;
}

void Change::Abandon(ChangeOutcome::Kind kind, Status why) {
  if (m_state == State::committed) {
    TakeBack(kind, std::move(why));
  } else {
    Fail(kind, std::move(why));
  }
}

Status Change::Open() {
  if (m_state != State::reserved) return m_outcome.status;
  platform::Env& env = GetEnv();
  Result<std::unique_ptr<File>> opened = env.OpenForReading(m_target);
  if (!opened) return Fail(ChangeOutcome::Kind::notWritten, opened.GetStatus());
  Result<platform::FileInfo> info = (*opened)->Info();
  if (!info) return Fail(ChangeOutcome::Kind::notWritten, info.GetStatus());
  m_original = std::move(*opened);
  m_originalInfo = *info;
  m_entry.fileNumber = info->id.file;
  m_state = State::open;
  return Status::Ok();
}

Status Change::Plan() {
  if (m_state != State::open) return m_outcome.status;
  Result<durable::Plan> plan =
      PlanRewrite(GetEnv(), m_target, m_originalInfo, m_keepBackup, m_session.Id(), m_original.get(),
                  m_batch.m_run.MayCreateIn(FolderOf(m_target)));
  if (!plan) return Fail(ChangeOutcome::Kind::notWritten, plan.GetStatus());
  if (m_keepBackup) {
    // The backup's name must be free for a file: never the drawing itself (a Bak that is a link
    // to the drawing's own folder), never a folder.
    Result<platform::FileInfo> backup = GetEnv().LinkInfo(m_backup);
    if (backup && backup->id == m_originalInfo.id) {
      return Fail(ChangeOutcome::Kind::notWritten,
                  Status::Error(Status::alreadyExists,
                                "the backup copy " + m_backupPath + " is the drawing itself"),
                  true);
    }
    // A Bak that leads to a folder of another name leads to drawings, not backups: a file of
    // that name there is someone's drawing, never replaced by a backup.
    if (backup && !m_session.NamedBak()) {
      return Fail(ChangeOutcome::Kind::notWritten,
                  Status::Error(Status::alreadyExists,
                                m_session.Folder() + " leads to " + m_session.RealFolder() +
                                    ", which is no backup folder and holds a file " +
                                    NameOf(m_backup) + " that a backup would replace"),
                  true);
    }
    if (backup && !backup->IsRegular() && backup->type != platform::FileInfo::Type::symlink) {
      return Fail(ChangeOutcome::Kind::notWritten,
                  Status::Error(Status::notRegular,
                                "the backup copy " + m_backupPath + " cannot be written: it is not a file"),
                  true);
    }
  }
  m_entry.mode = plan->mode;
  m_whyInPlace = plan->whyInPlace;
  m_state = State::planned;
  return Status::Ok();
}

Result<File*> Change::NewVersion() {
  if (m_state != State::planned && m_state != State::writing) {
    return Status::Error(Status::ioError, "no new version can be written for " + m_path);
  }
  platform::Env& env = GetEnv();
  if (!m_newMade) {
    Result<std::unique_ptr<File>> made = env.CreateNew(m_new);
    if (!made) {
      return Fail(ChangeOutcome::Kind::notWritten,
                  made.GetStatus().WithContext("cannot make its new version " + NameOf(m_new)));
    }
    m_newMade = true;
    m_newFile = std::move(*made);
  } else {
    Status rewound = m_newFile->SeekTo(0);
    if (rewound.IsOk()) rewound = m_newFile->Truncate(0);
    if (!rewound.IsOk()) return Fail(ChangeOutcome::Kind::notWritten, rewound);
  }
  m_entry.newSize = 0;
  m_entry.newCrc = 0;
  m_state = State::writing;
  m_counting = std::make_unique<CountingFile>(*m_newFile, m_entry, m_entry.mode == Mode::inPlace);
  return m_counting.get();
}

Status Change::MakeBackupCopy() {
  platform::Env& env = GetEnv();
  Result<std::unique_ptr<File>> made = env.CreateNew(m_temp);
  if (!made) return made.GetStatus();
  m_tempMade = true;
  m_tempFile = std::move(*made);
  if (Status copied = env.CopyForBackup(*m_original, *m_tempFile); !copied.IsOk()) return copied;
  // A drawing rewritten in place is old or new only through its backup: the copy must be it.
  if (m_entry.mode == Mode::inPlace) return CompareWithFile(env, m_target, *m_tempFile);
  return Status::Ok();
}

Status Change::Prepare() {
  if (m_state != State::writing) return m_outcome.status;
  platform::Env& env = GetEnv();
  m_counting.reset();
  Result<platform::FileInfo> now = env.Info(m_target);
  if (!now || !now->IsUnchanged(m_originalInfo)) {
    return Fail(ChangeOutcome::Kind::changedOnDisk,
                Status::Error(Status::ioError,
                              "the file was written by another program while it was read"));
  }
  if (m_entry.mode != Mode::inPlace) {
    if (Status given = env.GiveIdentityOf(m_target, *m_newFile); !given.IsOk()) {
      return Fail(ChangeOutcome::Kind::notWritten, given);
    }
  }
  if (m_entry.mode == Mode::copy || m_entry.mode == Mode::inPlace) {
    if (Status backedUp = MakeBackupCopy(); !backedUp.IsOk()) {
      return Fail(ChangeOutcome::Kind::notWritten,
                  backedUp.WithContext("cannot make the backup copy " + m_backupPath), true);
    }
  }
  // Only a kept backup needs the drawing's own file any more (its data flushed, then named).
  if (m_entry.mode != Mode::kept) m_original.reset();
  m_state = State::prepared;
  return Status::Ok();
}

void Change::TakeBack(ChangeOutcome::Kind kind, Status why) {
  platform::Env& env = GetEnv();
  if (Result<platform::FileInfo> drawing = env.LinkInfo(m_target);
      !drawing && drawing.GetStatus().GetKind() == Status::notFound) {
    // The drawing lost its name on the way (a replacement the system did in two steps): what
    // was made stays for recovery, which gives the new version the name.
    m_original.reset();
    m_outcome.kind = ChangeOutcome::Kind::unfinished;
    m_outcome.status = Status::Error(why.GetKind(), why.Message() + "; the drawing has no name now: its new version is " +
                                                        m_new + " and the next run in this folder puts it in place");
    m_state = State::finished;
    --m_session.inFlight;
    return;
  }
  Status undone = Status::Ok();
  if (m_tempMade) {
    if (m_entry.mode == Mode::kept) {
      // Still a second name of the drawing, it goes; otherwise it is the old version's last name
      // (another program's save took D's), and becomes the backup.
      Result<platform::FileInfo> drawing = env.LinkInfo(m_target);
      Result<platform::FileInfo> kept = env.LinkInfo(m_temp);
      const bool secondName = drawing && kept && drawing->id == kept->id;
      undone = secondName ? env.Remove(m_temp) : env.Rename(m_temp, m_backup);
    } else {
      undone = env.Remove(m_temp);
    }
    if (undone.IsOk()) undone = env.SyncFolder(m_session.RealFolder());
  }
  if (undone.IsOk()) undone = env.Remove(m_new);
  m_original.reset();
  m_outcome.kind = undone.IsOk() ? kind : ChangeOutcome::Kind::unfinished;
  m_outcome.status =
      undone.IsOk() ? why
                    : Status::Error(why.GetKind(), why.Message() + "; then " + undone.Message() +
                                                       ": the next run in this folder tidies up");
  m_state = State::finished;
  --m_session.inFlight;
}

void Change::LinkKept() {
  if (Status linked = GetEnv().LinkOpenFile(*m_original, m_temp); !linked.IsOk()) {
    m_outcome.ofBackup = true;
    TakeBack(ChangeOutcome::Kind::notWritten,
             linked.WithContext("cannot keep the old version in " + m_session.Folder()));
    return;
  }
  m_tempMade = true;
}

void Change::PutInPlace() {
  platform::Env& env = GetEnv();
  Result<platform::FileInfo> now = env.Info(m_target);
  if (!now || !now->IsUnchanged(m_originalInfo)) {
    TakeBack(ChangeOutcome::Kind::changedOnDisk,
             Status::Error(Status::ioError,
                           "the file was written by another program since it was read; it was "
                           "left as that program wrote it"));
    return;
  }
  if (env.Interrupted()) {
    // Not replaced yet, it is left as it was: the run stops after the drawings in place.
    TakeBack(ChangeOutcome::Kind::interrupted, Status::Error(Status::interrupted, "interrupted"));
    return;
  }
  if (m_entry.mode != Mode::inPlace) {
    if (Status replaced = env.ReplaceFile(m_new, m_target); !replaced.IsOk()) {
      TakeBack(ChangeOutcome::Kind::notWritten, replaced);
      return;
    }
    m_newMade = false;
    return;
  }

  // In place: the bytes go into the drawing's own file, with interrupts held back so that the
  // file is old or new; should the write fail, the old bytes are put back from the backup copy.
  const std::unique_ptr<platform::InterruptHold> hold = env.HoldInterrupts();
  Result<std::unique_ptr<File>> target = env.OpenForUpdate(m_target);
  Status written = target ? Status::Ok() : target.GetStatus();
  if (written.IsOk()) {
    Result<platform::FileInfo> held = (*target)->Info();
    if (!held || !held->IsUnchanged(m_originalInfo)) {
      TakeBack(ChangeOutcome::Kind::changedOnDisk,
               Status::Error(Status::ioError, "the file was written by another program since it "
                                              "was read; it was left as that program wrote it"));
      return;
    }
    written = WriteOver(env, m_new, **target);
  }
  if (written.IsOk()) return;
  const Status putBack = target ? WriteOver(env, m_temp, **target) : Status::Ok();
  if (!putBack.IsOk()) {
    m_outcome.kind = ChangeOutcome::Kind::unfinished;
    m_outcome.status = Status::Error(
        written.GetKind(), written.Message() + "; its old bytes could not be put back (" +
                               putBack.Message() + "): they are in " + m_temp +
                               ", and the next run in this folder finishes the rewrite");
    m_state = State::finished;
    --m_session.inFlight;
    return;
  }
  // Old again: what was made goes, and the backup keeps what it held.
  TakeBack(ChangeOutcome::Kind::notWritten, written);
}

void Change::NameBackup() {
  if (!m_tempMade) return;
  if (Status named = GetEnv().Rename(m_temp, m_backup); !named.IsOk()) {
    m_outcome.kind = ChangeOutcome::Kind::unfinished;
    m_outcome.ofBackup = true;
    m_outcome.status = named.WithContext("written, but its old version could not take the name " +
                                         m_backupPath + " (it is kept as " + m_temp +
                                         ", and the next run in this folder names it)");
    m_state = State::finished;
    --m_session.inFlight;
    return;
  }
  m_tempMade = false;
}

void Change::Finish() {
  if (m_state != State::committed) return;
  platform::Env& env = GetEnv();
  // The bytes written in place are the new version's: its file goes last (see recovery.h).
  if (m_newMade && m_entry.mode == Mode::inPlace) {
    if (env.Remove(m_new).IsOk()) m_newMade = false;
  }
  m_original.reset();
  if (m_outcome.kind == ChangeOutcome::Kind::pending) {
    m_outcome.kind = ChangeOutcome::Kind::written;
    if (m_keepBackup) m_outcome.backup = m_backupPath;
  }
  m_state = State::finished;
  --m_session.inFlight;
}

// ---- Batch ---------------------------------------------------------------------------------

Batch::Batch(Run& run) : m_run(run) {}

Batch::~Batch() {
  if (m_syncs) (void)m_syncs->Wait();
  for (const std::unique_ptr<Change>& change : m_changes) {
    if (change->m_state != Change::State::finished) {
      change->Abandon(ChangeOutcome::Kind::interrupted,
                      Status::Error(Status::interrupted, "the run ended before the drawing"));
    }
  }
}

Result<Change*> Batch::Add(const std::string& path, const std::string& backupFolder,
                           const std::string& backupPath, bool keepBackup) {
  Result<Session*> session = m_run.TryEnter(backupFolder);
  if (!session) return session.GetStatus();
  std::unique_ptr<Change> change(new Change(*this, **session, path, backupPath, keepBackup));
  platform::Env& env = m_run.GetEnv();
  // A drawing that cannot be resolved (it is gone) fails when it is opened, as it would be.
  Result<std::string> real = env.RealPath(path);
  const std::string target = real ? *real : path;
  Session& s = **session;
  const std::string token = s.NewToken();
  change->m_target = target;
  change->m_new = Join(FolderOf(target), MadeName(NameOf(target), token, "new"));
  change->m_backup = Join(s.RealFolder(), NameOf(backupPath));
  change->m_temp = Join(s.RealFolder(), MadeName(NameOf(backupPath), token, "old"));
  change->m_entry.drawing = RelativeTo(s.RealFolder(), change->m_target);
  change->m_entry.newVersion = RelativeTo(s.RealFolder(), change->m_new);
  change->m_entry.backupTemp = RelativeTo(s.RealFolder(), change->m_temp);
  change->m_entry.backup = keepBackup ? RelativeTo(s.RealFolder(), change->m_backup) : "";
  m_changes.push_back(std::move(change));
  return m_changes.back().get();
}

void Batch::Record() {
  std::map<Session*, std::vector<Change*>> bySession;
  for (const std::unique_ptr<Change>& change : m_changes) {
    if (change->m_state != Change::State::reserved || change->m_recorded) continue;
    Status appended = change->m_session.Append(EncodeIntent(change->m_entry));
    if (!appended.IsOk()) {
      change->Fail(ChangeOutcome::Kind::notWritten, appended.WithContext("cannot write the journal"));
      continue;
    }
    change->m_recorded = true;
    bySession[&change->m_session].push_back(change.get());
  }
  for (auto& [session, changes] : bySession) {
    if (Status synced = session->SyncJournal(); !synced.IsOk()) {
      for (Change* change : changes) {
        change->Fail(ChangeOutcome::Kind::notWritten, synced.WithContext("cannot write the journal"));
      }
    }
  }
}

void Batch::StartSync() {
  std::vector<File*> files;
  for (const std::unique_ptr<Change>& change : m_changes) {
    if (!change->IsPrepared()) continue;
    m_syncing.push_back(change.get());
    files.push_back(change->m_newFile.get());
    if (change->m_tempFile) files.push_back(change->m_tempFile.get());
    // A kept backup is the drawing's own file, whose bytes may not be on the disk yet (another
    // program's write, just before this run read it).
    if (change->m_entry.mode == Mode::kept) files.push_back(change->m_original.get());
  }
  if (!files.empty()) m_syncs = m_run.GetEnv().StartSyncAll(std::move(files));
}

Status Batch::SyncFolders(const std::vector<std::string>& folders) {
  std::set<std::string> done;
  for (const std::string& folder : folders) {
    if (!done.insert(folder).second) continue;
    if (Status synced = m_run.GetEnv().SyncFolder(folder); !synced.IsOk()) return synced;
  }
  return Status::Ok();
}

void Batch::Finish() {
  platform::Env& env = m_run.GetEnv();
  if (m_syncs) {
    std::vector<Status> synced = m_syncs->Wait();
    m_syncs.reset();
    size_t k = 0;
    for (Change* change : m_syncing) {
      // In the order StartSync gave them: the new version, then what becomes the backup (its
      // copy, or for a kept backup the drawing's own file).
      const size_t files = 1 + (change->m_tempFile ? 1 : 0) + (change->m_entry.mode == Mode::kept ? 1 : 0);
      Status failed = Status::Ok();
      bool ofBackup = false;
      for (size_t f = 0; f < files; ++f, ++k) {
        if (failed.IsOk() && k < synced.size() && !synced[k].IsOk()) {
          failed = synced[k];
          ofBackup = f > 0;
        }
      }
      if (failed.IsOk()) failed = change->m_newFile->Close();
      if (failed.IsOk() && change->m_tempFile) {
        failed = change->m_tempFile->Close();
        ofBackup = !failed.IsOk();
      }
      change->m_newFile.reset();
      change->m_tempFile.reset();
      if (!failed.IsOk()) change->Fail(ChangeOutcome::Kind::notWritten, failed, ofBackup);
    }
  }
  m_syncing.clear();

  // The names of the new files, durable in their folders.
  std::vector<Change*> ready;
  for (const std::unique_ptr<Change>& change : m_changes) {
    if (change->IsPrepared()) ready.push_back(change.get());
  }
  {
    // Each folder once; a folder that cannot be flushed fails the changes with a file in it.
    // Recovery reads a committed copy's missing new version as one that took the drawing's
    // name, and writes a rewrite in place again from it: for those the new files' names must
    // be durable first. A replacement without a backup, or with the drawing's own file kept,
    // is settled by recovery whatever became of them.
    const auto namesMatter = [](const Change* change) {
      return change->m_entry.mode == Mode::copy || change->m_entry.mode == Mode::inPlace;
    };
    std::map<std::string, Status> folders;
    for (Change* change : ready) {
      if (!namesMatter(change)) continue;
      folders.emplace(FolderOf(change->m_new), Status::Ok());
      if (change->m_tempMade) folders.emplace(change->m_session.RealFolder(), Status::Ok());
    }
    for (auto& [folder, synced] : folders) synced = env.SyncFolder(folder).WithContext(folder);
    for (Change* change : ready) {
      if (!namesMatter(change)) continue;
      Status synced = folders.at(FolderOf(change->m_new));
      if (synced.IsOk() && change->m_tempMade) synced = folders.at(change->m_session.RealFolder());
      if (!synced.IsOk()) change->Fail(ChangeOutcome::Kind::notWritten, synced);
    }
  }
  if (env.Interrupted()) {
    for (Change* change : ready) {
      change->Fail(ChangeOutcome::Kind::interrupted, Status::Error(Status::interrupted, "interrupted"));
    }
  }

  // The commit: from here the changes are completed, by this run or the next.
  std::map<Session*, std::vector<Change*>> bySession;
  for (Change* change : ready) {
    if (change->IsPrepared()) bySession[&change->m_session].push_back(change);
  }
  for (auto& [session, changes] : bySession) {
    std::vector<const JournalEntry*> entries;
    for (Change* change : changes) entries.push_back(&change->m_entry);
    Status recorded = session->Append(EncodeCommit(entries));
    if (recorded.IsOk()) recorded = session->SyncJournal();
    for (Change* change : changes) {
      if (!recorded.IsOk()) {
        change->Fail(ChangeOutcome::Kind::notWritten, recorded.WithContext("cannot write the journal"));
        continue;
      }
      change->m_state = Change::State::committed;
    }
  }
  // In the order the changes were added.
  std::vector<Change*> committed;
  for (const std::unique_ptr<Change>& change : m_changes) {
    if (change->m_state == Change::State::committed) committed.push_back(change.get());
  }
  const auto stillCommitted = [](Change* change) { return change->m_state == Change::State::committed; };

  // Kept backups: a second name of each drawing's file, durable before the drawing loses its own.
  std::vector<std::string> folders;
  for (Change* change : committed) {
    if (change->m_entry.mode != Mode::kept) continue;
    change->LinkKept();
    if (stillCommitted(change)) folders.push_back(change->m_session.RealFolder());
  }
  if (Status synced = SyncFolders(folders); !synced.IsOk()) {
    for (Change* change : committed) {
      if (stillCommitted(change) && change->m_entry.mode == Mode::kept) {
        change->TakeBack(ChangeOutcome::Kind::notWritten, synced);
      }
    }
  }

  // The new versions in place, then their folders flushed.
  folders.clear();
  for (Change* change : committed) {
    if (!stillCommitted(change)) continue;
    change->PutInPlace();
    if (stillCommitted(change) && change->m_entry.mode != Mode::inPlace) {
      folders.push_back(FolderOf(change->m_target));
    }
  }
  if (Status synced = SyncFolders(folders); !synced.IsOk()) {
    for (Change* change : committed) {
      if (!stillCommitted(change) || change->m_entry.mode == Mode::inPlace) continue;
      change->m_outcome.kind = ChangeOutcome::Kind::unfinished;
      change->m_outcome.status = synced.WithContext(
          "the new version took the drawing's name, but the folder could not be flushed");
    }
  }

  // The old versions take the backups' names.
  folders.clear();
  for (Change* change : committed) {
    if (!stillCommitted(change)) continue;
    change->NameBackup();
    if (stillCommitted(change) && change->m_keepBackup) folders.push_back(change->m_session.RealFolder());
  }
  if (Status synced = SyncFolders(folders); !synced.IsOk()) {
    for (Change* change : committed) {
      if (!stillCommitted(change) || !change->m_keepBackup) continue;
      change->m_outcome.kind = ChangeOutcome::Kind::unfinished;
      change->m_outcome.status =
          synced.WithContext("written, but the backup folder could not be flushed");
    }
  }
  for (Change* change : committed) change->Finish();
}

}  // namespace durable
