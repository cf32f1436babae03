#include "memo/execute.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "format/exceptions.h"
#include "format/text_encoding.h"
#include "memo/batch_execute.h"
#include "memo/memo_lines.h"
#include "memo/memo_messages.h"
#include "memo/path_split.h"

namespace tav1 {

namespace {

constexpr size_t kCompareChunk = size_t{1} << 20;

RowResult Result(ExecuteOutcome outcome, std::string reason = {}, std::string message = {}) {
  RowResult result;
  result.outcome = outcome;
  result.reason = std::move(reason);
  result.message = std::move(message);
  return result;
}

std::string BackupFailedMessage(const MemoEntry& row) {
  return row.fileName.Utf8() + std::string(kMsgSuffixBackupFailed);
}

std::string NameInMessages(const MemoEntry& row) { return row.fileName.Utf8(); }

// Turns the "■" marks of a processed row into "済"; a "×" that the reload left stays.
void MarkProcessed(MemoEntry& row) {
  if (row.mark1 == Mark::changed) row.mark1 = Mark::done;
  if (row.mark2 == Mark::changed) row.mark2 = Mark::done;
}

// Line 1 was edited when it is marked "■", or, in a row whose mark1 carries the "×" of an
// earlier failed reload, when it differs from the line taken when the file was added.
bool Line1Edited(const MemoEntry& row) {
  if (row.mark1 == Mark::changed) return true;
  return row.mark1 == Mark::failed && row.line1 != SplitMemo(row.memo).line1;
}

// The two files hold the same bytes; read through the file services.
jww::FileStatus CompareFiles(jww::FileServices& files, const std::string& a, const std::string& b) {
  try {
    const std::unique_ptr<jww::CFile> first = files.OpenForReading(a);
    const std::unique_ptr<jww::CFile> second = files.OpenForReading(b);
    std::vector<char> chunkA(kCompareChunk);
    std::vector<char> chunkB(kCompareChunk);
    for (;;) {
      const size_t gotA = first->Read(chunkA.data(), chunkA.size());
      const size_t gotB = second->Read(chunkB.data(), chunkB.size());
      if (gotA != gotB || std::memcmp(chunkA.data(), chunkB.data(), gotA) != 0) {
        return jww::FileStatus::Error(jww::FileStatus::ioError,
                                      "the backup copy " + b + " differs from the drawing");
      }
      if (gotA < chunkA.size()) return jww::FileStatus::Ok();
    }
  } catch (const jww::CFileException& failure) {
    return jww::FileStatus::Error(
        jww::FileStatus::ioError,
        "cannot compare the backup copy with the drawing: " + std::string(failure.what()),
        failure.m_lOsError);
  }
}

// Copies the drawing, as it was read (`identity`), into the backup folder; with `verify` the
// copy is then compared with the drawing byte for byte.
jww::FileStatus MakeBackup(jww::FileServices& files, const MemoEntry& row,
                           const std::string& folder, const jww::FileIdentity& identity,
                           bool verify, std::string& backupPath, RowStaging* staging) {
  const jww::FileStatus made = files.CreateDirectory(folder);
  if (!made.IsOk() && !files.IsDirectory(folder)) return made;
  backupPath = BackupPathFor(DrawingPath(folder), row).Utf8();
  if (staging && !verify) return staging->StageBackup(files, row.path.Utf8(), backupPath, identity);
  jww::FileStatus copied = files.CopyFile(row.path.Utf8(), backupPath, identity);
  if (!copied.IsOk() || !verify) return copied;
  return CompareFiles(files, row.path.Utf8(), backupPath);
}

// The part of a prediction that concerns the backup folder and copy.
jww::FileStatus PredictBackup(jww::FileServices& files, const MemoEntry& row,
                              const std::string& folder, const jww::FileInfo& drawing) {
  jww::FileInfo info;
  if (files.IsDirectory(folder)) {
    jww::FileStatus writable = files.CheckCanCreateIn(folder);
    if (!writable.IsOk()) return writable;
  } else if (files.Inspect(folder, info).IsOk()) {
    return jww::FileStatus::Error(
        jww::FileStatus::notDirectory,
        "cannot create the folder " + folder + ": " + std::strerror(EEXIST), EEXIST);
  } else {
    const std::string parent = row.folder.empty() ? std::string(".") : row.folder.Utf8();
    jww::FileStatus writable = files.CheckCanCreateIn(parent);
    if (!writable.IsOk()) return writable;
  }
  const std::string backupPath = BackupPathFor(DrawingPath(folder), row).Utf8();
  if (files.Inspect(backupPath, info).IsOk() && info.identity.IsSameFile(drawing.identity)) {
    return jww::FileStatus::Error(jww::FileStatus::sameFile,
                                  "the backup copy " + backupPath + " is the drawing itself");
  }
  return jww::FileStatus::Ok();
}

std::string NeedsBackupReason(const jww::RewritePlan& plan) {
  return "it can only be rewritten in place (" + plan.whyInPlace +
         "), which needs a backup copy; none is made with --no-backup";
}

RowResult ChangedOnDisk(MemoEntry& row, std::string reason) {
  row.mark1 = Mark::failed;
  return Result(ExecuteOutcome::changedOnDisk, std::move(reason),
              NameInMessages(row) + std::string(kMsgSuffixChangedOnDisk));
}

// Copies the drawing as it was read into the backup folder (compared with it when it is to be
// written in place). nullopt when that worked; otherwise the row's result.
std::optional<RowResult> BackUp(CTav1Doc& doc, MemoEntry& row, const std::string& backupFolder,
                                const jww::FileIdentity& read, bool inPlace,
                                std::string& backupPath, RowStaging* staging) {
  jww::FileServices& files = doc.Files();
  const jww::FileStatus backedUp =
      MakeBackup(files, row, backupFolder, read, inPlace, backupPath, staging);
  if (backedUp.IsOk()) return std::nullopt;
  if (backedUp.GetKind() == jww::FileStatus::changed) {
    return ChangedOnDisk(row, backedUp.Message());
  }
  if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, backedUp.Message());
  return Result(ExecuteOutcome::backupFailed, backedUp.Message(),
              BackupFailedMessage(row));
}

// A rewrite that failed after its backup: the file keeps its old bytes, unless another
// program wrote it meanwhile.
RowResult SaveFailed(CTav1Doc& doc, MemoEntry& row, const jww::FileIdentity& read,
                     jww::DrawingError::Kind kind, const std::string& reason) {
  jww::FileServices& files = doc.Files();
  if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, reason);
  jww::FileInfo now;
  if (!files.Inspect(row.path.Utf8(), now).IsOk() || !now.identity.IsUnchanged(read)) {
    return ChangedOnDisk(row, reason);
  }
  return Result(ExecuteOutcome::saveFailed, reason,
              std::string(kind == jww::DrawingError::openFailed ? kMsgSaveOpenFailed
                                                                 : kMsgWriteFailed));
}

