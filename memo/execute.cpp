/*
 * Executes one row in two steps around a durable::Change: PrepareRow loads the drawing into the
 * document's slot, merges the edited lines into its memo and writes the new version, and SettleRow
 * corrects the row and its result once the change's final outcome is known. A row prepared with
 * success already reads as done in between, so the caller keeps a copy from before PrepareRow for
 * SettleRow to restore. The rows share one slot, so the preparation of one must end before the
 * next begins. PredictRow answers from checks alone and writes nothing.
 */
#include "memo/execute.h"

#include <new>

#include "durable/paths.h"
#include "durable/plan.h"
#include "format/exceptions.h"
#include "memo/drawing_file.h"
#include "memo/memo_lines.h"
#include "memo/memo_messages.h"
#include "memo/path_split.h"

namespace tav1 {

namespace {

using durable::ChangeOutcome;
using platform::Status;

RowResult Result(ExecuteOutcome outcome, std::string reason = {}, std::string message = {}) {
  RowResult result;
  result.outcome = outcome;
  result.reason = std::move(reason);
  result.message = std::move(message);
  return result;
}

std::string NameInMessages(const MemoEntry& row) { return row.fileName.Utf8(); }

std::string BackupFailedMessage(const MemoEntry& row) {
  return NameInMessages(row) + std::string(kMsgSuffixBackupFailed);
}

// Turns the "■" marks of a processed row into "済"; a "×" that the reload left stays.
void MarkProcessed(MemoEntry& row) {
  // A line that was not edited keeps its mark: "■□" becomes "済□".
  if (row.mark1 == Mark::changed) row.mark1 = Mark::done;
  if (row.mark2 == Mark::changed) row.mark2 = Mark::done;
}

// Line 1 was edited when it is marked "■", or, in a row whose mark1 carries the "×" of an
// earlier failed reload, when it differs from the line taken when the file was added.
bool Line1Edited(const MemoEntry& row) {
  if (row.mark1 == Mark::changed) return true;
  // A row marked "×■" is executed for its second line, and its first may hold an edit that the "×"
  // hides; the comparison with the memo last taken finds it, so it is written along.
  return row.mark1 == Mark::failed && row.line1 != SplitMemo(row.memo).line1;
}

// Starts from the memo in the slot, not from row.memo, so it must run after a load and before the
// slot's memo is replaced. A line that was not edited is passed as null.
SjisText NewMemo(CTav1Doc& doc, const MemoEntry& row) {
  return MergeMemo(SjisText(doc.drawing.kiso.m_strMemo.Sjis()),
                   Line1Edited(row) ? &row.line1 : nullptr,
                   row.mark2 == Mark::changed ? &row.line2 : nullptr);
}

// Only mark1 takes the "×"; an edited second line keeps its "■", so "■■" becomes "×■" and
// HasChangedLine still finds the row.
RowResult ChangedOnDisk(MemoEntry& row, std::string reason) {
  row.mark1 = Mark::failed;
  return Result(ExecuteOutcome::changedOnDisk, std::move(reason),
                NameInMessages(row) + std::string(kMsgSuffixChangedOnDisk));
}

// The row of a drawing found to hold `memo` already: its lines are the drawing's, its "■"
// marks "□".
RowResult Unchanged(MemoEntry& row, const SjisText& memo) {
  // This memo becomes the one Line1Edited compares with from now on.
  row.memo = memo;
  MemoLines lines = SplitMemo(memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  if (row.mark1 == Mark::changed) row.mark1 = Mark::unchanged;
  if (row.mark2 == Mark::changed) row.mark2 = Mark::unchanged;
  return Result(ExecuteOutcome::unchanged);
}

// The row after its drawing was rewritten with `memo`.
RowResult Written(MemoEntry& row, const SjisText& memo) {
  // The row takes its new lines and marks before the drawing is in place; SettleRow takes them
  // back if the batch fails later.
  row.memo = memo;
  MemoLines lines = SplitMemo(memo);
  row.line1 = std::move(lines.line1);
  row.line2 = std::move(lines.line2);
  MarkProcessed(row);
  return Result(ExecuteOutcome::written);
}

// The drawing in the slot, with the memo the row gives it, written into the change's new
// version: by splicing when the reload allowed it, else by a save of the whole drawing (loaded
// in full first when only its header was read). nullopt when written.
std::optional<RowResult> WriteNewVersion(CTav1Doc& doc, MemoEntry& row, durable::Change& change,
                                         DrawingFile& source) {
  // Gives up the change along with the result, so that the two agree. The status copies the reason
  // before the result moves it away.
  const auto failed = [&](ExecuteOutcome outcome, std::string reason, std::string_view message) {
    change.Abandon(ChangeOutcome::Kind::notWritten, Status::Error(Status::ioError, reason));
    return Result(outcome, std::move(reason), std::string(message));
  };
  const auto reloadFailed = [&](std::string reason) {
    row.mark1 = Mark::failed;
    MarkProcessed(row);
    return failed(ExecuteOutcome::reloadFailed, std::move(reason), {});
  };
  const auto newVersion = [&]() -> platform::Result<platform::File*> { return change.NewVersion(); };

  platform::Result<platform::File*> target = newVersion();
  if (!target) {
    return Result(ExecuteOutcome::saveFailed, target.GetStatus().Message(),
                  std::string(kMsgSaveOpenFailed));
  }
  // When splicing is not possible, the slot is saved as it stands by the code at the end.
  if (doc.drawing.CanSplice()) {
    DrawingFile out(**target, row.path.Utf8(), 0);
    const jww::DrawingSlot::SpliceResult splice = doc.drawing.SpliceInto(source, out);
    switch (splice.kind) {
      case jww::DrawingSlot::SpliceResult::written:
        return std::nullopt;
      case jww::DrawingSlot::SpliceResult::readFailed:
        return reloadFailed(splice.message);
      case jww::DrawingSlot::SpliceResult::writeFailed:
        return failed(ExecuteOutcome::saveFailed, splice.message, kMsgWriteFailed);
      // The one kind that leaves the switch without returning: the splice is dropped and the
      // drawing is loaded and saved whole instead.
      case jww::DrawingSlot::SpliceResult::notVouched:
        break;
    }
    // The full load and save decide.
    std::optional<jww::DrawingError> unreadable;
    // PrepareRow catches nothing but bad_alloc, so an exception from the rewind or the load is
    // turned into a failed reload here. The rewind is needed because earlier reads have moved the
    // file's position.
    try {
      source.SeekToBegin();
      unreadable = doc.drawing.LoadFrom(source);
    } catch (const jww::CException& e) {
      unreadable = jww::DrawingError{jww::DrawingError::readFailed, e.what()};
    }
    if (!unreadable) unreadable = doc.RefuseMemoNotEditable(row);
    if (unreadable) return reloadFailed(unreadable->message);
    // The full load has replaced the memo PrepareRow put into the slot, so the lines are merged
    // again.
    doc.drawing.kiso.m_strMemo = NewMemo(doc, row).Bytes();
    target = newVersion();
    if (!target) {
      return Result(ExecuteOutcome::saveFailed, target.GetStatus().Message(),
                    std::string(kMsgSaveOpenFailed));
    }
  }
  DrawingFile out(**target, row.path.Utf8(), 0);
  if (const std::optional<jww::DrawingError> failure = doc.drawing.SaveTo(out)) {
    return failed(ExecuteOutcome::saveFailed, failure->message, kMsgWriteFailed);
  }
  return std::nullopt;
}

// The backup folder's part in a prediction.
Status PredictBackup(platform::Env& env, const MemoEntry& row, const std::string& folder,
                     const platform::FileInfo& drawing) {
  platform::Result<platform::FileInfo> info = env.Info(folder);
  // An existing folder must itself accept new files. If something else has its name, no backup can
  // be made; if nothing is found there, the parent must allow the folder to be created.
  if (info && info->IsDirectory()) {
    if (Status writable = env.CheckMayCreateIn(folder); !writable.IsOk()) {
      return writable.WithContext(folder);
    }
  } else if (info) {
    return Status::Error(Status::notDirectory, durable::NameOf(folder) + " is a file, not a folder: " +
                                                   folder + " cannot hold the backups");
  } else {
    // An empty folder stands for the current directory, which needs a name to be checked.
    const std::string parent = row.folder.empty() ? std::string(".") : row.folder.Utf8();
    if (Status writable = env.CheckMayCreateIn(parent); !writable.IsOk()) {
      return writable.WithContext(parent);
    }
  }
  const std::string backupPath = BackupPathFor(DrawingPath(folder), row).Utf8();
  platform::Result<platform::FileInfo> backup = env.Info(backupPath);
  // Compared by file id and not by path, so a hard link to the drawing is recognised too. A backup
  // copy that does not exist yet passes.
  if (backup && backup->id == drawing.id) {
    return Status::Error(Status::alreadyExists,
                         "the backup copy " + backupPath + " is the drawing itself");
  }
  return Status::Ok();
}

}  // namespace

// Goes by the marks alone: "×■" counts as changed, "×□" does not.
bool HasChangedLine(const MemoEntry& row) {
  return row.mark1 == Mark::changed || row.mark2 == Mark::changed;
}

// Nothing is put between the two, so the folder must keep its ending separator: "/d/" gives
// "/d/Bak", but "/d" would give "/dBak". An empty folder gives "Bak", relative to the current
// directory.
DrawingPath BackupFolderFor(const DrawingPath& folder) {
  return DrawingPath(folder.Utf8() + "Bak");
}

DrawingPath BackupPathFor(const DrawingPath& backupFolder, const MemoEntry& row) {
  return DrawingPath(backupFolder.Utf8() + SeparatorEnding(row.folder) + row.fileName.Utf8());
}

// The outcome `written` means here that the new version is ready, not that the drawing has been
// replaced; the caller must pass it through SettleRow once the batch is finished. Failures of the
// plan, the backup or the save leave the row's marks alone, so it can be executed again, while a
// failed reload sets "×".
RowResult PrepareRow(CTav1Doc& doc, size_t i, durable::Change& change) {
  MemoEntry& row = doc.entries.at(i);
  try {
    const auto reloadFailed = [&](std::string reason) {
      change.Abandon(ChangeOutcome::Kind::notWritten, Status::Error(Status::ioError, reason));
      row.mark1 = Mark::failed;
      MarkProcessed(row);
      return Result(ExecuteOutcome::reloadFailed, std::move(reason));
    };
    if (Status opened = change.Open(); !opened.IsOk()) return reloadFailed(opened.Message());
    // Reads through the file the change has opened, not by opening the path a second time, so the
    // memo comes from the same original that the change works on.
    DrawingFile source(change.Original(), row.path.Utf8(), change.OriginalInfo().size);
    std::optional<jww::DrawingError> unreadable = doc.drawing.LoadForRewrite(source);
    if (!unreadable) unreadable = doc.RefuseMemoNotEditable(row);
    if (unreadable) return reloadFailed(unreadable->message);
    if (Status planned = change.Plan(); !planned.IsOk()) {
      if (change.Outcome().ofBackup) {
        return Result(ExecuteOutcome::backupFailed, planned.Message(), BackupFailedMessage(row));
      }
      return Result(ExecuteOutcome::saveFailed, planned.Message(), std::string(kMsgSaveOpenFailed));
    }

    const SjisText memo = NewMemo(doc, row);
    // Equal bytes are enough to skip the write only for a memo that is not UTF-16; a UTF-16 one is
    // written again even when its Shift_JIS bytes match.
    if (!doc.drawing.kiso.m_strMemo.IsUtf16() && memo.Bytes() == doc.drawing.kiso.m_strMemo.Sjis()) {
      // The drawing holds these lines already (another run wrote them since the table was
      // read): nothing to write, as if the lines had not been edited.
      change.Abandon(ChangeOutcome::Kind::notWritten, Status::Error(Status::ioError, "unchanged"));
      return Unchanged(row, memo);
    }
    // The splice and the full save both start from the slot, so the new memo must be there before
    // WriteNewVersion.
    doc.drawing.kiso.m_strMemo = memo.Bytes();
    if (std::optional<RowResult> failed = WriteNewVersion(doc, row, change, source)) return *failed;

    if (Status prepared = change.Prepare(); !prepared.IsOk()) {
      // Asked before ofBackup, because a drawing that changed meanwhile marks its row "×", which
      // the other two failures do not.
      if (change.Outcome().kind == ChangeOutcome::Kind::changedOnDisk) {
        return ChangedOnDisk(row, prepared.Message());
      }
      if (change.Outcome().ofBackup) {
        return Result(ExecuteOutcome::backupFailed, prepared.Message(), BackupFailedMessage(row));
      }
      return Result(ExecuteOutcome::saveFailed, prepared.Message(), std::string(kMsgWriteFailed));
    }
    return Written(row, memo);
  } catch (const std::bad_alloc&) {
    change.Abandon(ChangeOutcome::Kind::notWritten, Status::Error(Status::ioError, "out of memory"));
    return Result(ExecuteOutcome::saveFailed, "out of memory", std::string(kMsgWriteFailed));
  }
}

void SettleRow(CTav1Doc& doc, size_t i, const MemoEntry& before, const durable::Change& change,
               RowResult& result) {
  // Any other result was final when PrepareRow returned it, and its row already shows it;
  // restoring the copy would wipe out a "×" set there.
  if (result.outcome != ExecuteOutcome::written) return;
  const ChangeOutcome& outcome = change.Outcome();
  MemoEntry& row = doc.entries.at(i);
  const std::string reason = outcome.status.Message();
  switch (outcome.kind) {
    case ChangeOutcome::Kind::written:
      if (!outcome.backup.empty()) result.backupPath = DrawingPath(outcome.backup);
      return;
    // A change still pending has not reached the drawing, so it counts as not written. The copy
    // brings back the edited lines with their "■", ready for another try.
    case ChangeOutcome::Kind::pending:
    case ChangeOutcome::Kind::notWritten:
      row = before;
      result = outcome.ofBackup ? Result(ExecuteOutcome::backupFailed, reason, BackupFailedMessage(row))
                                : Result(ExecuteOutcome::saveFailed, reason, std::string(kMsgWriteFailed));
      return;
    case ChangeOutcome::Kind::changedOnDisk:
      // Restored first, so that the "×" goes onto the edited lines and not onto the finished ones.
      row = before;
      result = ChangedOnDisk(row, reason);
      return;
    case ChangeOutcome::Kind::interrupted:
      row = before;
      // Carries no message, since the batch does not report interrupted rows.
      result = Result(ExecuteOutcome::interrupted, reason);
      return;
    case ChangeOutcome::Kind::unfinished:
      row = before;
      row.mark1 = Mark::failed;
      result = Result(ExecuteOutcome::unfinished, reason,
                      NameInMessages(row) + std::string(kMsgSuffixUnfinished));
      return;
  }
}

// The drawing's content is not loaded, so a predicted `written` can still turn out unchanged, or
// fail on a memo that cannot be edited.
RowResult PredictRow(CTav1Doc& doc, size_t i, const std::optional<DrawingPath>& backupFolder) {
  const MemoEntry& row = doc.entries.at(i);
  if (!HasChangedLine(row)) return Result(ExecuteOutcome::unchanged);
  platform::Env& env = doc.Env();
  platform::Result<platform::FileInfo> drawing = env.Info(row.path.Utf8());
  if (!drawing) return Result(ExecuteOutcome::reloadFailed, drawing.GetStatus().Message());
  if (!drawing->IsRegular()) {
    return Result(ExecuteOutcome::reloadFailed, "cannot open for reading: not a regular file");
  }
  // Links are resolved first, so the folder checked for writing is that of the file itself and not
  // that of a link to it.
  platform::Result<std::string> target = env.RealPath(row.path.Utf8());
  if (!target) return Result(ExecuteOutcome::reloadFailed, target.GetStatus().Message());
  platform::Result<durable::Plan> plan =
      durable::PlanRewrite(env, *target, *drawing, backupFolder.has_value(), std::nullopt, nullptr,
                           env.CheckMayCreateIn(durable::FolderOf(*target)));
  if (!plan) {
    return Result(ExecuteOutcome::saveFailed, plan.GetStatus().Message(),
                  std::string(kMsgSaveOpenFailed));
  }
  RowResult result;
  if (backupFolder) {
    if (Status backup = PredictBackup(env, row, backupFolder->Utf8(), *drawing); !backup.IsOk()) {
      return Result(ExecuteOutcome::backupFailed, backup.Message(), BackupFailedMessage(row));
    }
    // Filled in as SettleRow does after a real run, so a prediction can name the backup copy too.
    result.backupPath = BackupPathFor(*backupFolder, row);
  }
  result.outcome = ExecuteOutcome::written;
  return result;
}

}  // namespace tav1
