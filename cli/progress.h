// Progress of a long run on standard error ("reading 177/300 name" on one line that is
// rewritten), shown only when standard error is a terminal and the run has taken longer than
// about a second, so that quick runs, pipes and logs never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace jwwmemo {

class Progress {
 public:
  // `enabled` false keeps it silent whatever the terminal (e.g. for --json on a terminal).
  // `phase` names what the run does to each file ("reading", "writing"); SetPhase names it
  // for a run that sets it later.
  explicit Progress(bool enabled, std::string phase = {});
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A run that goes over its files a second time says so: its count starts again.
  void SetPhase(std::string phase);
  // Before file `done` + 1 of `total`.
  void Step(size_t done, size_t total, const std::string& path);
  // Clears the progress line, if one is shown, before other output goes to the terminal.
  void Clear();

 private:
  bool m_enabled;
  std::string m_phase;
  bool m_shown = false;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastDraw;
};

}  // namespace jwwmemo
