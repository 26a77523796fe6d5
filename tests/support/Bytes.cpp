/*
 * Steps a 32-bit linear congruential sequence once per byte, so equal length and seed give equal
 * bytes.
 */
#include "support/Bytes.h"

Bytes Pattern(size_t length, uint32_t seed) {
  Bytes bytes(length);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(1 + (state >> 16) % 254);  // never 0x00 or 0xFF
  }
  return bytes;
}
