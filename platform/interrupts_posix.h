// The interrupt state of the POSIX Env, shared by its signal handler, InterruptScope and the
// Env's own calls.
#pragma once

#include <signal.h>

namespace platform::posix {

// The signal noted since the scope began, 0 when none.
int InterruptSignal();

// Holds the interrupt signals back on this thread while it exists: they are delivered (and
// noted) when it ends. Threads started meanwhile inherit the mask and never take them.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t m_saved;
};

}  // namespace platform::posix
