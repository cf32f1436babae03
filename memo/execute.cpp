#include "memo/execute.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "format/exceptions.h"
#include "format/text_encoding.h"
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

// A failed row whose message the user is shown.
RowResult Told(MessageSink& messages, ExecuteOutcome outcome, std::string reason,
               std::string message) {
  messages.ShowMessage(message);
  return Result(outcome, std::move(reason), std::move(message));
}

std::string BackupFailedMessage(const MemoEntry& row) {
  return jww::MultiByteFromNative(row.fileName) + std::string(kMsgSuffixBackupFailed);
}

std::string NameInMessages(const MemoEntry& row) { return jww::MultiByteFromNative(row.fileName); }

// Turns the "■" marks of a processed row into "済"; a "×" that the reload left stays.
void MarkProcessed(MemoEntry& row) {
  if (row.mark1 == kMarkChanged) row.mark1 = kMarkDone;
  if (row.mark2 == kMarkChanged) row.mark2 = kMarkDone;
}

// Line 1 was edited when it is marked "■", or, in a row whose mark1 carries the "×" of an
// earlier failed reload, when it differs from the line taken when the file was added.
bool Line1Edited(const MemoEntry& row) {
  if (row.mark1 == kMarkChanged) return true;
  return row.mark1 == kMarkFailed && row.line1 != SplitMemo(row.memo).line1;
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
                           bool verify, std::string& backupPath) {
  const jww::FileStatus made = files.CreateDirectory(folder);
  if (!made.IsOk() && !files.IsDirectory(folder)) return made;
  backupPath = BackupPathFor(folder, row);
  jww::FileStatus copied = files.CopyFile(row.path, backupPath, identity);
  if (!copied.IsOk() || !verify) return copied;
  return CompareFiles(files, row.path, backupPath);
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
    const std::string parent = row.folder.empty() ? std::string(".") : row.folder;
    jww::FileStatus writable = files.CheckCanCreateIn(parent);
    if (!writable.IsOk()) return writable;
  }
  const std::string backupPath = BackupPathFor(folder, row);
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

RowResult ExecuteLoadedRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder,
                           const jww::FileInfo& before) {
  MemoEntry& row = doc.entries.at(i);
  jww::FileServices& files = doc.Files();
  MessageSink& messages = doc.Messages();
  const auto changedOnDisk = [&](std::string reason) {
    row.mark1 = kMarkFailed;
    return Told(messages, ExecuteOutcome::changedOnDisk, std::move(reason),
                NameInMessages(row) + std::string(kMsgSuffixChangedOnDisk));
  };

  // The identity of the file whose bytes were just read: a file written while it was read
  // is not taken.
  jww::FileInfo read;
  if (!files.Inspect(row.path, read).IsOk() || !read.identity.IsUnchanged(before.identity)) {
    return changedOnDisk("the file was written by another program while it was read");
  }
  if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, "interrupted");

  jww::RewritePlan plan;
  if (const jww::FileStatus planned = files.PlanRewrite(row.path, plan); !planned.IsOk()) {
    return Told(messages, ExecuteOutcome::saveFailed, planned.Message(),
                std::string(kMsgSaveOpenFailed));
  }
  if (plan.inPlace && !backupFolder) {
    return Told(messages, ExecuteOutcome::saveFailed, NeedsBackupReason(plan),
                std::string(kMsgSaveOpenFailed));
  }

  RowResult result;
  if (backupFolder) {
    std::string backupPath;
    const jww::FileStatus backedUp =
        MakeBackup(files, row, *backupFolder, read.identity, plan.inPlace, backupPath);
    if (!backedUp.IsOk()) {
      if (backedUp.GetKind() == jww::FileStatus::changed) return changedOnDisk(backedUp.Message());
      if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, backedUp.Message());
      return Told(messages, ExecuteOutcome::backupFailed, backedUp.Message(),
                  BackupFailedMessage(row));
    }
    result.backupPath = backupPath;
  }

  const std::string memo =
      MergeMemo(doc.drawing.kiso.m_strMemo.Sjis(), Line1Edited(row) ? &row.line1 : nullptr,
                row.mark2 == kMarkChanged ? &row.line2 : nullptr);
  doc.drawing.kiso.m_strMemo = memo;
  jww::ReplaceOptions options;
  options.expected = read.identity;
  options.inPlace = plan.inPlace;
  if (const std::optional<jww::DrawingError> failure = doc.drawing.Save(row.path, files, options)) {
    if (files.Interrupted()) return Result(ExecuteOutcome::interrupted, failure->message);
    jww::FileInfo now;
    if (!files.Inspect(row.path, now).IsOk() || !now.identity.IsUnchanged(read.identity)) {
      return changedOnDisk(failure->message);
    }
    return Told(messages, ExecuteOutcome::saveFailed, failure->message,
                std::string(failure->kind == jww::DrawingError::openFailed ? kMsgSaveOpenFailed
                                                                           : kMsgWriteFailed));
  }

  // The row now shows what the file holds.
  row.memo = memo;
  MemoLines lines = SplitMemo(memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  MarkProcessed(row);
  result.outcome = ExecuteOutcome::written;
  return result;
}

}  // namespace

