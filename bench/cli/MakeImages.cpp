// Writes the command line's bench collection into a folder and prints one manifest
// line per image: "NAME KIND LENGTH KEPT". The images are the ones the dialog's bench
// trims too (bench/CollectionImages.h); with --clone, the one DS image of 512 MiB of the
// bench of clones; with --many COUNT, COUNT small images for the bench of check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/CollectionImages.h"
#include "support/Images.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

bool Write(const std::string& folder, const BenchImage& s, std::vector<uint8_t>& chunk) {
  std::FILE* file = std::fopen((folder + "/" + s.name).c_str(), "wb");
  if (!file) return false;
  uint64_t state = s.length * 0x9E3779B97F4A7C15ull + 1;
  bool ok = true;
  for (uint32_t at = 0; ok && at < s.length; at += chunk.size()) {
    const uint32_t count = std::min(static_cast<uint32_t>(chunk.size()), s.length - at);
    for (uint32_t i = 0; i < count; ++i) {
      if (at + i >= s.dataLength) {
        chunk[i] = s.fill;
        continue;
      }
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      chunk[i] = static_cast<uint8_t>(1 + state % 254);  // never fill
    }
    if (at == 0 && s.kind == ImageKind::Nds) WriteDsHeader(chunk.data(), s.unitCode, s.usedSize, s.dataLength);
    if (s.downloadPlay && s.usedSize >= at && s.usedSize + 2 <= at + count)
      std::memcpy(&chunk[s.usedSize - at], "ac", 2);
    ok = std::fwrite(chunk.data(), 1, count, file) == count;
  }
  return std::fclose(file) == 0 && ok;
}

// COUNT images of 16 to 64 KiB, half DS with a valid header and 0xFF padding, half GBA
// with 0xFF or 0x00 fill.
std::vector<BenchImage> ManySmall(uint32_t count) {
  std::vector<BenchImage> images;
  char name[32];
  for (uint32_t i = 0; i < count; ++i) {
    const bool ds = i % 2 == 0;
    std::snprintf(name, sizeof name, "m%06u.%s", i, ds ? "nds" : "gba");
    const uint32_t length = (16 + (i * 7) % 49) * 1024;
    const uint32_t data = length / 2 + (i * 52) % (length / 4);
    if (ds) {
      images.push_back(BenchImage{name, ImageKind::Nds, length, data, data, 0, false, 0xFF, data});
    } else {
      images.push_back(BenchImage{name, ImageKind::Gba, length, data, 0, 0, false,
                                  static_cast<uint8_t>(i % 4 == 1 ? 0xFF : 0x00), (data + 1023) / 1024 * 1024});
    }
  }
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  const bool clone = argc == 3 && std::strcmp(argv[1], "--clone") == 0;
  const bool many = argc == 4 && std::strcmp(argv[1], "--many") == 0;
  if (argc != 2 && !clone && !many) {
    std::fprintf(stderr, "usage: romtrim_bench_images [--clone | --many COUNT] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  std::vector<uint8_t> chunk(many ? 64 * 1024 : 4 * MIB);
  const std::vector<BenchImage> images = many    ? ManySmall(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)))
                                         : clone ? CloneCollection()
                                                 : BenchCollection();
  for (const BenchImage& s : images) {
    if (!Write(folder, s, chunk)) {
      std::fprintf(stderr, "romtrim_bench_images: %s/%s: could not be written\n", folder, s.name.c_str());
      return 1;
    }
    std::printf("%s %s %u %u\n", s.name.c_str(), s.kind == ImageKind::Nds ? "nds" : "gba", s.length, s.kept);
  }
  return 0;
}
