// The GBA rule as a stream feeds it: every image of up to five blocks of each kind
// (data, all 0xFF, all 0x00, a mix of the two fills), its last block whole or partial,
// fed in pieces of any size, keeps what the plain model keeps. A file feeds the same
// rule from its end (GbaTableTest, RandomImageTest).
#include <gtest/gtest.h>

#include <string>

#include "core/stream/GbaStreamScan.h"
#include "support/RuleModel.h"

using namespace romtrim;

namespace {

const uint32_t kKinds = 4;  // data, 0xFF, 0x00, mixed

void AppendBlock(std::vector<uint8_t>& image, uint32_t kind, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t mixed = i % 3 ? 0xFF : 0x00;
    const uint8_t data = static_cast<uint8_t>(0x11 + (image.size() % 200));
    image.push_back(kind == 0 ? data : kind == 1 ? 0xFF : kind == 2 ? 0x00 : mixed);
  }
}

uint32_t Scan(const std::vector<uint8_t>& image, uint32_t piece) {
  GbaStreamScan scan;
  for (size_t at = 0; at < image.size(); at += piece) {
    const size_t count = image.size() - at < piece ? image.size() - at : piece;
    scan.Feed(image.data() + at, static_cast<uint32_t>(count));
  }
  return scan.KeptLength();
}

TEST(GbaFeed, EveryShortImageInAnyPiecesAsTheModel) {
  for (uint32_t blocks = 1; blocks <= 5; ++blocks) {
    uint32_t patterns = 1;
    for (uint32_t i = 0; i < blocks; ++i) patterns *= kKinds;
    for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
      for (uint32_t last : {1u, 0x155u, GBA_BLOCK_SIZE}) {
        std::vector<uint8_t> image;
        std::string name;
        for (uint32_t b = 0, p = pattern; b < blocks; ++b, p /= kKinds) {
          AppendBlock(image, p % kKinds, b + 1 == blocks ? last : GBA_BLOCK_SIZE);
          name += "DFZM"[p % kKinds];
        }
        const size_t expected = ModelGbaTrim(image).kept;
        for (uint32_t piece : {1u, 7u, 0x3FFu, GBA_BLOCK_SIZE, 0x1001u})
          ASSERT_EQ(Scan(image, piece), expected) << name << ", last block " << last << " bytes, pieces of " << piece;
      }
    }
  }
}

TEST(GbaFeed, AnEmptyImageKeepsNothing) {
  GbaStreamScan scan;
  EXPECT_EQ(scan.KeptLength(), 0u);
}

}  // namespace
