// Threads that help with a piece of work take none of the interrupt signals: a signal is then
// always noted by a thread that does the run's own work, which holds the signals back while it
// rewrites a file in place.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

namespace jww {

// Starts `work` on a new thread with every signal blocked; raises std::system_error as
// std::thread does when no thread can be started.
template <typename Work>
std::thread StartHelperThread(Work&& work) {
#ifdef _WIN32
  return std::thread(std::forward<Work>(work));
#else
  // A new thread inherits the mask of the thread that starts it.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  struct Restore {
    const sigset_t& saved;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  } restore{saved};
  return std::thread(std::forward<Work>(work));
#endif
}

// Starts `work` as StartHelperThread does, on another processor than the calling thread's.
// Once it runs it may go to any processor again, unless it started running before it was
// moved (then it stays on the others, which does no harm). Left to itself, the system often
// queues a new thread behind the busy thread that started it until the next scheduling tick,
// which costs milliseconds. Raises std::system_error also when this process may use only one
// processor: a helper would then only take turns with the caller.
template <typename Work>
std::thread StartHelperThreadElsewhere(Work&& work) {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  cpu_set_t others = allowed;
  const int here = sched_getcpu();
  if (here >= 0) CPU_CLR(here, &others);
  std::thread thread = StartHelperThread([allowed, work = std::forward<Work>(work)]() mutable {
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    work();
  });
  if (CPU_COUNT(&others) > 0)
    pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
  return thread;
#else
  if (std::thread::hardware_concurrency() < 2) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  return StartHelperThread(std::forward<Work>(work));
#endif
}

}  // namespace jww
