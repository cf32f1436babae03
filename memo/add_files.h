// Adding drawings to the file table: the one path by which files enter it, for the window's
// file chooser and drag and drop, and for the command line's FILE arguments. Each file's
// drawing is checked (only its header is kept in memory) and its memo taken; the table
// rules decide what enters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "memo/drawing_path.h"
#include "memo/tav1_doc.h"

namespace tav1 {

struct AddRules {
  // The new files enter in the natural order of their names (the window); otherwise in the
  // order given (the command line, whose results follow its arguments).
  bool naturalOrder = true;
  // A file from another folder than the table's stops the adding there: the table holds the
  // drawings of one folder, whose Bak receives the backups.
  bool oneFolder = true;
  // A drawing already in the table is left out: the same file, by whatever name it comes
  // (another letter case where the system ignores it, a link, a hard link).
  bool skipDuplicates = true;
  // A drawing that cannot be edited still gets a row, marked "×" (the command line keeps one
  // row per argument); otherwise it is left out.
  bool keepRejected = false;
};

// What became of one file.
enum class AddOutcome {
  added,           // a new row holds its memo lines, marked "□□"
  notReadable,     // the drawing does not load
  memoNotSjis,     // its memo holds text that Shift_JIS cannot hold exactly
  duplicate,       // its name is already in the table: left out, silently
  otherFolder,     // from another folder than the table's: adding stops here
};

struct AddedFile {
  DrawingPath path;                // the file, as given
  DrawingPath fileName;            // its name, the last part of the path
  const MemoEntry* row = nullptr;  // its row in the table, or null when it got none
  AddOutcome outcome = AddOutcome::added;
  std::string reason;              // why it was not added (UTF-8); empty when it was
};

struct AddCallbacks {
  // Before file `done` of `total` (in the order they are added) is checked; false stops the
  // adding (cancel, interrupt): the files not reached are left out.
  std::function<bool(size_t done, size_t total, const DrawingPath& path)> beforeFile;
  // After each file that was checked, with what became of it. `row` stays valid until the
  // next file is added.
  std::function<void(const AddedFile& file)> afterFile;
};

// Adds the files at `paths` (full native paths) to doc.entries by `rules`. Returns how many
// files were not reached because beforeFile stopped the adding (0 when it did not).
size_t AddFiles(CTav1Doc& doc, const std::vector<DrawingPath>& paths, const AddRules& rules,
                const AddCallbacks& callbacks);

}  // namespace tav1
