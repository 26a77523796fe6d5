/*
 * Works out, from a whole image in memory, how many leading bytes a trim should keep, as the
 * expected value for tests. ModelTrim picks the DS or GBA rule by kind, and KeptBytes turns its
 * result into bytes.
 */
#include "support/RuleModel.h"

#include "support/Images.h"

using namespace romtrim;

namespace {

uint32_t U32At(const std::vector<uint8_t>& image, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | image[offset + static_cast<size_t>(i)];
  return value;
}

bool BlockIsAll(const std::vector<uint8_t>& image, size_t block, uint8_t fill) {
  const size_t end = (block + 1) * 1024 < image.size() ? (block + 1) * 1024 : image.size();
  for (size_t i = block * 1024; i < end; ++i)
    if (image[i] != fill) return false;
  return true;
}

}  // namespace

ModelResult ModelNdsTrim(const std::vector<uint8_t>& image) {
  ModelResult result;
  const size_t length = image.size();
  if (length < 0x160) return result;
  const bool logoCrc = image[0x15C] == 0x56 && image[0x15D] == 0xCF;
  const bool headerCrc = (image[0x15E] | image[0x15F] << 8) == TestCrc16(image.data(), 0x15E);
  if (!logoCrc && !headerCrc) return result;
  size_t used = U32At(image, 0x80);
  result.trimmed = true;
  const uint8_t unit = image[0x12];
  if ((unit == 2 || unit == 3) && length >= 0x214 && U32At(image, 0x210) > used) used = U32At(image, 0x210);
  if (used > length) {
    // With length 0x10000, a used size of 0x10100 keeps the whole file; 0x10200 is 0x200 past the
    // end and is refused.
    result.trimmed = used - length < 0x200;  // rounded up past an unpadded end
    result.kept = length;
    return result;
  }
  result.kept = used;
  // length - used cannot wrap, since a larger used has already returned, and the 0x88 test keeps
  // both signature reads inside the image.
  if (used != 0 && unit == 0 && length - used >= 0x88 && image[used] == 'a' && image[used + 1] == 'c')
    result.kept = used + 0x88;
  // Only padding is cut: a byte after the kept length that is neither 0xFF nor 0x00
  // refuses the image.
  for (size_t i = result.kept; i < length && result.trimmed; ++i)
    if (image[i] != 0xFF && image[i] != 0x00) result.trimmed = false, result.tailHoldsData = true;
  return result;
}

ModelResult ModelGbaTrim(const std::vector<uint8_t>& image) {
  ModelResult result;
  result.trimmed = true;
  if (image.empty()) return result;
  // Index of the last block, rounded up for a partial one: 2049 bytes give 2. An empty image has
  // already returned, so the subtraction cannot wrap.
  const size_t last = (image.size() + 1023) / 1024 - 1;
  size_t n = last;
  while (n > 0 && BlockIsAll(image, n, 0xFF)) --n;
  // n still at last means no 0xFF block was cut; zero blocks in front of a 0xFF tail therefore
  // stay.
  if (n == last)
    while (n > 0 && BlockIsAll(image, n, 0x00)) --n;
  result.kept = (n + 1) * 1024 < image.size() ? (n + 1) * 1024 : image.size();
  return result;
}

ModelResult ModelTrim(ImageKind kind, const std::vector<uint8_t>& image) {
  return kind == ImageKind::Nds ? ModelNdsTrim(image) : ModelGbaTrim(image);
}

std::vector<uint8_t> KeptBytes(ImageKind kind, const std::vector<uint8_t>& image) {
  const ModelResult model = ModelTrim(kind, image);
  return model.trimmed ? std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(model.kept)) : image;
}
