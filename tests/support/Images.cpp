#include "support/Images.h"

#include <algorithm>

Bytes FilledDsImage(size_t length, uint32_t used, uint8_t unit, uint8_t capacityCode, uint32_t seed) {
  Bytes image = Pattern(length, seed);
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
  std::fill(image.begin() + static_cast<long>(data), image.end(), fill);
  return image;
}
