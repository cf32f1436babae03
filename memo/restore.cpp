/*
 * Puts a backup in a drawing's place by feeding its bytes to a durable change as the new version.
 * The backup is read whole and parsed before the drawing is touched, and those same bytes in
 * memory are later written. A dry run leaves after planning, before a batch exists. In a real run
 * the order is fixed: enter the folder, read, add, record, open, plan, write, prepare, sync,
 * finish; the change's outcome then decides the result.
 */
#include "memo/restore.h"

#include <memory>

#include "durable/batch.h"
#include "durable/file_contents.h"
#include "durable/paths.h"
#include "durable/plan.h"
#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "memo/drawing_file.h"
#include "memo/execute.h"
#include "memo/memo_entry.h"
#include "memo/path_split.h"

namespace tav1 {
namespace {

using platform::Status;

// Takes the result by value and hands it back, so a backup path already set also reaches the
// caller with a failure.
RestoreResult Failed(RestoreResult result, RestoreOutcome outcome, std::string why) {
  result.outcome = outcome;
  result.error = std::move(why);
  return result;
}

}  // namespace

// The row serves only to have its path split into the parts the two-argument overload needs.
DrawingPath BackupPathFor(const DrawingPath& path) {
  MemoEntry row;
  row.path = path;
  SplitPath(row);
  return BackupPathFor(BackupFolderFor(row.folder), row);
}

RestoreResult RestoreFromBackup(durable::Run& run, const DrawingPath& drawingPath, bool dryRun) {
  platform::Env& env = run.GetEnv();
  RestoreResult result;
  result.backupPath = BackupPathFor(drawingPath);
  const std::string& path = drawingPath.Utf8();
  const std::string& backupPath = result.backupPath.Utf8();
  MemoEntry row;
  row.path = drawingPath;
  SplitPath(row);
  const std::string backupFolder = BackupFolderFor(row.folder).Utf8();

  // Looked up before the lock is taken, so a drawing that never had a backup folder ends here
  // without entering one.
  if (platform::Result<platform::FileInfo> folder = env.Info(backupFolder); !folder) {
    return Failed(result, RestoreOutcome::noBackup, "no backup " + backupPath);
  }
  if (!dryRun) {
    // The folder's lock first, and what an earlier run left in flight there finished: the
    // backup read below is then the one that run meant to leave.
    if (platform::Result<durable::Session*> entered = run.Enter(backupFolder); !entered) {
      return Failed(result, RestoreOutcome::failed, entered.GetStatus().Message());
    }
  }
  platform::Result<std::string> backup = durable::ReadWholeFile(env, backupPath);
  if (!backup) {
    // Only a missing file counts as no backup; any other read error means one may be there, and is
    // reported as a failure.
    if (backup.GetStatus().GetKind() == Status::notFound) {
      return Failed(result, RestoreOutcome::noBackup, "no backup " + backupPath);
    }
    return Failed(result, RestoreOutcome::failed, "backup " + backup.GetStatus().Message());
  }
  {
    // Loaded only to prove that the bytes parse. The parsed drawing is dropped at the end of this
    // block, and the raw bytes are what gets written.
    jww::MemoryFile file(backupPath, *backup);
    jww::DrawingSlot drawing;
    if (const std::optional<jww::DrawingError> failure = drawing.LoadFrom(file)) {
      return Failed(result, RestoreOutcome::failed,
                    "backup " + backupPath + " is no drawing: " + failure->message);
    }
  }

  if (dryRun) {
    // What the exchange would refuse, told without a lock, a journal or a folder made.
    platform::Result<platform::FileInfo> info = env.Info(path);
    // Links are resolved so that the check on creating files below asks about the folder of the
    // real file, not that of a link to it.
    platform::Result<std::string> target = env.RealPath(path);
    if (!info || !target) {
      return Failed(result, RestoreOutcome::failed,
                    path + ": " + (info ? target.GetStatus() : info.GetStatus()).Message());
    }
    if (!info->IsRegular()) {
      return Failed(result, RestoreOutcome::failed, path + ": not a regular file");
    }
    // The plan itself is thrown away; only whether one can be made matters here.
    if (platform::Result<durable::Plan> plan =
            durable::PlanRewrite(env, *target, *info, true, std::nullopt, nullptr,
                                 env.CheckMayCreateIn(durable::FolderOf(*target)));
        !plan) {
      return Failed(result, RestoreOutcome::failed, path + ": " + plan.GetStatus().Message());
    }
    result.outcome = RestoreOutcome::restored;
    return result;
  }

  durable::Batch batch(run);
  platform::Result<durable::Change*> added = batch.Add(path, backupFolder, backupPath, true);
  if (!added) return Failed(result, RestoreOutcome::failed, added.GetStatus().Message());
  durable::Change& change = **added;
  batch.Record();
  if (Status opened = change.Open(); !opened.IsOk()) {
    return Failed(result, RestoreOutcome::failed, path + ": " + opened.Message());
  }
  if (Status planned = change.Plan(); !planned.IsOk()) {
    return Failed(result, RestoreOutcome::failed, path + ": " + planned.Message());
  }
  platform::Result<platform::File*> target = change.NewVersion();
  if (!target) return Failed(result, RestoreOutcome::failed, path + ": " + target.GetStatus().Message());
  // These bytes go straight to the file, not through a call on the change, so a failed write has
  // to be reported to it with Abandon.
  if (Status written = (*target)->Write(backup->data(), backup->size()); !written.IsOk()) {
    change.Abandon(durable::ChangeOutcome::Kind::notWritten, written);
    return Failed(result, RestoreOutcome::failed, path + ": " + written.Message());
  }
  if (Status prepared = change.Prepare(); !prepared.IsOk()) {
    return Failed(result, RestoreOutcome::failed, path + ": " + prepared.Message());
  }
  batch.StartSync();
  batch.Finish();
  // Read only after Finish: neither batch call above hands back a status here, so this is where
  // success or failure is learned.
  const durable::ChangeOutcome& outcome = change.Outcome();
  switch (outcome.kind) {
    case durable::ChangeOutcome::Kind::written:
      result.outcome = RestoreOutcome::restored;
      return result;
    // Kept apart from the default case, whose message promises that nothing was changed.
    case durable::ChangeOutcome::Kind::unfinished:
      return Failed(result, RestoreOutcome::unfinished, path + ": " + outcome.status.Message());
    default:
      return Failed(result, RestoreOutcome::failed,
                    path + ": " + outcome.status.Message() + "; nothing was changed");
  }
}

// The run lasts for this one call; a caller with several restores to do in one run uses the other
// overload.
RestoreResult RestoreFromBackup(platform::Env& env, const DrawingPath& path, bool dryRun) {
  durable::Run run(env);
  return RestoreFromBackup(run, path, dryRun);
}

}  // namespace tav1
