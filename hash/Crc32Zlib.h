#pragma once
// zlib's CRC-32 and its combination, the same in every build.
#include <cstddef>
#include <cstdint>

namespace romtrim {

uint32_t ZlibCrc32(uint32_t crc, const void* data, size_t count);
uint32_t ZlibCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

}  // namespace romtrim
