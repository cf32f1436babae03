// Flushes of many files at once: the file system commits them together when they reach it
// together, so a batch's files are synced from several threads, and a whole batch may be
// synced on a thread of its own while the caller writes the next one. Shared by the POSIX and
// the Windows Env.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/env.h"

namespace platform {

// Syncs of a batch's files run this many at once.
inline constexpr size_t kSyncThreads = 8;

// Syncs every file, up to kSyncThreads at once (the calling thread one of them), and returns
// each outcome in the order of the files. `startThreads` runs around the starting of the
// other threads (they inherit what it sets, such as a signal mask) and is given the function
// that starts them. Fewer threads when the system gives no more.
std::vector<Status> SyncOnThreads(const std::vector<File*>& files,
                                  const std::function<void(const std::function<void()>&)>& startThreads);

// Runs `syncAll(files)` on a thread of its own, started inside `startThreads`; without a thread
// (the system refuses one) it runs before this returns. The object waits for the thread when
// it is waited for or destroyed.
std::unique_ptr<PendingSyncs> StartSyncThread(
    std::vector<File*> files,
    std::function<std::vector<Status>(const std::vector<File*>&)> syncAll,
    const std::function<void(const std::function<void()>&)>& startThreads);

}  // namespace platform
