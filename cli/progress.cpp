/*
 * Draws a throttled counter line on stderr. Step draws once a second has passed since
 * construction, and then at most every 100 ms. It sets the flag that tells Clear, which the
 * destructor also calls, whether there is a line to erase.
 */
#include "cli/progress.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <iostream>
#include <utility>

#include "cli/escaped_text.h"

namespace jwwmemo {

Progress::Progress(bool enabled, std::string phase)
    : m_enabled(enabled && isatty(STDERR_FILENO) == 1),
      m_phase(std::move(phase)),
      m_start(std::chrono::steady_clock::now()) {}

Progress::~Progress() { Clear(); }

void Progress::SetPhase(std::string phase) { m_phase = std::move(phase); }

void Progress::Step(size_t done, size_t total, const std::string& path) {
  if (!m_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_start < std::chrono::seconds(1)) return;
  // After a Clear the next Step draws at once, without waiting out the 100 ms.
  if (m_shown && now - m_lastDraw < std::chrono::milliseconds(100)) return;
  m_lastDraw = now;
  m_shown = true;
  // CR back to the line's start, the text, then erase the rest of the previous one.
  std::cerr << '\r' << m_phase << ' ' << done + 1 << '/' << total << ' ' << Escaped(path)
            << "\x1b[K" << std::flush;
}

void Progress::Clear() {
  if (!m_shown) return;
  std::cerr << "\r\x1b[K" << std::flush;
  m_shown = false;
}

}  // namespace jwwmemo
