// Restoring a drawing from its backup FOLDER/Bak/NAME by exchanging the two: the backup takes
// the drawing's place and the drawing's current bytes become the backup, so a second restore
// undoes the first. Done by the one protocol every writer uses (durable/batch.h): the
// backup's bytes are the drawing's new version, the drawing's old version its backup. Shared by
// `jwwmemo restore` and the window.
#pragma once

#include <optional>
#include <string>

#include "durable/run.h"
#include "memo/drawing_path.h"
#include "platform/env.h"

namespace tav1 {

enum class RestoreOutcome {
  restored,   // exchanged (or, in a dry run, would be)
  noBackup,   // no backup exists: nothing touched
  failed,     // the backup does not load, or a read or write failed: both files as they were
  unfinished, // a failure after the point of no return: `error` says where each version is; the
              // next run in that folder finishes it
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::failed;
  DrawingPath backupPath;
  std::optional<std::string> error;  // why, for every outcome but restored (native text)
};

// The backup of the drawing at `path`: the folder's Bak, then the file name.
DrawingPath BackupPathFor(const DrawingPath& path);

// Exchanges the drawing at `path` with its backup, within `run` (whose folder locks it takes
// and keeps). The backup must load as a drawing; the drawing must be one that a rewrite may
// write (not read-only, still the file that was read), and keeps what it is (owner,
// permissions, ACL, links). `dryRun` checks without writing.
RestoreResult RestoreFromBackup(durable::Run& run, const DrawingPath& path, bool dryRun);
// The same in a run of its own.
RestoreResult RestoreFromBackup(platform::Env& env, const DrawingPath& path, bool dryRun);

}  // namespace tav1
