#include "memo/batch_execute.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "durable/batch.h"
#include "durable/recovery.h"
#include "durable/run.h"
#include "memo/memo_messages.h"

namespace tav1 {

namespace {

// One row of a batch: its change (none for an unchanged row, or one that failed before it
// could be added), the row as it was before it was prepared, and its result so far.
struct BatchRow {
  size_t i = 0;
  durable::Change* change = nullptr;
  MemoEntry before;
  RowResult result;
};

struct RowBatch {
  explicit RowBatch(durable::Run& run) : batch(std::make_unique<durable::Batch>(run)) {}
  std::unique_ptr<durable::Batch> batch;
  std::vector<BatchRow> rows;
};

// The folder of a row's lock and journal, and its backup folder when it keeps one.
struct RowFolders {
  DrawingPath session;
  std::optional<DrawingPath> backup;
};

RowFolders FoldersOf(const MemoEntry& row, const BatchCallbacks& callbacks) {
  RowFolders folders;
  folders.backup = callbacks.backupFolder(row);
  folders.session = folders.backup ? *folders.backup : BackupFolderFor(row.folder);
  return folders;
}

// A row that failed before anything was made for it.
RowResult NotStarted(const MemoEntry& row, const platform::Status& why) {
  RowResult result;
  result.outcome = ExecuteOutcome::backupFailed;
  result.reason = why.Message();
  result.message = row.fileName.Utf8() + std::string(kMsgSuffixBackupFailed);
  return result;
}

}  // namespace

size_t ExecuteRowsInBatches(CTav1Doc& doc, const std::vector<size_t>& rows,
                            const BatchCallbacks& callbacks, const BatchLimits& limits) {
  platform::Env& env = doc.Env();
  durable::RunOptions runOptions;
  runOptions.wait = callbacks.wait;
  runOptions.waiting = callbacks.waiting;
  durable::Run run(env, runOptions);

  size_t reported = 0;
  size_t next = 0;
  bool stop = false;
  // The batch before the one being prepared: its files reach the disk meanwhile, and it is put
  // in place and told as soon as the next one is written.
  std::optional<RowBatch> flushing;
  const auto finishFlushing = [&] {
    if (!flushing) return;
    flushing->batch->Finish();
    for (BatchRow& row : flushing->rows) {
      if (row.change) SettleRow(doc, row.i, row.before, *row.change, row.result);
      if (row.result.outcome == ExecuteOutcome::interrupted) {
        stop = true;
        continue;
      }
      callbacks.afterRow(row.i, row.result);
      ++reported;
    }
    flushing.reset();
  };

  // What earlier runs left in flight in this run's folders is finished first, also in a
  // folder where nothing is to be written now (a folder another run holds is its to finish).
  std::set<std::string> tidied;
  for (const size_t i : rows) {
    const std::string folder = FoldersOf(doc.entries.at(i), callbacks).session.Utf8();
    if (tidied.insert(folder).second && durable::HoldsJournals(env, folder)) run.TryEnter(folder);
  }

  size_t batchRows = std::max<size_t>(1, std::min(limits.firstRows, limits.rows));
  while (next < rows.size() && !stop) {
    RowBatch current(run);
    // A folder that another run holds: the batch ends before its first row, and the run waits
    // for it once nothing else is in flight.
    std::optional<DrawingPath> busyFolder;
    for (size_t k = next; k < rows.size() && current.rows.size() < batchRows; ++k) {
      BatchRow row;
      row.i = rows[k];
      const MemoEntry& entry = doc.entries.at(row.i);
      if (HasChangedLine(entry)) {
        const RowFolders folders = FoldersOf(entry, callbacks);
        const DrawingPath backupPath = BackupPathFor(folders.session, entry);
        platform::Result<durable::Change*> added = current.batch->Add(
            entry.path.Utf8(), folders.session.Utf8(), backupPath.Utf8(), folders.backup.has_value());
        if (added) {
          row.change = *added;
        } else if (added.GetStatus().GetKind() == platform::Status::busy) {
          busyFolder = folders.session;
          break;
        } else {
          row.result = NotStarted(entry, added.GetStatus());
        }
      }
      current.rows.push_back(std::move(row));
    }
    current.batch->Record();

    // Prepared one after the other, up to the batch's bytes; the rows after a cancel, an
    // interrupt or the bytes' end are left for later, untouched.
    uint64_t bytes = 0;
    size_t taken = 0;
    for (; taken < current.rows.size(); ++taken) {
      BatchRow& row = current.rows[taken];
      if (!row.change) continue;
      if (bytes >= limits.bytes) break;
      if (env.Interrupted() || !callbacks.beforeRow(row.i)) {
        stop = true;
        break;
      }
      row.before = doc.entries[row.i];
      row.result = PrepareRow(doc, row.i, *row.change);
      if (row.change->IsPrepared()) bytes += row.change->OriginalInfo().size;
    }
    for (size_t k = taken; k < current.rows.size(); ++k) {
      if (current.rows[k].change) {
        current.rows[k].change->Abandon(
            durable::ChangeOutcome::Kind::interrupted,
            platform::Status::Error(platform::Status::interrupted, "left for a later batch"));
      }
    }
    if (taken < current.rows.size()) busyFolder.reset();
    current.rows.resize(taken);
    next += taken;

    finishFlushing();
    current.batch->StartSync();
    flushing.emplace(std::move(current));
    batchRows = std::min(limits.rows, batchRows * 2);

    if (busyFolder && !stop) {
      // Nothing may be held while waiting: this run would otherwise wait for a run that waits
      // for it.
      finishFlushing();
      run.EndIdleSessions();
      platform::Result<durable::Session*> entered = run.Enter(busyFolder->Utf8());
      if (!entered && next < rows.size()) {
        if (env.Interrupted()) break;
        // The folder stays closed to this run (--no-wait, or its earlier runs cannot be
        // recovered): its next row fails, and the others meet it in turn.
        const size_t i = rows[next++];
        callbacks.afterRow(i, NotStarted(doc.entries.at(i), entered.GetStatus()));
        ++reported;
      }
    }
  }
  finishFlushing();
  run.EndIdleSessions();
  return reported;
}

}  // namespace tav1
