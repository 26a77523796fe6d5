#pragma once
// The DS and GBA images of the tests and the bench, and the one DS header sealer they
// share. The header checks are computed apart from the program's own code.
#include "support/Bytes.h"

// CRC-16/MODBUS, bit by bit: the DS header checksum.
inline uint16_t TestCrc16(const uint8_t* bytes, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// Makes the 0x160 bytes at header a valid DS header: the logo CRC field 0xCF56 and the
// header CRC over 0x000..0x15D. Call it after the last change to those bytes.
inline void SealDsHeader(uint8_t* header) {
  header[0x15C] = 0x56;
  header[0x15D] = 0xCF;
  const uint16_t crc = TestCrc16(header, 0x15E);
  header[0x15E] = static_cast<uint8_t>(crc);
  header[0x15F] = static_cast<uint8_t>(crc >> 8);
}
// The same on an image's first bytes; an image shorter than 0x160 bytes is left as it is.
inline void SealDsHeader(Bytes& image) {
  if (image.size() >= 0x160) SealDsHeader(image.data());
}

// The header fields of a DS image written into its first 0x214 bytes, then sealed:
// the unit code, the used size, and the DSi total (unit 2, DSi-enhanced, only; 0
// for every other unit).
inline void WriteDsHeader(uint8_t* header, uint8_t unit, uint32_t usedSize, uint32_t dsiTotal) {
  header[0x12] = unit;
  PutU32(header + 0x80, usedSize);
  PutU32(header + 0x210, unit == 2 ? dsiTotal : 0);
  SealDsHeader(header);
}

// The tests' DS image: length bytes with a valid header, pattern data up to used,
// 0xFF fill after it, the used size at 0x80, the unit code at 0x12, the capacity code
// at 0x14 (each only where it fits). Changes to the first 0x160 bytes need
// SealDsHeader after them.
Bytes FilledDsImage(size_t length, uint32_t used, uint8_t unit = 0x00, uint8_t capacityCode = 0x00, uint32_t seed = 7);

// The tests' GBA image: length bytes, pattern data up to data, fill after it.
Bytes FilledGbaImage(size_t data, size_t length, uint8_t fill = 0xFF, uint32_t seed = 3);
