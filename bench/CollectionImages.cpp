/*
 * Describes the images as plain data, without touching a disk. Small builders turn a size in MiB
 * and a percentage or byte count into a full layout, and work out the kept length along with it,
 * so the expected result follows from the same numbers as the content.
 */
#include "bench/CollectionImages.h"

#include <cstdio>

using namespace romtrim;

namespace {

constexpr uint32_t MIB = 1u << 20;

// Used sizes in real images are multiples of 4; the percentages land anywhere.
uint32_t PercentOf(uint32_t length, uint32_t percent) {
  // Widened first because 512 MiB times 75 overflows 32 bits. 40 percent of 64 MiB is 26843545,
  // which the mask lowers to 26843544.
  return static_cast<uint32_t>(static_cast<uint64_t>(length) * percent / 100) & ~3u;
}

BenchImage Nds(const char* name, uint32_t mib, uint32_t usedPercent, bool downloadPlay) {
  const uint32_t length = mib * MIB;
  const uint32_t used = PercentOf(length, usedPercent) + 0x2A4;  // off any block boundary
  // The signature lies past the used size in the header, so a trim that went by that field alone
  // would cut it off; data, and with it the kept length, includes its 0x88 bytes.
  const uint32_t data = used + (downloadPlay ? 0x88 : 0);
  return BenchImage{name, ImageKind::Nds, length, data, used, 0, downloadPlay, 0xFF, data};
}

BenchImage Dsi(const char* name, uint32_t mib, uint32_t dsPercent, uint32_t totalPercent) {
  const uint32_t length = mib * MIB;
  // The DS part and the total differ on purpose: at 50 and 75 percent of 128 MiB the header's used
  // size is 64 MiB, but 96 MiB must be kept.
  const uint32_t total = PercentOf(length, totalPercent);
  return BenchImage{name, ImageKind::Nds, length, total, PercentOf(length, dsPercent), 2, false, 0xFF, total};
}

BenchImage Gba(const char* name, uint32_t mib, uint32_t dataBytes, uint8_t fill) {
  // Rounds up to a whole KiB: 3000000 data bytes keep 3000320.
  const uint32_t kept = (dataBytes + 1023) / 1024 * 1024;
  return BenchImage{name, ImageKind::Gba, mib * MIB, dataBytes, 0, 0, false, fill, kept};
}

}  // namespace

std::vector<BenchImage> BenchCollection() {
  return {
      Nds("01_ds_032_95_dlp.nds", 32, 95, true),   Nds("02_ds_064_40.nds", 64, 40, false),
      Nds("03_ds_064_70_dlp.nds", 64, 70, true),   Nds("04_ds_128_55.nds", 128, 55, false),
      Dsi("05_dsi_128_50_75.nds", 128, 50, 75),    Nds("06_ds_128_85.nds", 128, 85, false),
      Nds("07_ds_256_60_dlp.nds", 256, 60, true),  Nds("08_ds_256_90.nds", 256, 90, false),
      Gba("09_gba_04_ff.gba", 4, 3000000, 0xFF),   Gba("10_gba_08_00.gba", 8, 5767177, 0x00),
      Gba("11_gba_16_ff.gba", 16, 10066331, 0xFF), Gba("12_gba_16_00.gba", 16, 7549747, 0x00),
      Gba("13_gba_32_ff.gba", 32, 23488101, 0xFF), Gba("14_gba_32_00.gba", 32, 28521267, 0x00),
  };
}

std::vector<BenchImage> DialogBenchCollection() {
  std::vector<BenchImage> images = BenchCollection();
  images.push_back(Nds("15_ds_512_75.nds", 512, 75, false));
  return images;
}

std::vector<BenchImage> CloneCollection() { return {Nds("clone_ds_512_75.nds", 512, 75, false)}; }

std::vector<BenchImage> SmallCollection() {
  std::vector<BenchImage> images;
  char name[32];
  for (uint32_t i = 0; i < 1000; ++i) {
    const bool ds = i % 2 == 0;
    // The zero-padded number makes name order equal to table order.
    std::snprintf(name, sizeof name, "s%04u.%s", i, ds ? "nds" : "gba");
    const uint32_t length = 48 * 1024;
    if (ds) {
      // Stays below 0xB000 in a file of 0xC000 bytes, so there is padding to cut in each image.
      // Image 2 uses 32768 + 104 = 32872 bytes.
      const uint32_t used = 0x8000 + (i * 52) % 0x3000;
      images.push_back(BenchImage{name, ImageKind::Nds, length, used, used, 0, false, 0xFF, used});
    } else {
      // Image 1 has 28672 + 37 = 28709 data bytes and keeps 29696. Odd numbers alternate between
      // 0xFF and 0x00 fill.
      const uint32_t data = 0x7000 + (i * 37) % 0x3000;
      images.push_back(BenchImage{name, ImageKind::Gba, length, data, 0, 0, false,
                                  static_cast<uint8_t>(i % 4 == 1 ? 0xFF : 0x00), (data + 1023) / 1024 * 1024});
    }
  }
  return images;
}
