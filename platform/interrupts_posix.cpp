/*
 * Notes the first interrupt signal in a global that InterruptScope and InterruptSignal read, and
 * ends the process on the second. The scope's constructor saves the previous handlers, and
 * RestoreHandling puts them back once, whether RaiseAgain or the destructor comes first.
 */
#include "platform/interrupts_posix.h"

#include <unistd.h>

#include <iterator>

#include "platform/interrupt_scope.h"

namespace platform {
namespace posix {
namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;
struct sigaction g_savedActions[std::size(kInterruptSignals)];
bool g_scopeActive = false;

// Uses only _exit and a sig_atomic_t, which a handler may touch at any moment. SIGINT followed by
// SIGTERM (15) exits with 143: the second signal gives the code.
extern "C" void OnInterruptSignal(int signalNumber) {
  // The second ends the run where it stands; its journal lets the next run tidy up.
  if (g_signal != 0) ::_exit(128 + signalNumber);
  g_signal = signalNumber;
}

// Puts back the handling the signals had before the scope.
void RestoreHandling() {
  if (!g_scopeActive) return;
  for (size_t k = 0; k < std::size(kInterruptSignals); ++k) {
    ::sigaction(kInterruptSignals[k], &g_savedActions[k], nullptr);
  }
  g_scopeActive = false;
}

}  // namespace

int InterruptSignal() { return g_signal; }

SignalBlock::SignalBlock() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signalNumber : kInterruptSignals) sigaddset(&blocked, signalNumber);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &m_saved);
}

SignalBlock::~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }

}  // namespace posix

InterruptScope::InterruptScope() {
  posix::g_signal = 0;
  struct sigaction action {};
  action.sa_handler = posix::OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  // Keeps the handler from being interrupted by another of these signals between its test of
  // g_signal and its store.
  for (const int signalNumber : posix::kInterruptSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = SA_RESTART;
  for (size_t k = 0; k < std::size(posix::kInterruptSignals); ++k) {
    ::sigaction(posix::kInterruptSignals[k], &action, &posix::g_savedActions[k]);
  }
  posix::g_scopeActive = true;
}

InterruptScope::~InterruptScope() {
  posix::RestoreHandling();
  posix::g_signal = 0;
}

int InterruptScope::Signal() const { return posix::g_signal; }

void InterruptScope::RaiseAgain() {
  const int signalNumber = posix::g_signal;
  // The old handling must be back before the raise, or the signal would only be noted again.
  posix::RestoreHandling();
  posix::g_signal = 0;
  if (signalNumber != 0) ::raise(signalNumber);
}

}  // namespace platform
