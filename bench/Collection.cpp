/*
 * Generates an image chunk by chunk and writes it to disk, so even a 512 MiB image needs only one
 * 4 MiB buffer. The pseudo-random stream keeps its state from chunk to chunk, and its seed comes
 * from the image's lengths, so the same description gives the same bytes each time.
 */
#include "bench/Collection.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "support/Images.h"

using namespace romtrim;

namespace {

constexpr uint32_t MIB = 1u << 20;
constexpr uint32_t CHUNK = 4 * MIB;

// Image content that is neither fill byte: a fast xorshift stream.
class DataStream {
 public:
  // The + 1 turns seed 0, which equal file and data lengths give, into state 1; xorshift never
  // leaves state 0.
  explicit DataStream(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  void Fill(uint8_t* out, size_t count) {
    for (size_t i = 0; i + 8 <= count; i += 8) {
      m_state ^= m_state << 13;
      m_state ^= m_state >> 7;
      m_state ^= m_state << 17;
      std::memcpy(out + i, &m_state, 8);
    }
    // The bytes after the last whole group of 8: a count of 13 gets 8 from the stream and 5 of
    // 0x5A.
    for (size_t i = count & ~size_t{7}; i < count; ++i) out[i] = 0x5A;
  }

 private:
  uint64_t m_state;
};

// The bytes of [offset, offset + count) of the image into out.
void MakeChunk(const BenchImage& image, DataStream& data, uint32_t offset, uint8_t* out, uint32_t count) {
  const uint32_t dataEnd = image.dataLength;
  // With 5767177 data bytes, the chunk at 4194304 gets 1572873 of data and 2621431 of fill.
  const uint32_t dataPart = offset >= dataEnd ? 0 : (dataEnd - offset < count ? dataEnd - offset : count);
  data.Fill(out, dataPart);
  std::memset(out + dataPart, image.fill, count - dataPart);
  if (dataPart > 0 && offset + dataPart == dataEnd) out[dataPart - 1] = 0x5A;  // the last data byte is no fill
  if (offset == 0 && image.kind == ImageKind::Nds) WriteDsHeader(out, image.unitCode, image.usedSize, image.dataLength);
  // Written only when both letters fall in this chunk. The collection's used sizes are even, as is
  // the chunk size, so the pair is not split.
  if (image.downloadPlay && image.usedSize >= offset && image.usedSize + 2 <= offset + count) {
    out[image.usedSize - offset] = 'a';
    out[image.usedSize - offset + 1] = 'c';
  }
}

}  // namespace

bool WriteImage(const std::string& folder, const BenchImage& image) {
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
  // CloseHandle comes first so that the file is closed after a failed write too.
  return CloseHandle(file) && ok;
}
