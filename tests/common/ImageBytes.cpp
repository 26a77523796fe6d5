/*
 * Builds the image bytes the tests run on. A seeded pattern covers the whole image first, then
 * fill bytes and header fields overwrite parts of it, and the DS header is sealed last because its
 * checksum covers those fields.
 */
#include "common/ImageBytes.h"

#include <algorithm>

Bytes Pattern(size_t length, uint32_t seed) {
  Bytes bytes(length);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(1 + (state >> 16) % 254);  // never 0x00 or 0xFF
  }
  return bytes;
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t TestCrc16(const uint8_t* bytes, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void SealDsHeader(Bytes& image) {
  if (image.size() < 0x160) return;
  image[0x15C] = 0x56;
  image[0x15D] = 0xCF;
  const uint16_t crc = TestCrc16(image.data(), 0x15E);
  // Low byte first: a CRC of 0x1234 is stored as 0x34, 0x12.
  image[0x15E] = static_cast<uint8_t>(crc);
  image[0x15F] = static_cast<uint8_t>(crc >> 8);
}

Bytes FilledDsImage(size_t length, uint32_t used, uint8_t unit, uint8_t capacityCode, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  // With used at or past length nothing is filled, yet the field at 0x80 still records used as
  // given.
  if (used < length) std::fill(image.begin() + used, image.end(), 0xFF);
  // Fields that do not fit stay out: a short image stays as short as asked.
  if (length >= 0x84) PutU32(image, 0x80, used);
  if (length > 0x12) image[0x12] = unit;
  if (length > 0x14) image[0x14] = capacityCode;
  SealDsHeader(image);
  return image;
}

Bytes FilledGbaImage(size_t data, size_t length, uint8_t fill, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  // data must not exceed length, or the fill would start past the end.
  std::fill(image.begin() + static_cast<long>(data), image.end(), fill);
  return image;
}
