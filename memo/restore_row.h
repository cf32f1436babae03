// Restoring a row of the file table from Bak: its drawing exchanged with its backup copy
// (memo/restore.h), then the row read again from the drawing it now holds, as if it had just
// been added; an edit of the row that "実　行" has not written is dropped with it.
#pragma once

#include <cstddef>

#include "memo/restore.h"
#include "memo/tav1_doc.h"

namespace tav1 {

// Restores the drawing of doc.entries[index] and reloads the row: its memo and lines from the
// restored drawing, both marks "□"; "×" when the restored drawing's memo cannot be edited or
// does not read. A failed restore leaves the row as it was.
RestoreResult RestoreTableRow(CTav1Doc& doc, size_t index);

// Reads the row's memo and lines again from its drawing, marks "□□"; false (and "×") when the
// drawing does not read or its memo cannot be edited.
bool ReloadRow(CTav1Doc& doc, MemoEntry& row);

}  // namespace tav1
