// "実　行" on many drawings, in batches: the rows of a batch are prepared one after the other
// (each drawing reloaded, its new version and backup copy written), then every file of the
// batch is flushed at once, and only then is each drawing put in place (durable/batch.h). While
// one batch's flushes run, the next batch is prepared, so that the disk and the processor work
// at the same time. Every folder written into is locked for the run and its journal written
// first (durable/run.h). The window's execute, `jwwmemo set` and `apply` share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/execute.h"
#include "memo/tav1_doc.h"

namespace tav1 {

struct BatchLimits {
  size_t rows = 64;                      // drawings whose files are flushed together
  uint64_t bytes = uint64_t{256} << 20;  // or fewer, when their drawings hold this much
  // The first batch is this small and each next one twice as large, up to `rows`: the first
  // results come at once, and an interrupt early in a run loses little work.
  size_t firstRows = 4;
};

struct BatchCallbacks {
  // The backup folder of a row, nullopt for none (the row's folder's Bak still holds the run's
  // lock and journal).
  std::function<std::optional<DrawingPath>(const MemoEntry& row)> backupFolder;
  // Called before row i is prepared (progress); false stops the run (cancel): the rows
  // prepared so far are still made durable and put in place.
  std::function<bool(size_t i)> beforeRow;
  // Called once for each row in `rows`, in that order, when its result is final (the rows of
  // a batch when the batch is done). The result's message is for the callback to show:
  // told then, the messages come in table order, after the files are in place.
  std::function<void(size_t i, const RowResult& result)> afterRow;
  // Wait for a folder that another run writes into (told once through `waiting`), or fail its
  // rows at once.
  bool wait = true;
  std::function<void(const std::string& folder)> waiting;
};

// Executes the rows `rows` (indices into doc.entries, in table order) in batches. Returns how
// many of them got their final result (afterRow); fewer than all when cancelled or interrupted:
// the others are untouched and keep their "■". An interrupt drops the rows of the batch at hand
// that were not yet in place (left as they were, not reported).
size_t ExecuteRowsInBatches(CTav1Doc& doc, const std::vector<size_t>& rows,
                            const BatchCallbacks& callbacks, const BatchLimits& limits = {});

}  // namespace tav1
