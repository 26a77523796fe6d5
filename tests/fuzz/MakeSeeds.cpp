// Writes the fuzzer's seed corpus: small DS and GBA images the tests use, each after
// the three bytes that pick the kind and the options. make_seeds FOLDER
#include <cstdio>
#include <string>

#include "support/Images.h"

namespace {

bool Write(const std::string& path, uint8_t flags, const Bytes& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint8_t head[3] = {flags, 0, 0x40};
  const bool written =
      std::fwrite(head, 1, 3, file) == 3 && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

Bytes Gba(size_t data, size_t length, uint8_t fill) { return FilledGbaImage(data, length, fill, 5); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  Bytes tail = FilledDsImage(0x8000, 0x5000);
  tail[0x7000] = 0x12;
  const struct {
    const char* name;
    uint8_t flags;
    Bytes image;
  } seeds[] = {
      {"ds-filled", 0x02, FilledDsImage(0x8000, 0x5000)},
      {"ds-trimmed", 0x00, FilledDsImage(0x5000, 0x5000)},
      {"ds-tail-data", 0x02, tail},
      {"ds-dsi", 0x02, FilledDsImage(0x9000, 0x4000, 0x02)},
      {"gba-ff", 0x01, Gba(3000, 0x4000, 0xFF)},
      {"gba-00-sized", 0x0D, Gba(3000, 0x2000, 0x00)},
      {"gba-empty", 0x01, Bytes()},
  };
  for (const auto& seed : seeds)
    if (!Write(folder + "/" + seed.name, seed.flags, seed.image)) return 1;
  return 0;
}
