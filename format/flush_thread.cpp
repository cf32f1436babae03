#include "format/flush_thread.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace jww {
namespace {

class ThreadFlush final : public PendingFlush {
 public:
  using Runner = std::function<void(const FlushJobs&, std::vector<FileStatus>&)>;

  ThreadFlush(FlushJobs jobs, Runner run) : m_jobs(std::move(jobs)), m_run(std::move(run)) {}
  ~ThreadFlush() override {
    if (m_thread.joinable()) m_thread.join();
  }

  void Start() {
    m_thread = std::thread([this] { RunHere(); });
  }

  void RunHere() {
    try {
      m_run(m_jobs, m_results);
    } catch (const std::exception&) {
      // Nothing may leave a thread: without memory to spread the flushes over threads, they
      // run one after the other here (a flush already done returns at once).
      m_results.clear();
      for (const auto& job : m_jobs) m_results.push_back(job());
    }
  }

  std::vector<FileStatus> Wait() override {
    if (m_thread.joinable()) m_thread.join();
    return std::move(m_results);
  }

 private:
  FlushJobs m_jobs;
  Runner m_run;
  std::vector<FileStatus> m_results;
  std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace

std::unique_ptr<PendingFlush> StartFlushThread(
    FlushJobs jobs, std::function<void(const FlushJobs&, std::vector<FileStatus>&)> flushTogether) {
  auto pending = std::make_unique<ThreadFlush>(std::move(jobs), std::move(flushTogether));
  try {
    pending->Start();
  } catch (const std::system_error&) {
    pending->RunHere();
  }
  return pending;
}

}  // namespace jww
