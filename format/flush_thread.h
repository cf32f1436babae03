// Flushes of a batch run on a thread of their own, so that the batch's next files are written
// while these reach the disk (FileServices::StartFlushTogether of the system's services).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "format/file_services.h"

namespace jww {

using FlushJobs = std::vector<std::function<FileStatus()>>;

// Flushes of a batch's files run this many at once, so that the file system can commit them
// together.
inline constexpr size_t kFlushThreads = 8;

// Runs `jobs` on up to `threads` threads at once, the calling thread one of them, and stores
// each outcome in `results` in the order of the jobs: the file system can then commit the
// flushes together. A `Guard` is held while the other threads are started (they inherit what
// it sets, such as a signal mask). Fewer threads when the system gives no more.
template <typename Guard>
void RunFlushJobs(const FlushJobs& jobs, std::vector<FileStatus>& results, size_t threads) {
  results.assign(jobs.size(), FileStatus::Ok());
  threads = std::min(jobs.size(), threads);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t k = next++; k < jobs.size(); k = next++) results[k] = jobs[k]();
  };
  std::vector<std::thread> pool;
  {
    [[maybe_unused]] const Guard guard;
    for (size_t t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
}

// Starts `flushTogether(jobs, results)` on a new thread, which inherits the calling thread's
// signal mask. Without a thread (the system refuses one) the flushes run before this returns.
// The object returned waits for the thread when it is waited for or destroyed.
std::unique_ptr<PendingFlush> StartFlushThread(
    FlushJobs jobs, std::function<void(const FlushJobs&, std::vector<FileStatus>&)> flushTogether);

}  // namespace jww
