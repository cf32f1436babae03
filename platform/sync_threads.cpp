/*
 * Syncs files from several threads, and can run a whole batch in the background behind a
 * PendingSyncs. StartSyncThread falls back to the calling thread when none can be started. The
 * File pointers are borrowed and must stay valid until the work is joined.
 */
#include "platform/sync_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

class ThreadSyncs final : public PendingSyncs {
 public:
  using SyncAll = std::function<std::vector<Status>(const std::vector<File*>&)>;

  ThreadSyncs(std::vector<File*> files, SyncAll syncAll)
      : m_files(std::move(files)), m_syncAll(std::move(syncAll)) {}
  ~ThreadSyncs() override {
    // The thread works on this object's members, so it must end before they are destroyed.
    if (m_thread.joinable()) m_thread.join();
  }

  void Start() {
    m_thread = std::thread([this] { RunHere(); });
  }

  void RunHere() {
    try {
      m_results = m_syncAll(m_files);
    } catch (const std::exception&) {
      // Nothing may leave a thread: without memory for more threads the files are synced one
      // after the other here.
      m_results.clear();
      for (File* file : m_files) m_results.push_back(file->Sync());
    }
  }

  std::vector<Status> Wait() override {
    if (m_thread.joinable()) m_thread.join();
    // Moves the results out, so they can be collected only once.
    return std::move(m_results);
  }

 private:
  std::vector<File*> m_files;
  SyncAll m_syncAll;
  std::vector<Status> m_results;
  std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace

std::vector<Status> SyncOnThreads(
    const std::vector<File*>& files,
    const std::function<void(const std::function<void()>&)>& startThreads) {
  std::vector<Status> results(files.size());
  const size_t threads = std::min(files.size(), kSyncThreads);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // The atomic counter gives each index to one thread, so the result slots need no lock.
    for (size_t k = next++; k < files.size(); k = next++) results[k] = files[k]->Sync();
  };
  std::vector<std::thread> pool;
  startThreads([&] {
    // Counts from 1 because the caller works too: 20 files give 8 threads, 7 of them started here.
    for (size_t t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        // The threads already running, and the caller, take the remaining files.
        break;
      }
    }
  });
  work();
  for (std::thread& thread : pool) thread.join();
  return results;
}

std::unique_ptr<PendingSyncs> StartSyncThread(
    std::vector<File*> files,
    std::function<std::vector<Status>(const std::vector<File*>&)> syncAll,
    const std::function<void(const std::function<void()>&)>& startThreads) {
  auto pending = std::make_unique<ThreadSyncs>(std::move(files), std::move(syncAll));
  bool started = false;
  startThreads([&] {
    try {
      pending->Start();
      started = true;
    } catch (const std::system_error&) {
    }
  });
  // Relies on `startThreads` having run its function before returning.
  if (!started) pending->RunHere();
  return pending;
}

}  // namespace platform
