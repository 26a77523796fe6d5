#pragma once
// The CRC-16 that DS cartridge headers carry (CRC-16/MODBUS: initial value 0xFFFF,
// reflected polynomial 0xA001, no final XOR). "123456789" gives 0x4B37.
#include <cstddef>
#include <cstdint>

namespace romtrim {

uint16_t Crc16Modbus(const uint8_t* bytes, size_t length, uint16_t crc = 0xFFFF);

}  // namespace romtrim
