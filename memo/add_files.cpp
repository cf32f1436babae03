#include "memo/add_files.h"

#include <algorithm>
#include <utility>

#include "memo/path_split.h"
#include "memo/same_drawing.h"

namespace tav1 {

size_t AddFiles(CTav1Doc& doc, const std::vector<DrawingPath>& paths, const AddRules& rules,
                const AddCallbacks& callbacks) {
  std::vector<MemoEntry>& pending = doc.pending;
  std::vector<MemoEntry>& entries = doc.entries;
  pending.clear();
  for (const DrawingPath& path : paths) {
    MemoEntry row;
    row.path = path;
    SplitPath(row);
    pending.push_back(std::move(row));
  }
  if (rules.naturalOrder) {
    std::stable_sort(pending.begin(), pending.end(), [](const MemoEntry& a, const MemoEntry& b) {
      return NaturalLess(a.fileName.Utf8(), b.fileName.Utf8());
    });
  }

  // The folder and duplicate rules hold against the table as it grows, so a drop of files
  // from several folders cannot mix folders either (one dialog only ever yields one folder).
  // A drawing already in the table is the same file, whatever name it comes by.
  TableDrawings inTable(doc.Env(), entries);
  size_t notReached = 0;
  for (size_t k = 0; k < pending.size(); ++k) {
    if (callbacks.beforeFile && !callbacks.beforeFile(k, pending.size(), pending[k].path)) {
      notReached = pending.size() - k;
      break;
    }
    AddedFile file;
    file.path = pending[k].path;
    file.fileName = pending[k].fileName;
    if (!entries.empty()) {
      if (rules.oneFolder && pending[k].folder != entries.front().folder) {
        file.outcome = AddOutcome::otherFolder;
        file.reason = "not in the folder of the files already added";
        if (callbacks.afterFile) callbacks.afterFile(file);
        break;
      }
      if (rules.skipDuplicates && !inTable.IsNew(pending[k])) {
        file.outcome = AddOutcome::duplicate;
        file.reason = "already in the table";
        if (callbacks.afterFile) callbacks.afterFile(file);
        continue;
      }
    }
    const MemoLoad load = doc.LoadMemo(k);
    MemoEntry& row = pending[k];
    if (load.result == MemoLoadResult::loaded) {
      row.mark1 = Mark::unchanged;
      row.mark2 = Mark::unchanged;
    } else {
      file.outcome = load.result == MemoLoadResult::memoNotEditable ? AddOutcome::memoNotSjis
                                                                   : AddOutcome::notReadable;
      file.reason = load.reason;
    }
    if (file.outcome == AddOutcome::added || rules.keepRejected) {
      inTable.Add(row);
      entries.push_back(std::move(row));  // pending is emptied below
      file.row = &entries.back();
    }
    if (callbacks.afterFile) callbacks.afterFile(file);
  }
  pending.clear();
  return notReached;
}

}  // namespace tav1
