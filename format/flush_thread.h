// Flushes of a batch run on a thread of their own, so that the batch's next files are written
// while these reach the disk (FileServices::StartFlushTogether of the system's services).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "format/file_services.h"

namespace jww {

using FlushJobs = std::vector<std::function<FileStatus()>>;

// Starts `flushTogether(jobs, results)` on a new thread, which inherits the calling thread's
// signal mask. Without a thread (the system refuses one) the flushes run before this returns.
// The object returned waits for the thread when it is waited for or destroyed.
std::unique_ptr<PendingFlush> StartFlushThread(
    FlushJobs jobs, std::function<void(const FlushJobs&, std::vector<FileStatus>&)> flushTogether);

}  // namespace jww
