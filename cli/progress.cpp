#include "cli/progress.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <iostream>

namespace jwwmemo {

Progress::Progress(bool enabled)
    : m_enabled(enabled && isatty(STDERR_FILENO) == 1),
      m_start(std::chrono::steady_clock::now()) {}

Progress::~Progress() { Clear(); }

void Progress::Step(size_t done, size_t total, const std::string& path) {
  if (!m_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_start < std::chrono::seconds(1)) return;
  if (m_shown && now - m_lastDraw < std::chrono::milliseconds(100)) return;
  m_lastDraw = now;
  m_shown = true;
  // CR back to the line's start, the text, then erase the rest of the previous one.
  std::cerr << '\r' << done + 1 << '/' << total << ' ' << path << "\x1b[K" << std::flush;
}

void Progress::Clear() {
  if (!m_shown) return;
  std::cerr << "\r\x1b[K" << std::flush;
  m_shown = false;
}

}  // namespace jwwmemo
