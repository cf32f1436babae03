#include "memo/execute.h"

#include "format/text_encoding.h"
#include "memo/memo_messages.h"
#include "memo/path_split.h"

namespace tav1 {

namespace {

bool MakeBackup(jww::FileServices& files, const MemoEntry& row, const std::string& folder) {
  if (!files.CreateDirectory(folder) && !files.IsDirectory(folder)) return false;
  return files.CopyFile(row.path, folder + kPathSeparator + row.fileName);
}

// Turns the "■" marks of a processed row into "済"; a "×" that the reload left stays.
void MarkProcessed(MemoEntry& row) {
  if (row.mark1 == kMarkChanged) row.mark1 = kMarkDone;
  if (row.mark2 == kMarkChanged) row.mark2 = kMarkDone;
}

}  // namespace

bool HasChangedLine(const MemoEntry& row) {
  return row.mark1 == kMarkChanged || row.mark2 == kMarkChanged;
}

std::string BackupFolderFor(const std::string& folder) { return folder + "Bak"; }

ExecuteOutcome ExecuteRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder) {
  MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return ExecuteOutcome::unchanged;

  if (backupFolder && !MakeBackup(doc.Files(), row, *backupFolder)) {
    // A file that no longer reads would not have been written either; its "×" says more
    // than a failed backup would.
    if (!doc.LoadDrawing(row)) {
      MarkProcessed(row);
      return ExecuteOutcome::reloadFailed;
    }
    doc.Messages().ShowMessage(jww::MultiByteFromNative(row.fileName) +
                               std::string(kMsgSuffixBackupFailed));
    return ExecuteOutcome::backupFailed;
  }

  switch (doc.ApplyMemoTo(i)) {
    case ApplyResult::written:
      MarkProcessed(row);
      return ExecuteOutcome::written;
    case ApplyResult::reloadFailed:
      MarkProcessed(row);
      return ExecuteOutcome::reloadFailed;
    case ApplyResult::saveFailed:
      break;
  }
  return ExecuteOutcome::saveFailed;
}

}  // namespace tav1
