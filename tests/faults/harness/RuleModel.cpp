/*
 * Works out from an image's bytes alone how many of them a trim keeps. Both models read the image
 * through small helpers and touch no files. U32At does not check its range, so a caller must first
 * compare the length with the end of the field.
 */
#include "harness/RuleModel.h"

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
  if (length < 0x84) return result;
  const size_t used = U32At(image, 0x80);
  if (used > length) return result;
  result.trimmed = true;
  result.kept = used;
  if (used == 0) return result;  // a used size of 0 gives an empty output, whatever follows
  const uint8_t unit = image[0x12];
  if (unit == 2 || unit == 3) {
    if (length >= 0x214) {
      const size_t total = U32At(image, 0x210);
      if (total > used && total <= length) result.kept = total;
    }
  } else if (unit == 0) {
    // used is at most length here, so the subtraction cannot wrap. With used 0x2345 and a
    // signature, 0x23CD bytes are kept.
    if (length - used >= 0x88 && image[used] == 'a' && image[used + 1] == 'c') result.kept = used + 0x88;
  }
  return result;
}

ModelResult ModelGbaTrim(const std::vector<uint8_t>& image) {
  ModelResult result;
  result.trimmed = true;
  if (image.empty()) return result;
  // 2500 bytes make 3 blocks, so last is 2, and that block holds 452 bytes.
  const size_t last = (image.size() + 1023) / 1024 - 1;
  size_t n = last;
  while (n > 0 && BlockIsAll(image, n, 0xFF)) --n;
  // Zero blocks in front of a cut 0xFF tail stay.
  if (n == last)
    while (n > 0 && BlockIsAll(image, n, 0x00)) --n;
  result.kept = (n + 1) * 1024 < image.size() ? (n + 1) * 1024 : image.size();
  return result;
}
