/*
 * Picks the rule for the image's kind and runs it: for DS the header, its plan and, if the plan
 * asks, two more bytes; for GBA the scan back from the end. On a fault FindKeptLength leaves kept
 * at 0.
 */
#include "core/image/KeptLength.h"

#include <cstring>

#include "core/image/GbaScan.h"
#include "core/image/NdsLayout.h"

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
  // Stays zero when the plan asks for no check, since NdsKeptLength is handed it either way.
  uint8_t signature[2] = {};
  if (plan.checkSignature && (fault = input.ReadAt(plan.keptLength, signature, 2)) != ImageFault::None) return fault;
  kept = NdsKeptLength(plan, signature);
  return ImageFault::None;
}

}  // namespace

Fault ReadNdsHeader(ImageInput& input, uint8_t (&header)[NDS_HEADER_BYTES], uint32_t& headerLength) {
  std::memset(header, 0, NDS_HEADER_BYTES);
  headerLength = 0;
  if (input.Length() < NDS_MIN_LENGTH) return ImageFault::NotDsImage;
  const uint32_t length = input.Length() < NDS_HEADER_BYTES ? input.Length() : NDS_HEADER_BYTES;
  const Fault fault = input.ReadAt(0, header, length);
  // After a failed read headerLength stays 0, whatever header may hold by then.
  if (!fault.Failed()) headerLength = length;
  return fault;
}

Fault FindKeptLength(ImageInput& input, ImageKind kind, ImageBuffer& buffer, uint32_t& kept) {
  kept = 0;
  // The DS rule leaves buffer unused.
  if (kind == ImageKind::Nds) return FindNdsKeptLength(input, kept);
  FileTailBlocks blocks(input, buffer);
  return FindGbaKeptLength(blocks, kept);
}

}  // namespace romtrim
