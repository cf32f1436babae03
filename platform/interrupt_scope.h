// While an InterruptScope exists, SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and closing
// the console on Windows) do not end the process: the first is noted, Env::Interrupted() turns
// true, and the run stops at its next safe point. A second one ends the process at once (exit
// code 128 + the signal's number), unless interrupts are held (Env::HoldInterrupts): then it
// ends it as soon as the hold is over. What a run leaves when it is ended that way, its
// journal tells the next run, which finishes or undoes it. One scope at a time.
#pragma once

namespace platform {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The signal that interrupted the run, 0 when none did.
  int Signal() const;
  // Ends the scope and delivers the noted signal again with the previous handling, as if it
  // arrived now (the window uses it to end as the signal asked once the run is tidy).
  void RaiseAgain();
};

}  // namespace platform
