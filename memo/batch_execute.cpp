#include "memo/batch_execute.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

#include "format/exceptions.h"
#include "memo/memo_messages.h"

namespace tav1 {

namespace {

class Staging final : public RowStaging {
 public:
  jww::FileStatus StageBackup(jww::FileServices& files, const std::string& from,
                              const std::string& to, const jww::FileIdentity& identity) override {
    jww::FileStatus status;
    backup = files.StartBackupOfReplaced(from, to, identity, status);
    return status;
  }

  std::optional<jww::DrawingError> StageSave(jww::DrawingSlot& drawing, const std::string& path,
                                             jww::FileServices& files,
                                             const jww::ReplaceOptions& options) override {
    std::unique_ptr<jww::ReplacementFile> made;
    try {
      made = files.CreateReplacement(path, options);
    } catch (const jww::CException& e) {
      return jww::DrawingError{jww::DrawingError::openFailed, e.what()};
    } catch (const std::bad_alloc&) {
      return jww::DrawingError{jww::DrawingError::openFailed, "out of memory"};
    }
    // On a failure the replacement is destroyed unflushed: the drawing keeps its bytes.
    if (std::optional<jww::DrawingError> failure = drawing.SaveTo(*made)) return failure;
    TakeReplacement(std::move(made), options.expected);
    return std::nullopt;
  }

  void TakeReplacement(std::unique_ptr<jww::ReplacementFile> made,
                       const std::optional<jww::FileIdentity>& identity) override {
    bytes += made->GetLength();
    expected = identity;
    replacement = std::move(made);
  }

  void Clear() {
    backup.reset();
    replacement.reset();
    expected.reset();
    bytes = 0;
  }

