#include "durable/plan.h"

namespace durable {

using platform::Status;

platform::Result<Plan> PlanRewrite(platform::Env& env, const std::string& target,
                                   const platform::FileInfo& info, bool keepBackup,
                                   const std::optional<platform::FileId>& backupFolder,
                                   platform::File* file, const platform::Status& mayCreateInFolder) {
  // A file that nobody may write is read-only also for the administrator.
  if (info.nobodyMayWrite) {
    return Status::Error(Status::accessDenied, "the file is read-only");
  }
  if (Status mayWrite = env.CheckMayWrite(target); !mayWrite.IsOk()) return mayWrite;

  Plan plan;
  if (info.links > 1) {
    plan.whyInPlace = "it has " + std::to_string(info.links) + " hard links";
  } else if (!env.CanGiveOwner(info)) {
    plan.whyInPlace = "a new file could not be given its owner and group";
  } else if (!mayCreateInFolder.IsOk()) {
    plan.whyInPlace = "its folder does not let new files be created";
  }
  if (!plan.whyInPlace.empty()) {
    if (!keepBackup) {
      return Status::Error(Status::accessDenied,
                           "it can only be rewritten in place (" + plan.whyInPlace +
                               "), which needs a backup copy; none is made with --no-backup");
    }
    plan.mode = Mode::inPlace;
    return plan;
  }
  if (!keepBackup) {
    plan.mode = Mode::replace;
  } else if (file != nullptr && backupFolder && backupFolder->volume == info.id.volume &&
             env.OnLocalFileSystem(*file)) {
    // The drawing's own file can become its backup: a second name in the backup folder, on
    // the same file system, where names and flushes behave as the protocol needs.
    plan.mode = Mode::kept;
  } else {
    plan.mode = Mode::copy;
  }
  return plan;
}

}  // namespace durable
