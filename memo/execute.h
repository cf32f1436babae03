// "実　行" for one row: the drawing is reloaded and checked, copied into Bak, given the lines
// the user changed and rewritten, then the marks. Shared by the window's execute command and
// `jwwmemo set`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "memo/drawing_path.h"
#include "memo/memo_entry.h"
#include "memo/tav1_doc.h"

namespace tav1 {

enum class ExecuteOutcome {
  unchanged,      // no line marked "■": nothing copied or written
  written,        // backed up (when asked) and rewritten; its "■" marks read "済"
  backupFailed,   // no backup copy could be made (or it would be the drawing itself): not
                  // written, "■" kept, a message
  reloadFailed,   // the file no longer reads: not copied, not written, mark1 "×", a "■" in
                  // mark2 "済"
  saveFailed,     // the rewrite failed or was refused (a read-only drawing, no memory) and the
                  // file keeps its old bytes; "■" kept, a message
  changedOnDisk,  // another program wrote the drawing while it was being rewritten: its
                  // version is kept, mark1 "×", a message
  interrupted,    // the run was asked to stop: the file is as it was, "■" kept
};

// What became of one row, and why when it was not written: one line for the command line,
// with the system's error text where there is one.
struct RowResult {
  ExecuteOutcome outcome = ExecuteOutcome::unchanged;
  // What the window tells the user about the row (UTF-8), or empty: ExecuteRow shows
  // nothing itself, its caller shows or prints it.
  std::string message;
  std::string reason;
  std::optional<DrawingPath> backupPath;  // where the old bytes were copied
};

// True when either line of the row is marked "■".
bool HasChangedLine(const MemoEntry& row);

// The backup folder of a table whose folder is `folder` (which ends with the separator, or
// is empty for the current folder): its subfolder Bak.
DrawingPath BackupFolderFor(const DrawingPath& folder);

// The path of a row's backup copy in `backupFolder`.
DrawingPath BackupPathFor(const DrawingPath& backupFolder, const MemoEntry& row);

class RowStaging;

// Executes row i of the document's table:
// 1. the drawing is reloaded; one that no longer loads (or that another program is writing)
//    is marked "×" and neither copied nor written;
// 2. with a backup folder, the file as just read is copied there under its own name (the
//    folder is created when missing; an existing backup copy is replaced, but never when it
//    is the drawing itself); a row whose file cannot be backed up is not written;
// 3. the lines marked "■" replace the lines of the memo just read; the others keep it;
// 4. the drawing is rewritten so that it keeps its owner, group, permissions, ACL, extended
//    attributes and hard links, and only if it is still the file read in step 1. Where a
//    new file could not keep all of them, it is written in place, which needs a backup copy
//    compared byte for byte with the drawing.
// Running out of memory fails the row alone. nullopt: no backup.
// With `staging` (a batch, memo/batch_execute.h), steps 2 and 4 of a drawing rewritten by
// a new file only write their temporary files and hand them over: the row reads "written"
// for now, and the batch makes it durable, puts it in place or undoes the row's result.
RowResult ExecuteRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolder,
                     RowStaging* staging = nullptr);

// What ExecuteRow would do with row i, without copying or writing anything: `written` when
// it would be written, otherwise the refusal that can be foreseen (a backup folder that
// cannot be made, a backup that would be the drawing, a drawing that may not be written or
// that needs a backup to keep its identity).
RowResult PredictRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolder);

}  // namespace tav1
