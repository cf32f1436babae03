// Interrupts on Windows: the console's control events (Ctrl+C, Ctrl+Break, the console closing,
// a logoff or shutdown) take the place of signals. The system calls the handler on a thread of
// its own while the run goes on, so the state it shares is atomic.
#include "platform/interrupts_win32.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/interrupt_scope.h"

namespace platform {
namespace win32 {
namespace {

// The console closing stands for the terminal hanging up, as on POSIX; Windows has no SIGHUP.
constexpr int kHangUp = 1;
// Windows ends the process about five seconds after a close event reached the handler.
constexpr DWORD kCloseGraceMilliseconds = 4500;
constexpr DWORD kPollMilliseconds = 20;

std::atomic<int> g_signal{0};
std::atomic<bool> g_scopeActive{false};
std::atomic<int> g_holds{0};
// The exit code a second interrupt asked for while interrupts were held; 0 when none.
std::atomic<int> g_pendingExit{0};

int SignalOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    case CTRL_CLOSE_EVENT:
      return kHangUp;
    default:
      return SIGTERM;  // a logoff or the system shutting down
  }
}

// Ends the process with `exitCode` now, or, while interrupts are held, when the last hold ends.
// The exit code is noted before the holds are counted and a hold checks it after it is counted
// down: one of the two always sees the other.
void EndUnlessHeld(int exitCode) {
  g_pendingExit = exitCode;
  if (g_holds == 0) ::ExitProcess(static_cast<UINT>(exitCode));
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signalNumber = SignalOfEvent(event);
  int expected = 0;
  const bool first = g_signal.compare_exchange_strong(expected, signalNumber);
  const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                       event == CTRL_SHUTDOWN_EVENT;
  if (!first) {
    EndUnlessHeld(128 + signalNumber);
    return TRUE;
  }
  if (!closing) return TRUE;  // noted: the run stops at its next safe point
  // The system ends the process as soon as this returns: the run gets the time it is given to
  // reach its next safe point and end the scope (which ends the process), and a held step
  // always gets to its end.
  for (DWORD waited = 0; g_scopeActive && waited < kCloseGraceMilliseconds; waited += kPollMilliseconds) {
    ::Sleep(kPollMilliseconds);
  }
  EndUnlessHeld(128 + signalNumber);
  for (;;) ::Sleep(kPollMilliseconds);  // the hold's end ends the process
}

void RestoreHandling() {
  if (!g_scopeActive.exchange(false)) return;
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

}  // namespace

int InterruptSignal() { return g_signal; }

HeldInterrupts::HeldInterrupts() { ++g_holds; }

HeldInterrupts::~HeldInterrupts() {
  if (--g_holds == 0) {
    const int exitCode = g_pendingExit;
    if (exitCode != 0) ::ExitProcess(static_cast<UINT>(exitCode));
  }
}

}  // namespace win32

InterruptScope::InterruptScope() {
  win32::g_signal = 0;
  win32::g_pendingExit = 0;
  ::SetConsoleCtrlHandler(win32::OnConsoleEvent, TRUE);
  win32::g_scopeActive = true;
}

InterruptScope::~InterruptScope() {
  win32::RestoreHandling();
  win32::g_signal = 0;
}

int InterruptScope::Signal() const { return win32::g_signal; }

void InterruptScope::RaiseAgain() {
  const int signalNumber = win32::g_signal;
  win32::RestoreHandling();
  win32::g_signal = 0;
  // What the event does without a handler: the process ends.
  if (signalNumber != 0) ::ExitProcess(static_cast<UINT>(128 + signalNumber));
}

}  // namespace platform
