#pragma once
// The DS header fields a bench image needs, written into its first bytes for both of
// the bench's image generators: the unit code, the used size, the DSi total (DSi
// images only) and the two header checks (the logo CRC field 0xCF56 and the header
// CRC over 0x000..0x15D).
#include <cstdint>

#include "core/Crc16.h"

inline void PutBenchU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void SealDsHeader(uint8_t* header) {
  header[0x15C] = 0x56;
  header[0x15D] = 0xCF;
  const uint16_t crc = Crc16Modbus(header, 0x15E);
  header[0x15E] = static_cast<uint8_t>(crc);
  header[0x15F] = static_cast<uint8_t>(crc >> 8);
}

// unit 2 (DSi-enhanced) carries dsiTotal at 0x210; every other unit 0 there.
inline void WriteBenchDsHeader(uint8_t* header, uint8_t unit, uint32_t usedSize, uint32_t dsiTotal) {
  header[0x12] = unit;
  PutBenchU32(header + 0x80, usedSize);
  PutBenchU32(header + 0x210, unit == 2 ? dsiTotal : 0);
  SealDsHeader(header);
}
