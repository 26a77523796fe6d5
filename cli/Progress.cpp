/*
 * Redraws one stderr line in place through carriage returns, and wipes it only when something was
 * drawn.
 */
#include "cli/Progress.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
#include <unistd.h>
bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
#endif

namespace {

const size_t kWidth = 30;

}  // namespace

// A zero total turns the bar off, which keeps Show from dividing by zero.
Progress::Progress(bool enabled, size_t total) : m_on(enabled && total > 0 && StderrIsTerminal()), m_total(total) {}

void Progress::Show(size_t done) {
  if (!m_on) return;
  // Rounds down: 1 of 4 fills 7 of 30; done above m_total would wrap the count of dots.
  const size_t filled = done * kWidth / m_total;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, m_total);
  std::fflush(stderr);
  m_drawn = true;
}

void Progress::Clear() {
  if (!m_drawn) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(kWidth + 30), "");
  std::fflush(stderr);
  m_drawn = false;
}
