#include "format/released_files_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "format/helper_thread.h"
#include "format/local_file_system_posix.h"

namespace jww {
namespace {

// Files are closed on this many threads at once: on a disk that discards freed blocks, a
// close can wait a millisecond, longer than a batch takes to rename its files.
constexpr size_t kThreads = 4;

// Beyond this many waiting files a caller closes its own, so that a run never holds more
// than a quarter of the descriptors it may open.
size_t MaxWaiting() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  return std::min<size_t>(static_cast<size_t>(limit.rlim_cur / 4), 256);
}

class Releaser {
 public:
  // Takes `fd` when a closing thread runs or can be started and there is room; false
  // otherwise.
  bool Take(int fd) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_waiting.size() + m_closing >= m_maxWaiting || !StartThread()) return false;
    m_waiting.push_back(fd);
    m_work.notify_one();
    return true;
  }

  void WaitUntilAllClosed() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_waiting.empty() && m_closing == 0; });
  }

 private:
  // Under m_mutex. True when at least one thread runs.
  bool StartThread() {
    if (m_started) return true;
    for (size_t k = 0; k < kThreads; ++k) {
      try {
        StartHelperThread([this] { Run(); }).detach();
        m_started = true;
      } catch (const std::system_error&) {
        break;
      }
    }
    return m_started;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_work.wait(lock, [this] { return !m_waiting.empty(); });
      const int fd = m_waiting.front();
      m_waiting.pop_front();
      ++m_closing;
      lock.unlock();
      ::close(fd);
      lock.lock();
      --m_closing;
      if (m_waiting.empty() && m_closing == 0) m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_done;
  std::deque<int> m_waiting;
  size_t m_closing = 0;
  const size_t m_maxWaiting = MaxWaiting();
  bool m_started = false;
};

// Never destroyed: its thread may still be closing a file while the process ends.
Releaser& TheReleaser() {
  static Releaser* const releaser = new Releaser;
  return *releaser;
}

}  // namespace

int HoldBeforeReplacing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (!IsOnLocalFileSystem(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseLater(int fd) {
  if (fd < 0) return;
  if (!TheReleaser().Take(fd)) ::close(fd);
}

bool RenameReleasingReplaced(const std::string& from, const std::string& to) {
  const int replaced = HoldBeforeReplacing(to);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    if (replaced >= 0) ::close(replaced);
    errno = error;
    return false;
  }
  ReleaseLater(replaced);
  return true;
}

void WaitForReleasedFiles() { TheReleaser().WaitUntilAllClosed(); }

}  // namespace jww
