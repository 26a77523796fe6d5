#include "core/image/Fill.h"

#include <cstdint>
#include <cstring>

namespace romtrim {

// The first byte is value and each byte equals the next: one memcmp, at its speed.
bool AllBytesAre(const uint8_t* bytes, uint32_t count, uint8_t value) {
  return count == 0 || (bytes[0] == value && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

namespace {

// Eight bytes at a time: a word all 0xFF or all 0x00 is one compare; a word that
// mixes the two is looked at byte by byte.
bool WordsFill(const uint8_t* bytes, uint32_t count) {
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

const uint32_t kFillBlock = 64;

}  // namespace

// A block at a time: a block of one fill, told by its first byte (the padding of nearly
// every image), costs one xor and one or per machine word, which the tail check of a
// large image spends most of its time on; a block that mixes the two is looked at as
// WordsFill looks.
bool AllFill(const uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  for (; i + kFillBlock <= count; i += kFillBlock) {
    uintptr_t words[kFillBlock / sizeof(uintptr_t)];
    std::memcpy(words, bytes + i, kFillBlock);
    const uintptr_t fill = bytes[i] == 0xFF ? ~static_cast<uintptr_t>(0) : 0;
    uintptr_t apart = 0;
    for (const uintptr_t word : words) apart |= word ^ fill;
    if (apart != 0 && !WordsFill(bytes + i, kFillBlock)) return false;
  }
  return WordsFill(bytes + i, count - i);
}

}  // namespace romtrim
