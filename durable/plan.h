// How a drawing will be given its new version so that it stays the file it is (owner, group,
// permissions, ACL, attributes, hard links), or why it may not be rewritten at all. Asked before
// a rewrite and by a dry run, which tells the same refusals.
#pragma once

#include <optional>
#include <string>

#include "durable/journal_records.h"
#include "platform/env.h"

namespace durable {

struct Plan {
  Mode mode = Mode::replace;
  std::string whyInPlace;  // e.g. "it has 2 hard links"
};

// The plan for the regular file `info` at `target` (links resolved), whose folder lets new
// files be made or not (`mayCreateInFolder`, Env::CheckMayCreateIn). With `keepBackup`, its
// backup goes into the folder `backupFolder`, whose file system `backupVolume` is; a kept
// backup (the drawing's own file) needs the open `file` to lie on a local file system with the
// backup folder. Refused (accessDenied) when nobody may write the file, also the administrator,
// when this user may not, and when only a rewrite in place would keep it what it is and no
// backup is kept.
platform::Result<Plan> PlanRewrite(platform::Env& env, const std::string& target,
                                   const platform::FileInfo& info, bool keepBackup,
                                   const std::optional<platform::FileId>& backupFolder,
                                   platform::File* file, const platform::Status& mayCreateInFolder);

}  // namespace durable
