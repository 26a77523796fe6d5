#pragma once
// The two header checks of a DS image written into the first bytes of a bench image
// (the logo CRC field 0xCF56 and the header CRC over 0x000..0x15D), for both of the
// bench's image generators.
#include <cstdint>

#include "core/Crc16.h"

inline void SealDsHeader(uint8_t* header) {
  header[0x15C] = 0x56;
  header[0x15D] = 0xCF;
  const uint16_t crc = Crc16Modbus(header, 0x15E);
  header[0x15E] = static_cast<uint8_t>(crc);
  header[0x15F] = static_cast<uint8_t>(crc >> 8);
}
