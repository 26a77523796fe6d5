#pragma once
// Image bytes for the tests of both builds: patterns, header fields, a valid DS header.
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Deterministic bytes that are neither 0x00 nor 0xFF fill.
Bytes Pattern(size_t length, uint32_t seed = 1);

// Sets a little-endian 32-bit value at offset (the buffer grows as needed).
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

// CRC-16/MODBUS, bit by bit: the DS header checksum, written apart from the program's.
uint16_t TestCrc16(const uint8_t* bytes, size_t length);
// Makes the first 0x160 bytes a valid DS header: the logo CRC field 0xCF56 and the
// header CRC over 0x000..0x15D. Call it after the last change to those bytes; an
// image shorter than 0x160 bytes is left as it is.
void SealDsHeader(Bytes& image);

// The tests' one DS image: length bytes with a valid header, pattern data up to used,
// 0xFF fill after it, the used size at 0x80, the unit code at 0x12, the capacity code
// at 0x14 (each only where it fits). Changes to the first 0x160 bytes need
// SealDsHeader after them.
Bytes FilledDsImage(size_t length, uint32_t used, uint8_t unit = 0x00, uint8_t capacityCode = 0x00, uint32_t seed = 7);

// A GBA image of length bytes: pattern data, then fill from data on.
Bytes FilledGbaImage(size_t data, size_t length, uint8_t fill, uint32_t seed = 1);

// The first length bytes.
inline Bytes Head(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}