// The row after its drawing was rewritten with `memo`.
RowResult Written(MemoEntry& row, const SjisText& memo, RowResult result) {
  row.memo = memo;
  MemoLines lines = SplitMemo(memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  MarkProcessed(row);
  result.outcome = ExecuteOutcome::written;
  return result;
}

SjisText NewMemo(CTav1Doc& doc, const MemoEntry& row) {
  return MergeMemo(SjisText(doc.drawing.kiso.m_strMemo.Sjis()),
                   Line1Edited(row) ? &row.line1 : nullptr,
                   row.mark2 == Mark::changed ? &row.line2 : nullptr);
}

// The backup folder as the file services take it.
std::optional<std::string> FolderOnDisk(const std::optional<DrawingPath>& folder) {
  if (!folder) return std::nullopt;
  return folder->Utf8();
}

// The rewrite of a drawing of which only the header was read: the new file is written first
// (the old bytes after the header, streamed while the lists are checked), then the backup is
// made, then the new file takes the drawing's place, so that the drawing is never held whole
// in memory and is read once. Every outcome is the one the full load and save give; nullopt
// where the check cannot vouch for the splice, or a refusal is to be told: the full path then
// decides.
std::optional<RowResult> ExecuteSplicedRow(CTav1Doc& doc, size_t i,
                                           const std::optional<std::string>& backupFolder,
                                           const jww::FileInfo& before, RowStaging* staging) {
  MemoEntry& row = doc.entries.at(i);
  jww::FileServices& files = doc.Files();
  if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, "interrupted");
  jww::RewritePlan plan;
  if (!files.PlanRewrite(row.path.Utf8(), plan).IsOk()) return std::nullopt;
  if (plan.inPlace && !backupFolder) return std::nullopt;

  const SjisText memo = NewMemo(doc, row);
  doc.drawing.kiso.m_strMemo = memo.Bytes();
  jww::ReplaceOptions options;
  options.expected = before.identity;
  options.inPlace = plan.inPlace;
  jww::DrawingSlot::SpliceResult splice = doc.drawing.SpliceInto(row.path.Utf8(), files, options);
  switch (splice.kind) {
    case jww::DrawingSlot::SpliceResult::written:
    case jww::DrawingSlot::SpliceResult::writeFailed:
      break;
    case jww::DrawingSlot::SpliceResult::readFailed:
      row.mark1 = Mark::failed;
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed, splice.message);
    case jww::DrawingSlot::SpliceResult::notVouched:
    case jww::DrawingSlot::SpliceResult::openFailed:
      return std::nullopt;
  }

  // The identity of the file whose bytes were just read: a file written while it was read
  // is not taken.
  jww::FileInfo read;
  if (!files.Inspect(row.path.Utf8(), read).IsOk() || !read.identity.IsUnchanged(before.identity)) {
    return ChangedOnDisk(row, "the file was written by another program while it was read");
  }
  if (files.Interrupted()) {
    return Result(ExecuteOutcome::interrupted,
                  splice.message.empty() ? std::string("interrupted") : splice.message);
  }

  RowResult result;
  if (backupFolder) {
    std::string backupPath;
    if (std::optional<RowResult> failed =
            BackUp(doc, row, *backupFolder, read.identity, plan.inPlace, backupPath, staging)) {
      return failed;
    }
    result.backupPath = DrawingPath(backupPath);
  }
  if (splice.kind == jww::DrawingSlot::SpliceResult::writeFailed) {
    return SaveFailed(doc, row, read.identity, jww::DrawingError::writeFailed, splice.message);
  }
  if (staging && !plan.inPlace) {
    staging->TakeReplacement(std::move(splice.replacement), read.identity);
    return Written(row, memo, std::move(result));
  }
  try {
    splice.replacement->Commit();
  } catch (const jww::CException& e) {
    return SaveFailed(doc, row, read.identity, jww::DrawingError::writeFailed, e.what());
  } catch (const std::bad_alloc&) {
    return SaveFailed(doc, row, read.identity, jww::DrawingError::writeFailed,
                      "out of memory while writing the file");
  }
  return Written(row, memo, std::move(result));
}

