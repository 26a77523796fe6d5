#pragma once
// The progress line on stderr: the images and bytes done of all, the rate, the time
// left and the image in hand. On a terminal it is redrawn in place at most 10 times a
// second and wiped before any other line is printed; elsewhere (--progress) it is a
// plain line once a second.
#include <chrono>
#include <cstddef>
#include <string>

#include "cli/options/Options.h"
#include "cli/run/RunMeter.h"

class Progress {
 public:
  // Auto draws on a terminal only, and not with quiet.
  Progress(ProgressMode mode, bool quiet, size_t images);
  // Whether a Progress made so would draw any line at all.
  static bool Draws(ProgressMode mode, bool quiet, size_t images);
  // Draws state when its time has come; sooner calls draw nothing.
  void Show(const ProgressState& state);
  // At the run's end: off a terminal, the last line where the one shown was not it.
  void Finish(const ProgressState& state);
  void Clear();
  // Whether any line is drawn at all.
  bool On() const { return m_on; }

 private:
  using Clock = std::chrono::steady_clock;
  std::string Line(const ProgressState& state, bool terminal) const;

  bool m_on;
  bool m_terminal;
  Clock::time_point m_start;
  Clock::time_point m_last;
  bool m_shown = false;
  bool m_shownDone = false;  // a plain line of the finished run was shown
  size_t m_width = 0;        // of the line on the terminal; 0 when none is drawn
};

// Whether stderr is a terminal (a console on Windows).
bool StderrIsTerminal();
