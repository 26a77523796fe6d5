/*
 * Computes the CRC one byte per step from a 256-entry table worked out at compile time; passing an
 * earlier result as crc carries the sum on over the next piece.
 */
#include "core/image/Crc16.h"

#include <array>

namespace romtrim {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Modbus(const uint8_t* bytes, size_t length, uint16_t crc) {
  // With length 0, crc comes back unchanged.
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

}  // namespace romtrim
