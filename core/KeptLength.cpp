#include "core/internal/KeptLength.h"

#include <cstdint>
#include <cstring>

#include "core/internal/Fill.h"
#include "core/internal/GbaScan.h"
#include "core/internal/NdsLayout.h"

namespace romtrim {

namespace {

// The kept length, from the header and, where a signature may follow, its first bytes.
Fault FindNdsKeptLength(ImageInput& input, uint32_t& kept) {
  uint8_t header[NDS_HEADER_BYTES];
  uint32_t headerLength = 0;
  Fault fault = ReadNdsHeader(input, header, headerLength);
  if (fault.Failed()) return fault;
  const NdsPlan plan = PlanNdsTrim(header, headerLength, input.Length());
  if (plan.fault != ImageFault::None) return plan.fault;
  uint8_t signature[2] = {};
  if (plan.checkSignature && (fault = input.ReadAt(plan.keptLength, signature, 2)) != ImageFault::None) return fault;
  kept = NdsKeptLength(plan, signature);
  return ImageFault::None;
}

}  // namespace

namespace {

// Eight bytes at a time: a word all 0xFF or all 0x00 is one compare; a word that
// mixes the two is looked at byte by byte.
bool WordsFill(const uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word == 0 || word == ~0ull) continue;
    for (uint32_t j = 0; j < 8; ++j)
      if (!IsFillByte(bytes[i + j])) return false;
  }
  for (; i < count; ++i)
    if (!IsFillByte(bytes[i])) return false;
  return true;
}

const uint32_t kFillBlock = 64;

}  // namespace

// A block at a time: a block of one fill, told by its first byte (the padding of nearly
// every image), costs one xor and one or per machine word, which the tail check of a
// large image spends most of its time on; a block that mixes the two is looked at as
// WordsFill looks.
bool AllFill(const uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  for (; i + kFillBlock <= count; i += kFillBlock) {
    uintptr_t words[kFillBlock / sizeof(uintptr_t)];
    std::memcpy(words, bytes + i, kFillBlock);
    const uintptr_t fill = bytes[i] == 0xFF ? ~static_cast<uintptr_t>(0) : 0;
    uintptr_t apart = 0;
    for (const uintptr_t word : words) apart |= word ^ fill;
    if (apart != 0 && !WordsFill(bytes + i, kFillBlock)) return false;
  }
  return WordsFill(bytes + i, count - i);
}

Fault ReadNdsHeader(ImageInput& input, uint8_t (&header)[NDS_HEADER_BYTES], uint32_t& headerLength) {
  std::memset(header, 0, NDS_HEADER_BYTES);
  headerLength = 0;
  if (input.Length() < NDS_MIN_LENGTH) return ImageFault::NotDsImage;
  const uint32_t length = input.Length() < NDS_HEADER_BYTES ? input.Length() : NDS_HEADER_BYTES;
  const Fault fault = input.ReadAt(0, header, length);
  if (!fault.Failed()) headerLength = length;
  return fault;
}

Fault FindKeptLength(ImageInput& input, ImageKind kind, ImageBuffer& buffer, uint32_t& kept) {
  kept = 0;
  if (kind == ImageKind::Nds) return FindNdsKeptLength(input, kept);
  FileTailBlocks blocks(input, buffer);
  return FindGbaKeptLength(blocks, kept);
}

Fault TailIsFill(ImageInput& input, uint32_t from, uint32_t to, ImageBuffer& buffer, uint32_t bufferSize, bool& fill) {
  fill = true;
  for (uint32_t at = from; at < to && fill;) {
    const uint32_t count = to - at < bufferSize ? to - at : bufferSize;
    const Fault fault = input.ReadAt(at, buffer.data(), count);
    if (fault != ImageFault::None) return fault;
    fill = AllFill(buffer.data(), count);
    at += count;
  }
  return ImageFault::None;
}

}  // namespace romtrim
