#include "core/image/NdsLayout.h"

#include "core/image/Crc16.h"

namespace romtrim {

namespace {

// What the image keeps: the DS used size or, on a DSi image, the total at 0x210
// when it counts more (the DSi binaries lie past the DS part).
uint32_t UsedSize(const uint8_t* header, uint32_t headerLength) {
  const uint32_t used = ReadHeaderField(header, NDS_USED_SIZE_OFFSET);
  if (headerLength < NDS_HEADER_BYTES || !IsDsiUnit(header[NDS_UNIT_CODE_OFFSET])) return used;
  const uint32_t total = ReadHeaderField(header, NDS_TOTAL_SIZE_OFFSET);
  return total > used ? total : used;
}

}  // namespace

uint16_t ReadHeaderField16(const uint8_t* bytes, uint32_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t ReadHeaderField(const uint8_t* bytes, uint32_t offset) {
  const uint8_t* p = bytes + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool IsDsHeader(const uint8_t* header) {
  if (ReadHeaderField16(header, NDS_LOGO_CRC_OFFSET) == NDS_LOGO_CRC) return true;
  return ReadHeaderField16(header, NDS_HEADER_CRC_OFFSET) == Crc16Modbus(header, NDS_HEADER_CRC_OFFSET);
}

NdsPlan PlanNdsTrim(const uint8_t* header, uint32_t headerLength, uint32_t fileLength) {
  NdsPlan plan;
  if (fileLength < NDS_MIN_LENGTH || headerLength < NDS_MIN_LENGTH || !IsDsHeader(header)) {
    plan.fault = ImageFault::NotDsImage;
    return plan;
  }
  // A used size of 0 keeps nothing but a DSi area; what it would cut is then checked
  // like any other tail.
  const uint32_t used = UsedSize(header, headerLength);
  if (used > fileLength) {
    // Rounded up past an unpadded end: nothing to cut. Further: the file was cut short.
    if (used - fileLength >= NDS_USED_SIZE_ROUNDING) plan.fault = ImageFault::UsedSizePastEnd;
    plan.keptLength = fileLength;
    return plan;
  }
  plan.keptLength = used;
  plan.checkSignature =
      used != 0 && header[NDS_UNIT_CODE_OFFSET] == NDS_UNIT_DS && fileLength - used >= NDS_SIGNATURE_SIZE;
  return plan;
}

uint32_t NdsKeptLength(const NdsPlan& plan, const uint8_t signatureStart[2]) {
  if (!plan.checkSignature) return plan.keptLength;
  const bool signed_ = signatureStart[0] == 0x61 && signatureStart[1] == 0x63;  // "ac"
  return signed_ ? plan.keptLength + NDS_SIGNATURE_SIZE : plan.keptLength;
}

bool SignatureFollows(const NdsPlan& plan, const uint8_t signatureStart[2]) {
  return plan.fault == ImageFault::None && plan.checkSignature && NdsKeptLength(plan, signatureStart) > plan.keptLength;
}

}  // namespace romtrim
