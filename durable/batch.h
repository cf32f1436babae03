// The one protocol by which a drawing gets a new version and its backup, for every writer and
// every number of drawings: a rewrite of its memo (`set`, `apply`, "実　行") and a restore
// from its backup (`restore`, the window's restore) alike. Drawings go in batches, so that the
// flushes of many files reach the disk together.
//
// For each drawing of a batch (a Change), with D the drawing, N its new version beside it, K
// its backup's temporary name and B its backup in the backup folder:
//  1. Add: the names of N and K are chosen; Record writes them into the session's journal and
//     makes it durable, before anything is made.
//  2. Open: D is opened for reading and stays open; what it is (its file, size and time) is
//     noted. Plan: how it will be put in place (journal_records.h's Mode).
//  3. NewVersion: N is made and the caller writes the new bytes into it. Prepare: D must still
//     be the file that was read; the backup copy K is made (copy, inPlace: compared byte for
//     byte with D), and nothing else yet.
//  4. Sync (on threads, beside the caller's next batch): N, K, and for a kept backup D itself;
//     then their folders. Any failure so far leaves D as it was.
//  5. Commit: one record per session and batch says which changes go in place, and is made
//     durable. From here each change is completed, by this run or by the next one's recovery.
//  6. kept: K becomes a second name of D's file (flushed). Then, if D is still the file that was
//     read, N takes D's name (inPlace: N's bytes are written into D's own file), the folders are
//     flushed, and K becomes B (flushed). Only then is the change `written`.
// A change that fails before its commit leaves D untouched and takes back what it made; one
// that fails after it is `unfinished`, told with where each version is, and its journal stays
// for the next run, whose recovery finishes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "durable/journal_records.h"
#include "durable/plan.h"
#include "durable/run.h"
#include "platform/env.h"

namespace durable {

struct ChangeOutcome {
  enum class Kind {
    pending,        // not finished yet
    written,        // D holds its new version and B the old one, both durable
    notWritten,     // D keeps what it held; `status` says why
    changedOnDisk,  // another program wrote D since it was read: kept as that program left it
    interrupted,    // the run was asked to stop first: D keeps what it held
    unfinished,     // failed after the commit: `status` says where each version is; the next
                    // run in that folder finishes it
  };
  Kind kind = Kind::pending;
  platform::Status status;
  // The failure lay with the backup (its copy, its name, its folder), not the drawing.
  bool ofBackup = false;
  // Written: where the old version is (empty without a backup).
  std::string backup;
};

class Batch;

class Change {
 public:
  // The drawing as the caller named it.
  const std::string& Path() const { return m_path; }
  const std::string& BackupPath() const { return m_backupPath; }

  // Opens the drawing for reading (links followed); it stays open until the change is done.
  platform::Status Open();
  platform::File& Original() { return *m_original; }
  const platform::FileInfo& OriginalInfo() const { return m_originalInfo; }
  // Decides how the drawing will be put in place, or refuses it (plan.h).
  platform::Status Plan();
  Mode GetMode() const { return m_entry.mode; }
  const std::string& WhyInPlace() const { return m_whyInPlace; }

  // The file for the new version's bytes, made at the first call and emptied again at a later
  // one (a caller that starts over). Its writes are counted for the journal.
  platform::Result<platform::File*> NewVersion();
  // After the new version is written whole: D must still be the file that was read
  // (changedOnDisk otherwise), and the backup copy is made. Not ok: the change is abandoned.
  platform::Status Prepare();
  // Takes back whatever was made for the change; D keeps what it held.
  void Abandon(ChangeOutcome::Kind kind, platform::Status why);

  bool IsPrepared() const { return m_state == State::prepared; }
  const ChangeOutcome& Outcome() const { return m_outcome; }

 private:
  friend class Batch;
  enum class State { reserved, open, planned, writing, prepared, committed, finished };

  Change(Batch& batch, Session& session, std::string path, std::string backupPath, bool keepBackup);

  platform::Env& GetEnv() const;
  platform::Status Fail(ChangeOutcome::Kind kind, platform::Status why, bool ofBackup = false);
  platform::Status MakeBackupCopy();
  // The steps after the commit (6 above); each sets the outcome on failure.
  void LinkKept();
  void PutInPlace();
  void NameBackup();
  // Undoes a committed change whose D may not be replaced after all.
  void TakeBack(ChangeOutcome::Kind kind, platform::Status why);
  void Finish();

  Batch& m_batch;
  Session& m_session;
  std::string m_path;
  std::string m_backupPath;  // B as the caller names it
  bool m_keepBackup;
  State m_state = State::reserved;
  JournalEntry m_entry;
  // The real paths of D, N, K and B.
  std::string m_target;
  std::string m_new;
  std::string m_temp;
  std::string m_backup;
  std::unique_ptr<platform::File> m_original;
  platform::FileInfo m_originalInfo;
  std::string m_whyInPlace;
  std::unique_ptr<platform::File> m_newFile;
  std::unique_ptr<platform::File> m_counting;  // the caller's view of m_newFile
  std::unique_ptr<platform::File> m_tempFile;
  bool m_recorded = false;  // its intent is in the journal
  bool m_newMade = false;
  bool m_tempMade = false;
  ChangeOutcome m_outcome;
};

class Batch {
 public:
  explicit Batch(Run& run);
  ~Batch();  // abandons what was not finished
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Adds a drawing whose backup folder is `backupFolder` (the session of its lock and journal
  // also without a backup). Its session is entered without waiting: busy when another run
  // holds it (the caller ends this batch before the drawing and waits, see Run::Enter).
  platform::Result<Change*> Add(const std::string& path, const std::string& backupFolder,
                                const std::string& backupPath, bool keepBackup);
  // Writes the intents of every change added so far into their journals and makes them
  // durable; a change whose journal cannot be written fails (notWritten). Before any change is
  // opened.
  void Record();
  // Starts the flushes of every prepared change (step 4) beside the caller's work.
  void StartSync();
  // Waits for them and puts every prepared change in place; each change's Outcome is final.
  void Finish();

  const std::vector<std::unique_ptr<Change>>& Changes() const { return m_changes; }
  Run& GetRun() const { return m_run; }

 private:
  friend class Change;
  platform::Status SyncFolders(const std::vector<std::string>& folders);

  Run& m_run;
  std::vector<std::unique_ptr<Change>> m_changes;
  std::vector<Change*> m_syncing;
  std::unique_ptr<platform::PendingSyncs> m_syncs;
};

}  // namespace durable
