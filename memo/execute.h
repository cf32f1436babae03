// "実　行" for one row: the backup copy of a changed row's file, then the rewrite with the
// new memo, then the marks. Shared by the window's execute command and `jwwmemo set`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "memo/memo_entry.h"
#include "memo/tav1_doc.h"

namespace tav1 {

enum class ExecuteOutcome {
  unchanged,     // no line marked "■": nothing copied or written
  written,       // backed up (when asked) and rewritten; its "■" marks read "済"
  backupFailed,  // no backup copy could be made: not written, "■" kept, the user told
  reloadFailed,  // the file no longer reads: not written, mark1 "×", a "■" in mark2 "済"
  saveFailed,    // the rewrite failed and the file keeps its old bytes; "■" kept
};

// True when either line of the row is marked "■".
bool HasChangedLine(const MemoEntry& row);

// The backup folder of a table whose folder is `folder` (which ends with the separator, or
// is empty for the current folder): its subfolder Bak.
std::string BackupFolderFor(const std::string& folder);

// Executes row i of the document's table. With a backup folder, the file is first copied
// there under its own name (the folder is created when missing; an existing backup copy is
// replaced); a row whose file cannot be backed up is not written. nullopt: no backup.
ExecuteOutcome ExecuteRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder);

}  // namespace tav1
