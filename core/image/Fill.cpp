#include "core/image/Fill.h"

#include <cstring>

namespace romtrim {

// The first byte is value and each byte equals the next: one memcmp, at its speed.
bool AllBytesAre(const uint8_t* bytes, uint32_t count, uint8_t value) {
  return count == 0 || (bytes[0] == value && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Eight bytes at a time: a word all 0xFF or all 0x00 (the padding of nearly every
// image) is one compare; a word that mixes the two is looked at byte by byte.
bool AllFill(const uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word == 0 || word == ~0ull) continue;
    for (uint32_t j = 0; j < 8; ++j)
      if (!IsFillByte(bytes[i + j])) return false;
  }
  for (; i < count; ++i)
    if (!IsFillByte(bytes[i])) return false;
  return true;
}

}  // namespace romtrim