bool HasChangedLine(const MemoEntry& row) {
  return row.mark1 == kMarkChanged || row.mark2 == kMarkChanged;
}

std::string BackupFolderFor(const std::string& folder) { return folder + "Bak"; }

std::string BackupPathFor(const std::string& backupFolder, const MemoEntry& row) {
  return backupFolder + SeparatorEnding(row.folder) + row.fileName;
}

RowResult ExecuteRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder) {
  MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return Result(ExecuteOutcome::unchanged);
  try {
    jww::FileInfo before;
    const jww::FileStatus found = doc.Files().Inspect(row.path, before);
    if (!found.IsOk() || before.type != jww::FileInfo::Type::regular) {
      row.mark1 = kMarkFailed;
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed,
                    found.IsOk() ? "cannot open for reading: not a regular file" : found.Message());
    }
    if (!doc.LoadDrawing(row) || doc.RefuseMemoNotEditable(row)) {
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed,
                    doc.LastError() ? doc.LastError()->message : "could not be read again");
    }
    return ExecuteLoadedRow(doc, i, backupFolder, before);
  } catch (const std::bad_alloc&) {
    return Told(doc.Messages(), ExecuteOutcome::saveFailed, "out of memory",
                std::string(kMsgWriteFailed));
  }
}

RowResult PredictRow(CTav1Doc& doc, size_t i, const std::optional<std::string>& backupFolder) {
  const MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return Result(ExecuteOutcome::unchanged);
  jww::FileServices& files = doc.Files();
  jww::FileInfo drawing;
  if (const jww::FileStatus found = files.Inspect(row.path, drawing); !found.IsOk()) {
    return Result(ExecuteOutcome::reloadFailed, found.Message());
  }
  jww::RewritePlan plan;
  if (const jww::FileStatus planned = files.PlanRewrite(row.path, plan); !planned.IsOk()) {
    return Result(ExecuteOutcome::saveFailed, planned.Message(), std::string(kMsgSaveOpenFailed));
  }
  RowResult result;
  if (backupFolder) {
    const jww::FileStatus backup = PredictBackup(files, row, *backupFolder, drawing);
    if (!backup.IsOk()) {
      return Result(ExecuteOutcome::backupFailed, backup.Message(), BackupFailedMessage(row));
    }
    result.backupPath = BackupPathFor(*backupFolder, row);
  } else if (plan.inPlace) {
    return Result(ExecuteOutcome::saveFailed, NeedsBackupReason(plan),
                  std::string(kMsgSaveOpenFailed));
  }
  result.outcome = ExecuteOutcome::written;
  return result;
}

}  // namespace tav1
