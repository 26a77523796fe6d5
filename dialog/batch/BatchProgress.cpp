#include "batch/BatchProgress.h"

// Built with SSE2 arithmetic (see CMakeLists.txt): on the x87 unit the quotient would be
// kept in extended precision, and 29 / 100 * 100 would come out 29 instead of 28.
int TrimProgressPosition(uint32_t done, uint32_t count) {
  const double quotient = static_cast<double>(done) / static_cast<double>(count);
  return static_cast<int>(quotient * 100.0);
}
