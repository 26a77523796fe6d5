// Writes the command line's bench collection into a folder and prints one manifest
// line per image: "NAME KIND LENGTH KEPT". The same shape as the dialog's bench: 8 DS
// images of 32 to 256 MiB (three with a Download Play signature, one DSi-enhanced),
// 6 GBA images of 4 to 32 MiB with 0xFF and 0x00 fill. With --clone, one DS image of
// 512 MiB that keeps 384 MiB (and 0x2A4 bytes), for the bench of clones.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/DsHeaderSeal.h"

namespace {

const uint32_t MIB = 1u << 20;

struct ImagePlan {
  const char* name;
  bool ds;
  uint32_t length;
  uint32_t data;  // bytes of data before the fill
  uint32_t used;  // DS header 0x80
  uint8_t unit;
  bool signature;
  uint8_t fill;
  uint32_t kept;
};

uint32_t Percent(uint32_t length, uint32_t percent) {
  return static_cast<uint32_t>(static_cast<uint64_t>(length) * percent / 100) & ~3u;
}

ImagePlan Nds(const char* name, uint32_t mib, uint32_t percent, bool signature) {
  const uint32_t used = Percent(mib * MIB, percent) + 0x2A4;
  const uint32_t data = used + (signature ? 0x88 : 0);
  return {name, true, mib * MIB, data, used, 0, signature, 0xFF, data};
}

ImagePlan Dsi(const char* name, uint32_t mib, uint32_t dsPercent, uint32_t totalPercent) {
  const uint32_t total = Percent(mib * MIB, totalPercent);
  return {name, true, mib * MIB, total, Percent(mib * MIB, dsPercent), 2, false, 0xFF, total};
}

ImagePlan Gba(const char* name, uint32_t mib, uint32_t data, uint8_t fill) {
  return {name, false, mib * MIB, data, 0, 0, false, fill, (data + 1023) / 1024 * 1024};
}

bool Write(const std::string& folder, const ImagePlan& s, std::vector<uint8_t>& chunk) {
  std::FILE* file = std::fopen((folder + "/" + s.name).c_str(), "wb");
  if (!file) return false;
  uint64_t state = s.length * 0x9E3779B97F4A7C15ull + 1;
  bool ok = true;
  for (uint32_t at = 0; ok && at < s.length; at += chunk.size()) {
    const uint32_t count = static_cast<uint32_t>(chunk.size());
    for (uint32_t i = 0; i < count; ++i) {
      if (at + i >= s.data) {
        chunk[i] = s.fill;
        continue;
      }
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      chunk[i] = static_cast<uint8_t>(1 + state % 254);  // never fill
    }
    if (at == 0 && s.ds) WriteBenchDsHeader(chunk.data(), s.unit, s.used, s.data);
    if (s.signature && s.used >= at && s.used + 2 <= at + count) std::memcpy(&chunk[s.used - at], "ac", 2);
    ok = std::fwrite(chunk.data(), 1, count, file) == count;
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool clone = argc == 3 && std::strcmp(argv[1], "--clone") == 0;
  if (argc != 2 && !clone) {
    std::fprintf(stderr, "usage: romtrim_bench_images [--clone] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  const std::vector<ImagePlan> collection = {
      Nds("01_ds_032_95_dlp.nds", 32, 95, true),   Nds("02_ds_064_40.nds", 64, 40, false),
      Nds("03_ds_064_70_dlp.nds", 64, 70, true),   Nds("04_ds_128_55.nds", 128, 55, false),
      Dsi("05_dsi_128_50_75.nds", 128, 50, 75),    Nds("06_ds_128_85.nds", 128, 85, false),
      Nds("07_ds_256_60_dlp.nds", 256, 60, true),  Nds("08_ds_256_90.nds", 256, 90, false),
      Gba("09_gba_04_ff.gba", 4, 3000000, 0xFF),   Gba("10_gba_08_00.gba", 8, 5767177, 0x00),
      Gba("11_gba_16_ff.gba", 16, 10066331, 0xFF), Gba("12_gba_16_00.gba", 16, 7549747, 0x00),
      Gba("13_gba_32_ff.gba", 32, 23488101, 0xFF), Gba("14_gba_32_00.gba", 32, 28521267, 0x00),
  };
  const std::vector<ImagePlan> plans =
      clone ? std::vector<ImagePlan>{Nds("clone_ds_512_75.nds", 512, 75, false)} : collection;
  std::vector<uint8_t> chunk(4 * MIB);
  for (const ImagePlan& s : plans) {
    if (!Write(folder, s, chunk)) {
      std::fprintf(stderr, "romtrim_bench_images: %s/%s: could not be written\n", folder, s.name);
      return 1;
    }
    std::printf("%s %s %u %u\n", s.name, s.ds ? "nds" : "gba", s.length, s.kept);
  }
  return 0;
}
