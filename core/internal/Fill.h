#pragma once
// The one definition of padding: a byte of 0xFF or 0x00, in any mix.
#include <cstdint>

namespace romtrim {

constexpr bool IsFillByte(uint8_t byte) { return byte == 0xFF || byte == 0x00; }

}  // namespace romtrim
