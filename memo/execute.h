// "実　行" for the rows of the table: each changed drawing is reloaded and checked, given the
// lines the user changed and rewritten, its old version kept in Bak, then the marks. The disk
// work is the durability layer's one protocol (durable/batch.h), done in batches
// (memo/batch_execute.h); this file holds what a row asks of it and makes of its outcome.
// Shared by the window's execute command, `jwwmemo set` and `apply`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "durable/batch.h"
#include "memo/drawing_path.h"
#include "memo/memo_entry.h"
#include "memo/tav1_doc.h"

namespace tav1 {

enum class ExecuteOutcome {
  unchanged,      // no line marked "■": nothing copied or written
  written,        // backed up (when asked) and rewritten; its "■" marks read "済"
  backupFailed,   // no backup could be made (or it would be the drawing itself): not written,
                  // "■" kept, a message
  reloadFailed,   // the file no longer reads: not copied, not written, mark1 "×", a "■" in
                  // mark2 "済"
  saveFailed,     // the rewrite failed or was refused (a read-only drawing, no memory) and the
                  // file keeps its old bytes; "■" kept, a message
  changedOnDisk,  // another program wrote the drawing while it was being rewritten: its
                  // version is kept, mark1 "×", a message
  interrupted,    // the run was asked to stop: the file is as it was, "■" kept
  unfinished,     // a failure after the point of no return: the reason says where each version
                  // is; the next run in that folder finishes it. mark1 "×", "■" in mark2 kept
};

// What became of one row, and why when it was not written: one line for the command line,
// with the system's error text where there is one.
struct RowResult {
  ExecuteOutcome outcome = ExecuteOutcome::unchanged;
  // What the window tells the user about the row (UTF-8), or empty: the row's execution shows
  // nothing itself, its caller shows or prints it.
  std::string message;
  std::string reason;
  std::optional<DrawingPath> backupPath;  // where the old version is
};

// True when either line of the row is marked "■".
bool HasChangedLine(const MemoEntry& row);

// The backup folder of a table whose folder is `folder` (which ends with the separator, or
// is empty for the current folder): its subfolder Bak.
DrawingPath BackupFolderFor(const DrawingPath& folder);

// The path of a row's backup copy in `backupFolder`.
DrawingPath BackupPathFor(const DrawingPath& backupFolder, const MemoEntry& row);

// Row i's part in a batch, once `change` was added for it and recorded:
// 1. the drawing is opened and reloaded; one that no longer loads is marked "×" and neither
//    copied nor written;
// 2. the lines marked "■" replace the lines of the memo just read; the others keep it;
// 3. the new version is written (by splicing the new header onto the old bytes where the
//    drawing allows, else by a full load and save) and the change prepared (its backup copy).
// The row then reads "written" for now (its lines and marks as they will be); the batch
// decides, and SettleRow makes the row what its change's outcome says.
RowResult PrepareRow(CTav1Doc& doc, size_t i, durable::Change& change);
// After the batch: row i, which was `before` when it was prepared, as its change ended.
void SettleRow(CTav1Doc& doc, size_t i, const MemoEntry& before, const durable::Change& change,
               RowResult& result);

// What the execution would do with row i, without copying or writing anything: `written` when
// it would be written, otherwise the refusal that can be foreseen (a backup folder that
// cannot be made, a backup that would be the drawing, a drawing that may not be written or
// that needs a backup to keep its identity).
RowResult PredictRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolder);

}  // namespace tav1
