#include "bench/Collection.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/DsHeaderSeal.h"

namespace {

constexpr uint32_t MIB = 1u << 20;
constexpr uint32_t CHUNK = 4 * MIB;

// Used sizes in real images are multiples of 4; the percentages land anywhere.
uint32_t PercentOf(uint32_t length, uint32_t percent) {
  return static_cast<uint32_t>(static_cast<uint64_t>(length) * percent / 100) & ~3u;
}

ImageSpec Nds(const char* name, uint32_t mib, uint32_t usedPercent, bool downloadPlay) {
  const uint32_t length = mib * MIB;
  const uint32_t used = PercentOf(length, usedPercent) + 0x2A4;  // off any block boundary
  const uint32_t data = used + (downloadPlay ? 0x88 : 0);
  return ImageSpec{name, ImageKind::Nds, length, data, used, 0, downloadPlay, 0xFF, data};
}

ImageSpec Dsi(const char* name, uint32_t mib, uint32_t dsPercent, uint32_t totalPercent) {
  const uint32_t length = mib * MIB;
  const uint32_t total = PercentOf(length, totalPercent);
  return ImageSpec{name, ImageKind::Nds, length, total, PercentOf(length, dsPercent), 2, false, 0xFF, total};
}

ImageSpec Gba(const char* name, uint32_t mib, uint32_t dataBytes, uint8_t fill) {
  const uint32_t kept = (dataBytes + 1023) / 1024 * 1024;
  return ImageSpec{name, ImageKind::Gba, mib * MIB, dataBytes, 0, 0, false, fill, kept};
}

// Image content that is neither fill byte: a fast xorshift stream.
class DataStream {
 public:
  explicit DataStream(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  void Fill(uint8_t* out, size_t count) {
    for (size_t i = 0; i + 8 <= count; i += 8) {
      m_state ^= m_state << 13;
      m_state ^= m_state >> 7;
      m_state ^= m_state << 17;
      std::memcpy(out + i, &m_state, 8);
    }
    for (size_t i = count & ~size_t{7}; i < count; ++i) out[i] = 0x5A;
  }

 private:
  uint64_t m_state;
};

// The bytes of [offset, offset + count) of the image into out.
void MakeChunk(const ImageSpec& image, DataStream& data, uint32_t offset, uint8_t* out, uint32_t count) {
  const uint32_t dataEnd = image.dataLength;
  const uint32_t dataPart = offset >= dataEnd ? 0 : (dataEnd - offset < count ? dataEnd - offset : count);
  data.Fill(out, dataPart);
  std::memset(out + dataPart, image.fill, count - dataPart);
  if (dataPart > 0 && offset + dataPart == dataEnd) out[dataPart - 1] = 0x5A;  // the last data byte is no fill
  if (offset == 0 && image.kind == ImageKind::Nds)
    WriteBenchDsHeader(out, image.unitCode, image.usedSize, image.dataLength);
  if (image.downloadPlay && image.usedSize >= offset && image.usedSize + 2 <= offset + count) {
    out[image.usedSize - offset] = 'a';
    out[image.usedSize - offset + 1] = 'c';
  }
}

}  // namespace

std::vector<ImageSpec> BenchCollection() {
  return {
      Nds("01_ds_032_95_dlp.nds", 32, 95, true),   Nds("02_ds_064_40.nds", 64, 40, false),
      Nds("03_ds_064_70_dlp.nds", 64, 70, true),   Nds("04_ds_128_55.nds", 128, 55, false),
      Dsi("05_dsi_128_50_75.nds", 128, 50, 75),    Nds("06_ds_128_85.nds", 128, 85, false),
      Nds("07_ds_256_60_dlp.nds", 256, 60, true),  Nds("08_ds_256_90.nds", 256, 90, false),
      Gba("09_gba_04_ff.gba", 4, 3000000, 0xFF),   Gba("10_gba_08_00.gba", 8, 5767177, 0x00),
      Gba("11_gba_16_ff.gba", 16, 10066331, 0xFF), Gba("12_gba_16_00.gba", 16, 7549747, 0x00),
      Gba("13_gba_32_ff.gba", 32, 23488101, 0xFF), Gba("14_gba_32_00.gba", 32, 28521267, 0x00),
      Nds("15_ds_512_75.nds", 512, 75, false),
  };
}

std::vector<ImageSpec> SmallCollection() {
  std::vector<ImageSpec> images;
  char name[32];
  for (uint32_t i = 0; i < 1000; ++i) {
    const bool ds = i % 2 == 0;
    std::snprintf(name, sizeof name, "s%04u.%s", i, ds ? "nds" : "gba");
    const uint32_t length = 48 * 1024;
    if (ds) {
      const uint32_t used = 0x8000 + (i * 52) % 0x3000;
      images.push_back(ImageSpec{name, ImageKind::Nds, length, used, used, 0, false, 0xFF, used});
    } else {
      const uint32_t data = 0x7000 + (i * 37) % 0x3000;
      images.push_back(ImageSpec{name, ImageKind::Gba, length, data, 0, 0, false,
                                 static_cast<uint8_t>(i % 4 == 1 ? 0xFF : 0x00), (data + 1023) / 1024 * 1024});
    }
  }
  return images;
}

bool WriteImage(const std::string& folder, const ImageSpec& image) {
  const std::string path = folder + "\\" + image.name;
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto chunk = std::make_unique<uint8_t[]>(CHUNK);
  DataStream data(image.length ^ image.dataLength);
  bool ok = true;
  for (uint32_t offset = 0; ok && offset < image.length; offset += CHUNK) {
    const uint32_t count = image.length - offset < CHUNK ? image.length - offset : CHUNK;
    MakeChunk(image, data, offset, chunk.get(), count);
    DWORD written = 0;
    ok = WriteFile(file, chunk.get(), count, &written, nullptr) && written == count;
  }
  return CloseHandle(file) && ok;
}
