#include "cli/report/Progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/run/HumanSize.h"
#include "files/system/ConsoleText.h"
#include "files/system/PathText.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
#include <sys/ioctl.h>
#include <unistd.h>
bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
#endif

namespace {

const size_t kBarWidth = 10;
const size_t kDefaultColumns = 80;
const size_t kShortestName = 12;  // "..." and the name's last 9 bytes
const auto kTerminalPace = std::chrono::milliseconds(100);
const auto kPlainPace = std::chrono::seconds(1);
const double kFirstRate = 0.5;  // seconds measured before a rate is told

std::string Duration(double seconds) {
  const unsigned long total = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%lu:%02lu", total / 60, total % 60);
  return text;
}

// The last part of a path, as a terminal shows it safely.
std::string ImageName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return PrintablePath(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The end of text in at most width bytes, cut at a character's start, "..." before it.
std::string Tail(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  if (width <= 3) return "";
  size_t from = text.size() - (width - 3);
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return "..." + text.substr(from);
}

// The columns of the terminal behind stderr; a line one shorter never wraps.
size_t TerminalColumns() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) && info.srWindow.Right > info.srWindow.Left)
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
  struct winsize size = {};
  if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return kDefaultColumns;
}

}  // namespace

bool Progress::Draws(ProgressMode mode, bool quiet, size_t images) {
  return images > 0 && mode != ProgressMode::Never && (mode == ProgressMode::Always || (!quiet && StderrIsTerminal()));
}

Progress::Progress(ProgressMode mode, bool quiet, size_t images)
    : m_on(Draws(mode, quiet, images)), m_terminal(StderrIsTerminal()), m_start(Clock::now()), m_last(m_start) {}

std::string Progress::Line(const ProgressState& state, bool terminal) const {
  const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
  const double rate = seconds >= kFirstRate ? static_cast<double>(state.done) / seconds : 0;
  const std::string rateText = rate > 0 ? HumanSize(static_cast<uint64_t>(rate)) + "/s" : "-";
  const std::string left =
      rate > 0 && state.total >= state.done ? Duration(static_cast<double>(state.total - state.done) / rate) : "-";
  const std::string counts = std::to_string(state.imagesDone) + "/" + std::to_string(state.images);
  const std::string bytes = HumanSize(state.done) + " of " + HumanSize(state.total);
  const std::string name = state.inHand.empty() ? "" : ImageName(state.inHand);
  // A plain line says only what is measured: no rate before there is one, no time left
  // once nothing is.
  if (!terminal)
    return "romtrim: " + counts + " images, " + bytes + (rate > 0 ? ", " + rateText : "") +
           (rate > 0 && state.imagesDone < state.images ? ", " + left + " left" : "") +
           (name.empty() ? "" : ": " + name);
  // Images that grew since the run began may take the bytes past the total.
  const size_t share = state.total ? static_cast<size_t>(std::min(state.done, state.total) * kBarWidth / state.total)
                                   : state.imagesDone * kBarWidth / state.images;
  const size_t filled = std::min(share, kBarWidth);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  const std::string line = "[" + bar + "] " + counts + "  " + bytes + "  " + rateText + "  " + left + " left";
  const size_t width = TerminalColumns() - 1;
  // A narrow terminal gets what fits: a line that wraps is no longer redrawn in place.
  if (line.size() > width) return ("[" + bar + "] " + counts + "  " + bytes).substr(0, width);
  if (name.empty() || line.size() + 2 + kShortestName > width) return line;
  return line + "  " + Tail(name, width - line.size() - 2);
}

void Progress::Show(const ProgressState& state) {
  if (!m_on) return;
  const Clock::time_point now = Clock::now();
  if (m_terminal && m_shown && now - m_last < kTerminalPace) return;
  if (!m_terminal && m_shown && now - m_last < kPlainPace) return;
  m_last = now;
  m_shown = true;
  if (!m_terminal) {
    PutText(stderr, Line(state, false) + "\n");
    m_shownDone = state.imagesDone == state.images;
    return;
  }
  const std::string line = Line(state, true);
  const size_t wipe = m_width > line.size() ? m_width - line.size() : 0;
  PutText(stderr, "\r" + line + std::string(wipe, ' '));
  std::fflush(stderr);
  m_width = line.size();
}

void Progress::Finish(const ProgressState& state) {
  // Plain lines come once a second: a run that ended between two gets its last one.
  if (!m_on || m_terminal || m_shownDone) return;
  PutText(stderr, Line(state, false) + "\n");
  m_shownDone = true;
}

void Progress::Clear() {
  if (m_width == 0) return;
  PutText(stderr, "\r" + std::string(m_width, ' ') + "\r");
  std::fflush(stderr);
  m_width = 0;
}