  std::unique_ptr<jww::StagedCopy> backup;
  std::unique_ptr<jww::ReplacementFile> replacement;
  std::optional<jww::FileIdentity> expected;
  uint64_t bytes = 0;
};

// One row of a batch: its result so far and, while it waits for the batch, its files.
struct PreparedRow {
  size_t i = 0;
  MemoEntry before;  // the row as it was before it was executed
  RowResult result;  // its message is told with the result, once the row's result is final
  std::unique_ptr<jww::StagedCopy> backup;
  std::unique_ptr<jww::ReplacementFile> replacement;
  std::optional<jww::FileIdentity> expected;
  bool waiting = false;  // "written" for now: the batch decides
};

// Messages name a drawing by its file name, the native path text as it is (UTF-8).
std::string NameInMessages(const MemoEntry& row) { return row.fileName.Utf8(); }

// A waiting row whose disk work failed: its drawing keeps its old bytes (or another program's),
// the row goes back to what it was, with the marks and the message ExecuteRow gives that
// failure.
void Fail(CTav1Doc& doc, PreparedRow& row, ExecuteOutcome outcome, std::string reason) {
  MemoEntry& entry = doc.entries.at(row.i);
  entry = row.before;
  row.waiting = false;
  row.backup.reset();
  row.replacement.reset();
  std::string message;
  switch (outcome) {
    case ExecuteOutcome::backupFailed:
      message = NameInMessages(entry) + std::string(kMsgSuffixBackupFailed);
      break;
    case ExecuteOutcome::changedOnDisk:
      entry.mark1 = Mark::failed;
      message = NameInMessages(entry) + std::string(kMsgSuffixChangedOnDisk);
      break;
    case ExecuteOutcome::saveFailed:
      message = std::string(kMsgWriteFailed);
      break;
    default:
      break;
  }
  row.result = RowResult{};
  row.result.outcome = outcome;
  row.result.reason = std::move(reason);
  row.result.message = std::move(message);
}

// The replacement of a waiting row failed: an interrupt, another program's write, or a
// failure of this program's own.
void FailReplacement(CTav1Doc& doc, PreparedRow& row, std::string reason) {
  jww::FileServices& files = doc.Files();
  if (files.Interrupted()) return Fail(doc, row, ExecuteOutcome::interrupted, std::move(reason));
  jww::FileInfo now;
  if (row.expected && (!files.Inspect(row.before.path.Utf8(), now).IsOk() ||
                       !now.identity.IsUnchanged(*row.expected))) {
    return Fail(doc, row, ExecuteOutcome::changedOnDisk, std::move(reason));
  }
  Fail(doc, row, ExecuteOutcome::saveFailed, std::move(reason));
}

// A batch whose files are being flushed while the next batch is prepared.
struct FlushingBatch {
  std::vector<PreparedRow> rows;
  std::vector<std::pair<size_t, bool>> jobRows;  // the row's index, and whether it is its backup
  std::unique_ptr<jww::PendingFlush> flush;      // last: waited for before the rows go
};

// Starts making the waiting rows of a batch durable: every backup and replacement flushed
// at once, beside the caller's work on the next batch.
FlushingBatch StartBatch(jww::FileServices& files, std::vector<PreparedRow> rows) {
  FlushingBatch batch;
  batch.rows = std::move(rows);
  std::vector<std::function<jww::FileStatus()>> jobs;
  for (size_t k = 0; k < batch.rows.size(); ++k) {
    PreparedRow& row = batch.rows[k];
    if (!row.waiting) continue;
    if (row.backup) {
      jobs.emplace_back([copy = row.backup.get()] { return copy->Flush(); });
      batch.jobRows.emplace_back(k, true);
    }
    jobs.emplace_back([file = row.replacement.get()] { return file->Flush(); });
    batch.jobRows.emplace_back(k, false);
  }
  if (!jobs.empty()) batch.flush = files.StartFlushTogether(std::move(jobs));
  return batch;
}

// Puts the rows of a flushing batch in place once their flushes are done: the backups named
// (each Bak folder flushed once); then each drawing, still the file that was read, replaced
// (each folder flushed once); then the backups that are the drawings' own files settled (see
// jww::StagedCopy), before the rows that failed are told.
void FinishBatch(CTav1Doc& doc, FlushingBatch& flushing) {
  if (!flushing.flush) return;
  jww::FileServices& files = doc.Files();
  std::vector<PreparedRow>& batch = flushing.rows;
  const std::vector<jww::FileStatus> flushed = flushing.flush->Wait();
  flushing.flush.reset();

  // Why a waiting row's drawing was not replaced.
  std::vector<std::optional<std::string>> replacementFailures(batch.size());
  for (size_t k = 0; k < flushing.jobRows.size(); ++k) {
    auto [index, isBackup] = flushing.jobRows[k];
    PreparedRow& row = batch[index];
    if (!row.waiting || flushed.at(k).IsOk()) continue;
    if (isBackup) {
      Fail(doc, row, files.Interrupted() ? ExecuteOutcome::interrupted : ExecuteOutcome::backupFailed,
           flushed[k].Message());
    } else {
      replacementFailures[index] = flushed[k].Message();
    }
  }

  std::set<std::string> folders;
  const auto syncFolders = [&] {
    for (const std::string& folder : folders) files.SyncFolder(folder);
    folders.clear();
  };
  for (PreparedRow& row : batch) {
    if (!row.waiting || !row.backup) continue;
    std::string folder;
    const jww::FileStatus named = row.backup->CommitInFolder(folder);
    if (!named.IsOk()) {
      Fail(doc, row, files.Interrupted() ? ExecuteOutcome::interrupted : ExecuteOutcome::backupFailed,
           named.Message());
      continue;
    }
    if (!folder.empty()) folders.insert(folder);
  }
  syncFolders();

  for (size_t k = 0; k < batch.size(); ++k) {
    PreparedRow& row = batch[k];
    if (!row.waiting || replacementFailures[k]) continue;
    try {
      const std::string folder = row.replacement->CommitInFolder();
      if (!folder.empty()) folders.insert(folder);
      row.waiting = false;
    } catch (const jww::CException& e) {
      replacementFailures[k] = e.what();
    } catch (const std::bad_alloc&) {
      replacementFailures[k] = "out of memory while writing the file";
    }
  }
  syncFolders();

  // Every backup still held was named: a failed one was dropped with its row.
  for (PreparedRow& row : batch) {
    if (!row.backup) continue;
    // A failure here leaves the drawing's old file under its temporary name in the backup
    // folder, where a later run gives it its name; the row's outcome stays what it is.
    std::string folder;
    (void)row.backup->Settle(folder);
    if (!folder.empty()) folders.insert(folder);
  }
  syncFolders();

  for (size_t k = 0; k < batch.size(); ++k) {
    if (replacementFailures[k]) FailReplacement(doc, batch[k], std::move(*replacementFailures[k]));
  }
  for (PreparedRow& row : batch) {
    row.backup.reset();
    row.replacement.reset();
  }
}

void KeepBackup(jww::FileServices& files, jww::StagedCopy& backup) {
  if (!backup.Flush().IsOk()) return;
  std::string folder;
  if (!backup.CommitInFolder(folder).IsOk()) return;
  if (!folder.empty()) files.SyncFolder(folder);
  if (backup.Settle(folder).IsOk() && !folder.empty()) files.SyncFolder(folder);
}

// The folder of a row's file, as the file services name it.
std::string FolderOfRow(const MemoEntry& row) {
  if (row.folder.empty()) return ".";
  return row.folder.Utf8();
}

}  // namespace

size_t ExecuteRowsInBatches(CTav1Doc& doc, const std::vector<size_t>& rows,
                            const BatchCallbacks& callbacks, const BatchLimits& limits) {
  jww::FileServices& files = doc.Files();
  std::set<std::string> tidied;  // folders whose leftovers were removed in this run
  const auto tidy = [&](const std::string& folder) {
    if (tidied.insert(folder).second) files.RemoveLeftovers(folder);
  };
  size_t reported = 0;
  size_t next = 0;
  bool stop = false;
  Staging staging;
  // The batch before the one being prepared: its files reach the disk meanwhile, and it is
  // put in place and told as soon as the next one is written.
  std::optional<FlushingBatch> flushing;
  const auto finishFlushing = [&] {
    if (!flushing) return;
    FinishBatch(doc, *flushing);
    for (PreparedRow& row : flushing->rows) {
      if (row.result.outcome == ExecuteOutcome::interrupted) {
        stop = true;
        continue;
      }
      callbacks.afterRow(row.i, row.result);
      ++reported;
    }
    flushing.reset();
  };
  size_t batchRows = std::max<size_t>(1, std::min(limits.firstRows, limits.rows));
  while (next < rows.size() && !stop) {
    std::vector<PreparedRow> batch;
    size_t waiting = 0;
    uint64_t bytes = 0;
    while (next < rows.size() && waiting < batchRows && bytes < limits.bytes) {
      const size_t i = rows[next];
      PreparedRow row;
      row.i = i;
      if (HasChangedLine(doc.entries.at(i))) {
        if (files.Interrupted() || !callbacks.beforeRow(i)) {
          stop = true;
          break;
        }
        row.before = doc.entries[i];
        const std::optional<DrawingPath> backupFolder = callbacks.backupFolder(row.before);
        tidy(FolderOfRow(row.before));
        if (backupFolder) tidy(backupFolder->Utf8());
        staging.Clear();
        row.result = ExecuteRow(doc, i, backupFolder, &staging);
        if (row.result.outcome == ExecuteOutcome::interrupted) {
          staging.Clear();
          stop = true;
          break;
        }
        if (row.result.outcome == ExecuteOutcome::written && staging.replacement) {
          row.backup = std::move(staging.backup);
          row.replacement = std::move(staging.replacement);
          row.expected = staging.expected;
          row.waiting = true;
          bytes += staging.bytes;
          ++waiting;
        }
        // A row that failed after its backup copy was made: the copy goes into Bak all the
        // same, as when each drawing is done on its own.
        if (staging.backup) KeepBackup(files, *staging.backup);
        staging.Clear();
      }
      batch.push_back(std::move(row));
      ++next;
    }
    finishFlushing();
    flushing = StartBatch(files, std::move(batch));
    batchRows = std::min(limits.rows, batchRows * 2);
  }
  finishFlushing();
  return reported;
}

}  // namespace tav1
