// Writes the command line's bench collection into a folder and prints one manifest
// line per image: "NAME KIND LENGTH KEPT". The images are the ones the dialog's bench
// trims too (bench/CollectionImages.h); with --clone, the one DS image of 512 MiB of the
// bench of clones.
#include <cstdint>
#include <cstdio>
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
    const uint32_t count = static_cast<uint32_t>(chunk.size());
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

}  // namespace

int main(int argc, char** argv) {
  const bool clone = argc == 3 && std::strcmp(argv[1], "--clone") == 0;
  if (argc != 2 && !clone) {
    std::fprintf(stderr, "usage: romtrim_bench_images [--clone] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  std::vector<uint8_t> chunk(4 * MIB);
  for (const BenchImage& s : clone ? CloneCollection() : BenchCollection()) {
    if (!Write(folder, s, chunk)) {
      std::fprintf(stderr, "romtrim_bench_images: %s/%s: could not be written\n", folder, s.name.c_str());
      return 1;
    }
    std::printf("%s %s %u %u\n", s.name.c_str(), s.kind == ImageKind::Nds ? "nds" : "gba", s.length, s.kept);
  }
  return 0;
}