RowResult ExecuteLoadedRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder,
                           const jww::FileInfo& before, RowStaging* staging) {
  MemoEntry& row = doc.entries.at(i);
  jww::FileServices& files = doc.Files();
  const auto changedOnDisk = [&](std::string reason) {
    return ChangedOnDisk(row, std::move(reason));
  };

  // The identity of the file whose bytes were just read: a file written while it was read
  // is not taken.
  jww::FileInfo read;
  if (!files.Inspect(row.path.Utf8(), read).IsOk() || !read.identity.IsUnchanged(before.identity)) {
    return changedOnDisk("the file was written by another program while it was read");
  }
  if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, "interrupted");

  jww::RewritePlan plan;
  if (const jww::FileStatus planned = files.PlanRewrite(row.path.Utf8(), plan); !planned.IsOk()) {
    return Result(ExecuteOutcome::saveFailed, planned.Message(),
                std::string(kMsgSaveOpenFailed));
  }
  if (plan.inPlace && !backupFolder) {
    return Result(ExecuteOutcome::saveFailed, NeedsBackupReason(plan),
                std::string(kMsgSaveOpenFailed));
  }

  RowResult result;
  if (backupFolder) {
    std::string backupPath;
    if (std::optional<RowResult> failed =
            BackUp(doc, row, *backupFolder, read.identity, plan.inPlace, backupPath, staging)) {
      return *failed;
    }
    result.backupPath = DrawingPath(backupPath);
  }

  const SjisText memo = NewMemo(doc, row);
  doc.drawing.kiso.m_strMemo = memo.Bytes();
  jww::ReplaceOptions options;
  options.expected = read.identity;
  options.inPlace = plan.inPlace;
  // Rewritten in place, a drawing is done at once: its verified backup is already on disk.
  if (const std::optional<jww::DrawingError> failure =
          staging && !plan.inPlace
              ? staging->StageSave(doc.drawing, row.path.Utf8(), files, options)
              : doc.drawing.Save(row.path.Utf8(), files, options)) {
    return SaveFailed(doc, row, read.identity, failure->kind, failure->message);
  }
  // The row now shows what the file holds.
  return Written(row, memo, std::move(result));
}

}  // namespace

