// The interrupt state of the Windows Env, shared by the console's control handler (which the
// system runs on a thread of its own), InterruptScope and the Env's own calls.
#pragma once

namespace platform::win32 {

// The signal number noted since the scope began (SIGINT for Ctrl+C, SIGBREAK for Ctrl+Break,
// SIGHUP for the console closing, SIGTERM for a logoff or shutdown), 0 when none.
int InterruptSignal();

// While one exists, a second interrupt does not end the process at once: it ends it when the
// last hold is over. Holds count across threads.
class HeldInterrupts {
 public:
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

}  // namespace platform::win32
