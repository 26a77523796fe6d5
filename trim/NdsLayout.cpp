/*
 * Works out how many leading bytes of a DS image to keep, from its header and without touching the
 * file itself. PlanNdsTrim settles a length or a fault; where a signature may follow the used
 * bytes, NdsKeptLength settles the final length from the two bytes found there.
 */
#include "trim/NdsLayout.h"

namespace {

const uint8_t kUnitDs = 0x00;
const uint8_t kUnitDsiEnhanced = 0x02;
const uint8_t kUnitDsiOnly = 0x03;

bool IsDsiImage(const uint8_t* header) {
  const uint8_t unit = header[NDS_UNIT_CODE_OFFSET];
  return unit == kUnitDsiEnhanced || unit == kUnitDsiOnly;
}

// The DSi binaries lie past the DS used size; the total at 0x210 counts them.
bool HasDsiArea(const uint8_t* header, uint32_t headerLength, uint32_t fileLength, uint32_t usedSize) {
  if (headerLength < NDS_HEADER_BYTES || !IsDsiImage(header)) return false;
  const uint32_t total = ReadHeaderField(header, NDS_TOTAL_SIZE_OFFSET);
  // With 0x1000 used, a total of 0x3000 counts in a 0x4000-byte file but not in a 0x2000-byte one,
  // which keeps 0x1000.
  return total > usedSize && total <= fileLength;
}

}  // namespace

uint32_t ReadHeaderField(const uint8_t* bytes, uint32_t offset) {
  // Put together byte by byte, so offset needs no alignment: 78 56 34 12 gives 0x12345678.
  const uint8_t* p = bytes + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

NdsPlan PlanNdsTrim(const uint8_t* header, uint32_t headerLength, uint32_t fileLength) {
  NdsPlan plan;
  if (fileLength < NDS_MIN_LENGTH || headerLength < NDS_MIN_LENGTH) {
    plan.fault = TrimFault::TooShort;
    return plan;
  }
  const uint32_t used = ReadHeaderField(header, NDS_USED_SIZE_OFFSET);
  if (used > fileLength) {
    plan.fault = TrimFault::UsedSizePastEnd;
    return plan;
  }
  plan.keptLength = used;
  if (used == 0) return plan;  // an empty output, whatever else the header says
  if (HasDsiArea(header, headerLength, fileLength, used)) {
    plan.keptLength = ReadHeaderField(header, NDS_TOTAL_SIZE_OFFSET);
    return plan;
  }
  // used is at most fileLength here, so the subtraction cannot wrap; the room check keeps an added
  // signature from reaching past the file's end.
  plan.checkSignature = header[NDS_UNIT_CODE_OFFSET] == kUnitDs && fileLength - used >= NDS_SIGNATURE_SIZE;
  return plan;
}

uint32_t NdsKeptLength(const NdsPlan& plan, const uint8_t signatureStart[2]) {
  if (!plan.checkSignature) return plan.keptLength;
  const bool signed_ = signatureStart[0] == 0x61 && signatureStart[1] == 0x63;  // "ac"
  return signed_ ? plan.keptLength + NDS_SIGNATURE_SIZE : plan.keptLength;
}
