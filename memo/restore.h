// Restoring a drawing from its backup copy FOLDER/Bak/NAME by exchanging the two files: the
// backup takes the drawing's place and the drawing's current bytes become the backup, so a
// second restore undoes the first. Shared by `jwwmemo restore` and the window.
#pragma once

#include <optional>
#include <string>

#include "format/file_services.h"
#include "memo/drawing_path.h"

namespace tav1 {

enum class RestoreOutcome {
  restored,   // exchanged (or, in a dry run, would be)
  noBackup,   // no backup copy exists: nothing touched
  failed,     // the backup does not load, or a read or write failed: both files as they were
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::failed;
  DrawingPath backupPath;
  std::optional<std::string> error;  // why, for noBackup and failed (native text)
};

// The backup copy of the drawing at `path`: the folder's Bak, then the file name.
DrawingPath BackupPathFor(const DrawingPath& path);

// Exchanges the drawing at `path` with its backup copy; each keeps its permission bits and
// modification time. The backup must load as a drawing. The drawing's bytes are first
// copied beside the backup (flushed), so each file's bytes exist on disk at every moment;
// should the last step fail, the drawing is given its old bytes back. `dryRun` checks
// without writing.
RestoreResult RestoreFromBackup(jww::FileServices& files, const DrawingPath& path, bool dryRun);

}  // namespace tav1
