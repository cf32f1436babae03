#include "durable/recovery.h"

#include <memory>
#include <optional>

#include "durable/file_contents.h"
#include "durable/journal_records.h"
#include "durable/paths.h"

namespace durable {
namespace {

using platform::Env;
using platform::FileInfo;
using platform::Result;
using platform::Status;

// What a name of the journal names now: a regular file, or nothing.
Result<std::optional<FileInfo>> Find(Env& env, const std::string& path) {
  Result<FileInfo> info = env.LinkInfo(path);
  if (!info) {
    if (info.GetStatus().GetKind() == Status::notFound) return std::optional<FileInfo>();
    return info.GetStatus().WithContext(path);
  }
  if (!info->IsRegular()) {
    return Status::Error(Status::notRegular, path + " is not the file the journal made");
  }
  return std::optional<FileInfo>(*info);
}

class EntryRecovery {
 public:
  EntryRecovery(Env& env, const std::string& folder, const JournalEntry& entry)
      : m_env(env),
        m_folder(folder),
        m_entry(entry),
        m_drawing(Resolve(folder, entry.drawing)),
        m_new(Resolve(folder, entry.newVersion)),
        m_temp(Resolve(folder, entry.backupTemp)),
        m_backup(entry.backup.empty() ? std::string() : Resolve(folder, entry.backup)) {}

  Status Run() {
    Result<std::optional<FileInfo>> temp = Find(m_env, m_temp);
    if (!temp) return temp.GetStatus();
    Result<std::optional<FileInfo>> fresh = Find(m_env, m_new);
    if (!fresh) return fresh.GetStatus();
    const bool tempThere = temp->has_value();
    const bool newThere = fresh->has_value();

    Status settled = Status::Ok();
    if (m_entry.committed && newThere && m_entry.mode != Mode::inPlace) {
      // A committed new version whose drawing has no name any more (removed since, or a
      // replacement the system did in two steps): it takes the name, as the run meant.
      Result<std::optional<FileInfo>> drawing = Find(m_env, m_drawing);
      if (!drawing) return drawing.GetStatus();
      if (!drawing->has_value()) {
        if (Status replaced = m_env.ReplaceFile(m_new, m_drawing); !replaced.IsOk()) {
          return replaced.WithContext(m_new + " -> " + m_drawing);
        }
        if (Status synced = m_env.SyncFolder(FolderOf(m_drawing)); !synced.IsOk()) {
          return synced.WithContext(FolderOf(m_drawing));
        }
        return EntryRecovery(m_env, m_folder, m_entry).Run();
      }
    }
    if (!m_entry.committed) {
      if (tempThere) settled = RemoveTemp();
    } else {
      switch (m_entry.mode) {
        case Mode::replace:
          break;
        case Mode::copy:
          if (tempThere) {
            Result<bool> replaced = DrawingReplaced(newThere);
            if (!replaced) return replaced.GetStatus();
            settled = *replaced ? NameBackup() : RemoveTemp();
          }
          break;
        case Mode::kept:
          if (tempThere) settled = SettleKept(**temp);
          break;
        case Mode::inPlace:
          if (tempThere) settled = FinishInPlace(newThere);
          break;
      }
    }
    if (!settled.IsOk()) return settled;
    if (m_tempFolderChanged) {
      if (Status synced = m_env.SyncFolder(FolderOf(m_temp)); !synced.IsOk()) {
      return synced.WithContext(FolderOf(m_temp));
    }
    }
    // The new version goes last: while K waits for its name, N is what tells recovery that D
    // was not replaced, or holds the bytes a rewrite in place writes again.
    if (newThere) {
      if (Status removed = m_env.Remove(m_new); !removed.IsOk()) return removed.WithContext(m_new);
      if (Status synced = m_env.SyncFolder(FolderOf(m_new)); !synced.IsOk()) {
        return synced.WithContext(FolderOf(m_new));
      }
    }
    return Status::Ok();
  }

 private:
  Status RemoveTemp() {
    m_tempFolderChanged = true;
    return m_env.Remove(m_temp).WithContext(m_temp);
  }

  Status NameBackup() {
    if (m_backup.empty()) return RemoveTemp();
    m_tempFolderChanged = true;
    return m_env.Rename(m_temp, m_backup).WithContext(m_temp + " -> " + m_backup);
  }

