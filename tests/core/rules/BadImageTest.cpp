// Images that lie or end early: every DS used size around a small file, files of
// 0 to 0x84 bytes, GBA lengths around every multiple of 1 KiB. Each is trimmed by the
// core into a new file and over the input, through the back end of the build, and
// checked against the plain model of the rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "ModelCheck.h"
#include "support/Images.h"

using namespace romtrim;

namespace {

const bool kModes[] = {false, true};  // into a new file, over the input

std::string Label(const char* what, size_t a, size_t b) {
  return std::string(what) + " " + std::to_string(a) + "/" + std::to_string(b);
}

// A header that says what it likes over pattern data: no fill after the used size.
Bytes DsImage(size_t length, uint32_t used, uint8_t unit, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  if (length > 0x12) image[0x12] = unit;
  if (length >= 0x84) PutU32(image, 0x80, used);
  SealDsHeader(image);
  return image;
}

TEST(BadDsImages, EveryUsedSizeFromZeroToPastTheEnd) {
  ModelCheck check;
  const size_t length = 0x300;
  for (bool inPlace : kModes)
    for (uint32_t used = 0; used <= length + 0x10; ++used)
      if (!check.Sweep(ImageKind::Nds, inPlace, DsImage(length, used, 0, used), Label("used", used, length))) return;
  for (uint32_t used : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    for (bool inPlace : kModes)
      EXPECT_TRUE(check.Matches(ImageKind::Nds, inPlace, DsImage(length, used, 0, 7), Label("used", used, length)));
}

// A signature "ac" right after every used size near the end: it is kept only when all
// 0x88 bytes of it are in the file.
TEST(BadDsImages, DownloadPlaySignatureAtEveryUsedSizeNearTheEnd) {
  ModelCheck check;
  const size_t length = 0x400;
  for (uint8_t unit : {0, 2})
    for (bool inPlace : kModes)
      for (uint32_t used = length - 0x90; used + 2 <= length; ++used) {
        Bytes image = DsImage(length, used, unit, used);
        image[used] = 'a';
        image[used + 1] = 'c';
        if (!check.Sweep(ImageKind::Nds, inPlace, image, Label("signature at", used, unit))) return;
      }
}

// The DSi total at 0x210 around the used size and around the end of the file, for
// the unit codes that have a DSi area and for one that has not.
TEST(BadDsImages, DsiTotalAroundTheUsedSizeAndTheEnd) {
  ModelCheck check;
  const size_t length = 0x800;
  const uint32_t used = 0x300;
  std::vector<uint32_t> totals{0, 0xFFFFFFFFu};
  for (int d = -2; d <= 2; ++d) {
    totals.push_back(used + d);
    totals.push_back(static_cast<uint32_t>(length + d));
  }
  for (uint8_t unit : {1, 2, 3})
    for (bool inPlace : kModes)
      for (uint32_t total : totals) {
        Bytes image = DsImage(length, used, unit, total);
        PutU32(image, 0x210, total);
        if (!check.Sweep(ImageKind::Nds, inPlace, image, Label("DSi total", total, unit))) return;
      }
}

TEST(BadImages, FilesOfZeroTo0x84Bytes) {
  ModelCheck check;
  for (bool inPlace : kModes)
    for (size_t length = 0; length <= 0x84; ++length) {
      if (!check.Sweep(ImageKind::Nds, inPlace, DsImage(length, 0x10, 0, 3), Label("DS of", length, 0))) return;
      Bytes fill(length, 0xFF);
      if (!check.Sweep(ImageKind::Gba, inPlace, fill, Label("GBA of", length, 0xFF))) return;
      if (!check.Sweep(ImageKind::Gba, inPlace, Pattern(length, 5), Label("GBA of", length, 1))) return;
    }
}

// Data up to several points, then 0xFF or 0x00 fill, for lengths around each multiple
// of 1 KiB: whole and partial last blocks, fill that starts inside a block.
TEST(BadGbaImages, LengthsAroundEveryMultipleOf1KiB) {
  ModelCheck check;
  for (size_t k = 1; k <= 5; ++k)
    for (int d = -2; d <= 2; ++d) {
      const size_t length = k * 1024 + d;
      for (uint8_t fill : {0xFF, 0x00})
        for (size_t dataEnd :
             {size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, length - 1024, length - 1, length}) {
          if (dataEnd > length) continue;
          Bytes image = Pattern(length, static_cast<uint32_t>(dataEnd));
          std::fill(image.begin() + static_cast<long>(dataEnd), image.end(), fill);
          for (bool inPlace : kModes)
            if (!check.Sweep(ImageKind::Gba, inPlace, image, Label("GBA data to", dataEnd, length))) return;
        }
    }
}

}  // namespace