bool HasChangedLine(const MemoEntry& row) {
  return row.mark1 == Mark::changed || row.mark2 == Mark::changed;
}

DrawingPath BackupFolderFor(const DrawingPath& folder) {
  return DrawingPath(folder.Utf8() + "Bak");
}

DrawingPath BackupPathFor(const DrawingPath& backupFolder, const MemoEntry& row) {
  return DrawingPath(backupFolder.Utf8() + SeparatorEnding(row.folder) + row.fileName.Utf8());
}

RowResult ExecuteRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolderPath,
                     RowStaging* staging) {
  MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return Result(ExecuteOutcome::unchanged);
  const std::optional<std::string> backupFolder = FolderOnDisk(backupFolderPath);
  try {
    jww::FileInfo before;
    const jww::FileStatus found = doc.Files().Inspect(row.path.Utf8(), before);
    if (!found.IsOk() || before.type != jww::FileInfo::Type::regular) {
      row.mark1 = Mark::failed;
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed,
                    found.IsOk() ? "cannot open for reading: not a regular file" : found.Message());
    }
    const auto reloadFailed = [&](const jww::DrawingError& error) {
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed, error.message);
    };
    std::optional<jww::DrawingError> unreadable = doc.LoadForRewrite(row);
    if (!unreadable) unreadable = doc.RefuseMemoNotEditable(row);
    if (unreadable) return reloadFailed(*unreadable);
    if (doc.drawing.CanSplice()) {
      if (std::optional<RowResult> spliced = ExecuteSplicedRow(doc, i, backupFolder, before, staging)) {
        return *spliced;
      }
      // The full load and save decide.
      unreadable = doc.LoadDrawing(row);
      if (!unreadable) unreadable = doc.RefuseMemoNotEditable(row);
      if (unreadable) return reloadFailed(*unreadable);
    }
    return ExecuteLoadedRow(doc, i, backupFolder, before, staging);
  } catch (const std::bad_alloc&) {
    return Result(ExecuteOutcome::saveFailed, "out of memory",
                std::string(kMsgWriteFailed));
  }
}

RowResult PredictRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolderPath) {
  const std::optional<std::string> backupFolder = FolderOnDisk(backupFolderPath);
  const MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return Result(ExecuteOutcome::unchanged);
  jww::FileServices& files = doc.Files();
  jww::FileInfo drawing;
  if (const jww::FileStatus found = files.Inspect(row.path.Utf8(), drawing); !found.IsOk()) {
    return Result(ExecuteOutcome::reloadFailed, found.Message());
  }
  jww::RewritePlan plan;
  if (const jww::FileStatus planned = files.PlanRewrite(row.path.Utf8(), plan); !planned.IsOk()) {
    return Result(ExecuteOutcome::saveFailed, planned.Message(), std::string(kMsgSaveOpenFailed));
  }
  RowResult result;
  if (backupFolder) {
    const jww::FileStatus backup = PredictBackup(files, row, *backupFolder, drawing);
    if (!backup.IsOk()) {
      return Result(ExecuteOutcome::backupFailed, backup.Message(), BackupFailedMessage(row));
    }
    result.backupPath = BackupPathFor(*backupFolderPath, row);
  } else if (plan.inPlace) {
    return Result(ExecuteOutcome::saveFailed, NeedsBackupReason(plan),
                  std::string(kMsgSaveOpenFailed));
  }
  result.outcome = ExecuteOutcome::written;
  return result;
}

}  // namespace tav1
