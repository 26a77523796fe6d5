// A few thousand generated small images of both kinds, trimmed by the core into a new
// file and over the input, through the back end of the build, each checked against
// the plain model of the rules. The seed is fixed: a failure names its case and comes
// back on every run.
#include <gtest/gtest.h>

#include <random>

#include "ModelCheck.h"
#include "support/Images.h"

using namespace romtrim;

namespace {

const uint32_t kSeed = 20071218;
const int kImagesPerKind = 1500;

uint32_t Below(std::mt19937& rng, uint32_t bound) { return bound == 0 ? 0 : rng() % bound; }

template <typename T>
T OneOf(std::mt19937& rng, std::initializer_list<T> values) {
  return *(values.begin() + Below(rng, static_cast<uint32_t>(values.size())));
}

// Mostly a valid header; else one of the two checks broken, or both.
void RandomDsHeaderChecks(std::mt19937& rng, Bytes& image) {
  if (image.size() < 0x160) return;
  SealDsHeader(image);
  const uint32_t breakage = Below(rng, 6);
  if (breakage == 1 || breakage == 3) image[0x15E + Below(rng, 2)] ^= static_cast<uint8_t>(1 + Below(rng, 255));
  if (breakage == 2 || breakage == 3) image[0x15C + Below(rng, 2)] ^= static_cast<uint8_t>(1 + Below(rng, 255));
}

// Header fields drawn near the values where the rules change their mind.
Bytes RandomDsImage(std::mt19937& rng) {
  const uint32_t length = Below(rng, 5) == 0 ? Below(rng, 0x100) : Below(rng, 0x2400);
  Bytes image = Pattern(length, rng());
  const uint32_t used = OneOf<uint32_t>(
      rng, {Below(rng, length + 0x100), length, length - 0x88, length - 0x87, length - 0x89, 0, 0xFFFFFFFFu,
            length - Below(rng, 0x100), length + Below(rng, 0x400), length + 0x1FF, length + 0x200});
  if (used < length && Below(rng, 2)) std::fill(image.begin() + used, image.end(), 0xFF);
  if (length > 0x12) image[0x12] = OneOf<uint8_t>(rng, {0, 0, 0, 2, 3, 1, 0x80});
  if (length >= 0x84) PutU32(image, 0x80, used);
  if (length >= 0x214 && Below(rng, 2))
    PutU32(image, 0x210,
           OneOf<uint32_t>(
               rng, {used + Below(rng, 0x200), length, length + 1, used, used - 1, static_cast<uint32_t>(rng())}));
  if (static_cast<uint64_t>(used) + 2 <= length && Below(rng, 3) == 0) {
    image[used] = 'a';
    image[used + 1] = OneOf<uint8_t>(rng, {'c', 'c', 'x'});
  }
  RandomDsHeaderChecks(rng, image);
  return image;
}

// Data, then up to two runs of fill of either kind, maybe one stray byte in them.
Bytes RandomGbaImage(std::mt19937& rng) {
  const uint32_t blocks = Below(rng, 10);
  const uint32_t length =
      Below(rng, 8) == 0 ? Below(rng, 0x200) : blocks * 1024 + (Below(rng, 2) ? 0 : Below(rng, 1024));
  Bytes image = Pattern(length, rng());
  const uint8_t first = OneOf<uint8_t>(rng, {0xFF, 0x00});
  const uint32_t cut1 = Below(rng, length + 1);
  std::fill(image.begin() + cut1, image.end(), first);
  if (Below(rng, 2)) {
    const uint32_t cut2 = cut1 + Below(rng, length - cut1 + 1);
    std::fill(image.begin() + cut2, image.end(), static_cast<uint8_t>(~first));
  }
  if (length > 0 && Below(rng, 4) == 0) {
    // The draws in the order the images were always made with (an assignment's value
    // first); none past the end, where the image holds no fill.
    const uint8_t stray = static_cast<uint8_t>(rng());
    const uint32_t at = cut1 + Below(rng, length - cut1);
    if (at < length) image[at] = stray;
  }
  return image;
}

void RunRandomImages(ImageKind kind, Bytes (*make)(std::mt19937&)) {
  ModelCheck check;
  std::mt19937 rng(kSeed + static_cast<uint32_t>(kind));
  for (int i = 0; i < kImagesPerKind; ++i) {
    const Bytes image = make(rng);
    const std::string label = "image " + std::to_string(i) + " of seed " + std::to_string(kSeed) + ", " +
                              std::to_string(image.size()) + " bytes";
    if (!check.Sweep(kind, i % 2 == 1, image, label)) return;
  }
}

TEST(RandomImages, DsImagesMatchTheModel) { RunRandomImages(ImageKind::Nds, RandomDsImage); }

TEST(RandomImages, GbaImagesMatchTheModel) { RunRandomImages(ImageKind::Gba, RandomGbaImage); }

}  // namespace
