#include "UiImages.h"

#include <algorithm>

TestImage MakeNdsImage(const std::string& path, size_t size, uint32_t used, uint32_t seed) {
  // Unit code 0 (DS only, no DSi area); 0xFF padding after the used area, and so no
  // Download Play signature there.
  TestImage image{path, FilledDsImage(size, used, 0x00, 0x00, seed), {}};
  image.trimmed.assign(image.content.begin(), image.content.begin() + used);
  WriteFileBytes(path, image.content);
  return image;
}

TestImage MakeGbaImage(const std::string& path, size_t dataBlocks, size_t fillBlocks, uint32_t seed) {
  TestImage image{path, Pattern(dataBlocks * 1024, seed), {}};
  image.trimmed = image.content;
  image.content.resize((dataBlocks + fillBlocks) * 1024, 0xFF);
  WriteFileBytes(path, image.content);
  return image;
}
