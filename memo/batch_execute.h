// "実　行" on many drawings with the disk work grouped. Each changed drawing costs two flushes
// (its backup copy, then its replacement) that must both be on disk before the drawing is
// replaced; done one drawing after the other, the run mostly waits for the disk. A batch of
// rows is prepared first (each drawing reloaded, checked, its backup and its replacement
// written to temporary files), then every file of the batch is flushed at once, the backups
// take their names in Bak (one flush of each Bak folder), and only then each replacement takes
// its drawing's place (one flush of each drawing folder). While a batch's flushes run, the
// next batch is prepared, so that the disk and the processor work at the same time; a batch
// is put in place once the next one is written. A drawing is still replaced only
// after its backup and its replacement are both durable, and a crash at any step leaves each
// drawing old or new and each backup exact. The window's execute, `jwwmemo set` and `apply`
// share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/drawing_slot.h"
#include "format/file_services.h"
#include "memo/drawing_path.h"
#include "memo/execute.h"
#include "memo/tav1_doc.h"

namespace tav1 {

// Where ExecuteRow leaves the disk work of a drawing that a new file replaces: the backup
// copy and the replacement are written but neither flushed nor in place. Only the batch
// executor makes one.
class RowStaging {
 public:
  virtual ~RowStaging() = default;
  // Copies `from` (still the file `identity`) to a temporary file beside `to`.
  virtual jww::FileStatus StageBackup(jww::FileServices& files, const std::string& from,
                                      const std::string& to, const jww::FileIdentity& identity) = 0;
  // Takes a replacement written in full (its target must still be the file `expected`).
  virtual void TakeReplacement(std::unique_ptr<jww::ReplacementFile> replacement,
                               const std::optional<jww::FileIdentity>& expected) = 0;
  // Writes the drawing in the slot to a replacement of `path`, kept uncommitted.
  virtual std::optional<jww::DrawingError> StageSave(jww::DrawingSlot& drawing,
                                                     const std::string& path,
                                                     jww::FileServices& files,
                                                     const jww::ReplaceOptions& options) = 0;
};

struct BatchLimits {
  size_t rows = 64;                        // drawings whose files are flushed together
  uint64_t bytes = uint64_t{256} << 20;    // or fewer, when their drawings hold this much
  // The first batch is this small and each next one twice as large, up to `rows`: the first
  // results come at once, and an interrupt early in a run loses little work.
  size_t firstRows = 4;
};

struct BatchCallbacks {
  // The backup folder of a row, nullopt for none.
  std::function<std::optional<DrawingPath>(const MemoEntry& row)> backupFolder;
  // Called before row i is prepared (progress); false stops the run (cancel): the rows
  // prepared so far are still made durable and put in place.
  std::function<bool(size_t i)> beforeRow;
  // Called once for each row in `rows`, in that order, when its result is final (the rows of
  // a batch when the batch is done). The result's message is for the callback to show:
  // told then, the messages come in table order, after the files are in place.
  std::function<void(size_t i, const RowResult& result)> afterRow;
};

// Executes the rows `rows` (indices into doc.entries, in table order) as ExecuteRow does, in
// batches. Returns how many of them got their final result (afterRow); fewer than all when
// cancelled or interrupted: the others are untouched and keep their "■". An interrupt drops
// the rows of the batch at hand that were not yet in place (left as they were, not reported).
size_t ExecuteRowsInBatches(CTav1Doc& doc, const std::vector<size_t>& rows,
                            const BatchCallbacks& callbacks, const BatchLimits& limits = {});

}  // namespace tav1