  // Whether D may have lost the file that was read to its new version. The copy K is removed
  // only when both signs say no: N still there (it never took D's name) and D still the file
  // that was read. A file that someone put under N's name since cannot make the pre-run
  // version go.
  Result<bool> DrawingReplaced(bool newThere) {
    if (!newThere) return true;
    Result<std::optional<FileInfo>> drawing = Find(m_env, m_drawing);
    if (!drawing) return drawing.GetStatus();
    return !drawing->has_value() || (*drawing)->id.file != m_entry.fileNumber;
  }

  Status SettleKept(const FileInfo& temp) {
    Result<std::optional<FileInfo>> drawing = Find(m_env, m_drawing);
    // A drawing that is no regular file any more cannot be the kept file either.
    const bool secondName = drawing && drawing->has_value() && (*drawing)->id == temp.id;
    return secondName ? RemoveTemp() : NameBackup();
  }

  Status FinishInPlace(bool newThere) {
    Result<std::optional<FileInfo>> drawing = Find(m_env, m_drawing);
    if (!drawing) return drawing.GetStatus();
    // The drawing replaced or removed since: nothing to write into; its old bytes are K's.
    if (drawing->has_value() && (*drawing)->id.file == m_entry.fileNumber) {
      Result<durable::Measure> measure =
          newThere ? MeasureFile(m_env, m_new) : Result<durable::Measure>(Status::Error(Status::notFound, "missing"));
      if (!measure || measure->size != m_entry.newSize || measure->crc != m_entry.newCrc) {
        return Status::Error(Status::ioError,
                             "cannot finish writing " + m_drawing + " in place: its new version " +
                                 m_new + " is missing or changed; its old bytes are in " + m_temp);
      }
      Result<std::unique_ptr<platform::File>> target = m_env.OpenForUpdate(m_drawing);
      Status written = target ? Status::Ok() : target.GetStatus();
      if (written.IsOk()) {
        const std::unique_ptr<platform::InterruptHold> hold = m_env.HoldInterrupts();
        written = WriteOver(m_env, m_new, **target);
      }
      if (!written.IsOk()) return written.WithContext(m_drawing);
    }
    return NameBackup();
  }

  Env& m_env;
  const std::string& m_folder;
  const JournalEntry& m_entry;
  std::string m_drawing;
  std::string m_new;
  std::string m_temp;
  std::string m_backup;
  bool m_tempFolderChanged = false;
};

// A journal file that holds nothing but the beginning of a header: a crash while it was made,
// before anything it would list.
bool IsCutHeader(const std::string& bytes) {
  const std::string header = EncodeHeader();
  return bytes.size() < header.size() && header.compare(0, bytes.size(), bytes) == 0;
}

}  // namespace

Status RecoverJournal(Env& env, const std::string& folder, const std::string& journalPath) {
  Result<std::string> bytes = ReadWholeFile(env, journalPath);
  if (!bytes) return bytes.GetStatus();
  const JournalContents contents = DecodeJournal(*bytes);
  if (!contents.header && !IsCutHeader(*bytes)) {
    // Not this program's, after all: left as it is.
    return Status::Ok();
  }
  for (const JournalEntry& entry : contents.entries) {
    Status recovered = EntryRecovery(env, folder, entry).Run();
    if (!recovered.IsOk()) {
      return recovered.WithContext("cannot finish the work of an earlier run (journal " +
                                   journalPath + ")");
    }
  }
  return env.Remove(journalPath).WithContext(journalPath);
}

bool HoldsJournals(Env& env, const std::string& folder) {
  Result<std::vector<std::string>> names = env.List(folder);
  if (!names) return false;
  for (const std::string& name : *names) {
    if (name.rfind(kJournalPrefix, 0) == 0) return true;
  }
  return false;
}

Status RecoverBackupFolder(Env& env, const std::string& folder) {
  Result<std::vector<std::string>> names = env.List(folder);
  if (!names) return names.GetStatus().WithContext(folder);
  for (const std::string& name : *names) {
    if (name.rfind(kJournalPrefix, 0) != 0) continue;
    const std::string path = Join(folder, name);
    Result<FileInfo> info = env.LinkInfo(path);
    if (!info || !info->IsRegular()) continue;
    if (info->owner != env.CurrentUser()) {
      return Status::Error(Status::accessDenied,
                           folder + " holds the journal " + name +
                               " of an unfinished run of another user (number " +
                               std::to_string(info->owner) +
                               "); that user's next run there finishes it");
    }
    if (Status recovered = RecoverJournal(env, folder, path); !recovered.IsOk()) return recovered;
  }
  return Status::Ok();
}

}  // namespace durable
