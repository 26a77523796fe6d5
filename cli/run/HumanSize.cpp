#include "cli/run/HumanSize.h"

#include <cstdio>

std::string HumanSize(uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // Below 2^50 bytes the value in its unit is a binary fraction that "%.1f" rounds to
  // the nearest tenth, a tie to the even one: the same in whole numbers, without printf.
  if (bytes < (1ull << 50)) {
    int unit = 0;
    while (unit < 2 && bytes >= (1ull << (10 * (unit + 2)))) ++unit;
    const unsigned shift = 10 * (unit + 1);
    const uint64_t scaled = bytes * 10;
    uint64_t tenths = scaled >> shift;
    const uint64_t rest = scaled & ((1ull << shift) - 1), half = 1ull << (shift - 1);
    if (rest > half || (rest == half && tenths % 2 == 1)) ++tenths;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
  }
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 2) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}
