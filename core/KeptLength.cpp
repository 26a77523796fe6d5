#include "core/KeptLength.h"

#include "core/GbaScan.h"
#include "core/NdsLayout.h"

namespace {

// The kept length, from the header and, where a signature may follow, its first bytes.
TrimFault FindNdsKeptLength(ImageInput& input, uint32_t& kept) {
  if (input.Length() < NDS_MIN_LENGTH) return TrimFault::NotDsImage;
  uint8_t header[NDS_HEADER_BYTES] = {};
  const uint32_t headerLength = input.Length() < NDS_HEADER_BYTES ? input.Length() : NDS_HEADER_BYTES;
  TrimFault fault = input.ReadAt(0, header, headerLength);
  if (fault != TrimFault::None) return fault;
  const NdsPlan plan = PlanNdsTrim(header, headerLength, input.Length());
  if (plan.fault != TrimFault::None) return plan.fault;
  uint8_t signature[2] = {};
  if (plan.checkSignature && (fault = input.ReadAt(plan.keptLength, signature, 2)) != TrimFault::None) return fault;
  kept = NdsKeptLength(plan, signature);
  return TrimFault::None;
}

bool AllFill(const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (bytes[i] != 0xFF && bytes[i] != 0x00) return false;
  return true;
}

}  // namespace

TrimFault FindKeptLength(ImageInput& input, ImageKind kind, ImageBuffer& buffer, uint32_t& kept) {
  kept = 0;
  if (kind == ImageKind::Nds) return FindNdsKeptLength(input, kept);
  FileTailBlocks blocks(input, buffer);
  return FindGbaKeptLength(blocks, kept);
}

TrimFault TailIsFill(ImageInput& input, uint32_t from, uint32_t to, ImageBuffer& buffer, uint32_t bufferSize,
                     bool& fill) {
  fill = true;
  for (uint32_t at = from; at < to && fill;) {
    const uint32_t count = to - at < bufferSize ? to - at : bufferSize;
    const TrimFault fault = input.ReadAt(at, buffer.data(), count);
    if (fault != TrimFault::None) return fault;
    fill = AllFill(buffer.data(), count);
    at += count;
  }
  return TrimFault::None;
}
