#pragma once
// A progress bar on stderr, drawn only when stderr is a terminal: the images done of
// all, redrawn in place, and wiped before any line is printed.
#include <cstddef>

class Progress {
 public:
  // Draws nothing unless enabled and stderr is a terminal.
  Progress(bool enabled, size_t total);
  void Show(size_t done);
  void Clear();

 private:
  bool m_on;
  size_t m_total;
  bool m_drawn = false;
};

// Whether stderr is a terminal (a console on Windows).
bool StderrIsTerminal();
