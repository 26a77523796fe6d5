#pragma once
// The one definition of padding: a byte of 0xFF or 0x00, in any mix; and of a run of
// one fill byte, as the GBA rule's blocks and the DAT rules' rest are judged.
#include <cstdint>

namespace romtrim {

constexpr bool IsFillByte(uint8_t byte) { return byte == 0xFF || byte == 0x00; }

// Whether every one of count bytes is value (true for none).
bool AllBytesAre(const uint8_t* bytes, uint32_t count, uint8_t value);

// Whether every one of count bytes is fill (0xFF or 0x00, in any mix).
bool AllFill(const uint8_t* bytes, uint32_t count);

}  // namespace romtrim
