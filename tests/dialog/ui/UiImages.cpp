#include "UiImages.h"

#include <algorithm>

TestImage MakeNdsImage(const std::string& path, size_t size, uint32_t used, uint32_t seed) {
  TestImage image{path, Pattern(size, seed), {}};
  // A header of zeros but for the used size: unit code 0 (DS only), no DSi area.
  std::fill(image.content.begin(), image.content.begin() + 0x200, 0);
  PutU32(image.content, 0x80, used);
  // 0xFF padding after the used area (and so no Download Play signature there).
  if (used < size) std::fill(image.content.begin() + used, image.content.end(), 0xFF);
  SealDsHeader(image.content);
  image.trimmed.assign(image.content.begin(), image.content.begin() + used);
  WriteBytes(path, image.content);
  return image;
}

TestImage MakeGbaImage(const std::string& path, size_t dataBlocks, size_t fillBlocks, uint32_t seed) {
  TestImage image{path, Pattern(dataBlocks * 1024, seed), {}};
  image.trimmed = image.content;
  image.content.resize((dataBlocks + fillBlocks) * 1024, 0xFF);
  WriteBytes(path, image.content);
  return image;
}
