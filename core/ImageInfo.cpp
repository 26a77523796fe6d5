/*
 * Reads what a DS or GBA image's header says and checks it against the image, changing nothing.
 * The path entry point opens the input, hands it to the header reader for its kind, and closes it;
 * an input that is already open can go straight to ReadHeaderFacts. A file too short for a header
 * is not a fault: the call succeeds with hasHeader unset. Checksum mismatches are likewise
 * recorded as results, while faults are kept for failures such as a read that did not work.
 */
#include "core/ImageInfo.h"

#include "core/internal/Crc16.h"
#include "core/internal/HeaderFacts.h"
#include "core/internal/ImageInput.h"
#include "core/internal/KeptLength.h"
#include "core/internal/NdsLayout.h"
#include "core/internal/NoThrow.h"

namespace romtrim {

namespace {

const uint32_t kNdsTitle = 0x000;
const uint32_t kNdsGameCode = 0x00C;
const uint32_t kNdsArm9Offset = 0x020;
const uint32_t kNdsSecureCrc = 0x06C;
const uint32_t kSecureStart = 0x4000;
const uint32_t kSecureEnd = 0x8000;

const uint32_t kGbaTitle = 0x0A0;
const uint32_t kGbaGameCode = 0x0AC;
const uint32_t kGbaFixed = 0x0B2;
const uint8_t kGbaFixedValue = 0x96;
const uint32_t kGbaComplement = 0x0BD;
const uint32_t kGbaHeaderBytes = 0x0C0;

// Up to the first 0x00, any byte outside printable ASCII shown as '?', trailing spaces
// dropped: a header field fit for a terminal and for JSON.
std::string Text(const uint8_t* bytes, uint32_t count) {
  // The count bounds the loop, so a field that fills all its bytes needs no terminator. The bytes
  // 41 42 01 20 00 give "AB?".
  std::string text;
  for (uint32_t i = 0; i < count && bytes[i] != 0; ++i)
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Absent is also returned when the read fails, so the caller must look at fault before using the
// result.
CrcCheck SecureAreaCrc(ImageInput& input, const uint8_t* header, Fault& fault) {
  const uint32_t arm9 = ReadHeaderField(header, kNdsArm9Offset);
  // These bounds keep the length read between 1 and 0x4000 bytes, which fits area. An offset of
  // 0x5000 reads 0x3000 bytes, up to 0x8000.
  if (arm9 < kSecureStart || arm9 >= kSecureEnd || input.Length() < kSecureEnd) return CrcCheck::Absent;
  uint8_t area[kSecureEnd - kSecureStart];
  fault = input.ReadAt(arm9, area, kSecureEnd - arm9);
  if (fault != ImageFault::None) return CrcCheck::Absent;
  return Crc16Modbus(area, kSecureEnd - arm9) == ReadHeaderField16(header, kNdsSecureCrc) ? CrcCheck::Ok
                                                                                          : CrcCheck::Differs;
}

// The same decision the trim makes: the header's plan, then the two bytes after it.
bool HasSignature(ImageInput& input, const uint8_t* header, uint32_t headerLength, Fault& fault) {
  const NdsPlan plan = PlanNdsTrim(header, headerLength, input.Length());
  if (plan.fault != ImageFault::None || !plan.checkSignature) return false;
  uint8_t start[2] = {};
  fault = input.ReadAt(plan.keptLength, start, 2);
  // The signature counts as present when these two bytes make the trim keep more than the plan
  // alone would.
  return fault == ImageFault::None && NdsKeptLength(plan, start) > plan.keptLength;
}

Fault ReadDs(ImageInput& input, DsHeaderInfo& ds, bool& hasHeader) {
  uint8_t header[NDS_HEADER_BYTES];
  uint32_t headerLength = 0;
  Fault fault = ReadNdsHeader(input, header, headerLength);
  if (fault == ImageFault::NotDsImage) return ImageFault::None;  // too short: no header to tell of
  if (fault.Failed()) return fault;
  // Set before the later reads, so a fault in one of them still leaves hasHeader true and the
  // fields above it filled.
  hasHeader = true;
  ds.title = Text(header + kNdsTitle, 12);
  ds.gameCode = Text(header + kNdsGameCode, 4);
  ds.unitCode = header[NDS_UNIT_CODE_OFFSET];
  // The checksum covers the bytes before its own field.
  ds.headerCrcOk = ReadHeaderField16(header, NDS_HEADER_CRC_OFFSET) == Crc16Modbus(header, NDS_HEADER_CRC_OFFSET);
  ds.logoCrcOk = ReadHeaderField16(header, NDS_LOGO_CRC_OFFSET) == NDS_LOGO_CRC;
  ds.capacityCode = header[NDS_CAPACITY_OFFSET];
  // A capacity of 0 stands for a code too large to shift.
  if (!DsChipCapacity(ds.capacityCode, ds.chipCapacity)) ds.chipCapacity = 0;
  ds.usedSize = ReadHeaderField(header, NDS_USED_SIZE_OFFSET);
  // The DSi total is taken only when the full header was read.
  ds.hasDsiTotal = IsDsiUnit(ds.unitCode) && headerLength == NDS_HEADER_BYTES;
  if (ds.hasDsiTotal) ds.dsiTotal = ReadHeaderField(header, NDS_TOTAL_SIZE_OFFSET);
  ds.secureAreaCrc = SecureAreaCrc(input, header, fault);
  if (fault != ImageFault::None) return fault;
  ds.downloadPlaySignature = HasSignature(input, header, headerLength, fault);
  return fault;
}

Fault ReadGba(ImageInput& input, GbaHeaderInfo& gba, bool& hasHeader) {
  if (input.Length() < kGbaHeaderBytes) return ImageFault::None;
  uint8_t header[kGbaHeaderBytes];
  const Fault fault = input.ReadAt(0, header, kGbaHeaderBytes);
  if (fault != ImageFault::None) return fault;
  hasHeader = true;
  gba.title = Text(header + kGbaTitle, 12);
  gba.gameCode = Text(header + kGbaGameCode, 4);
  gba.fixedByteOk = header[kGbaFixed] == kGbaFixedValue;
  gba.complementOk = header[kGbaComplement] == GbaHeaderComplement(header);
  return ImageFault::None;
}

}  // namespace

const char* DsUnitName(uint8_t unitCode) {
  switch (unitCode) {
    case NDS_UNIT_DS:
      return "DS";
    case NDS_UNIT_DSI_ENHANCED:
      return "DSi-enhanced";
    case NDS_UNIT_DSI_ONLY:
      return "DSi-only";
  }
  return "unknown";
}

// Code 9 gives 128 KiB << 9, or 64 MiB. On false, capacity is left untouched.
bool DsChipCapacity(uint8_t code, uint64_t& capacity) {
  if (code > 46) return false;  // 2^17 << 47 leaves 64 bits
  capacity = (128ull * 1024) << code;
  return true;
}

// Subtracts bytes 0xA0 to 0xBC and then 0x19, modulo 256. If all of them are zero but the 0x96 at
// 0xB2, the result is 0x51.
uint8_t GbaHeaderComplement(const uint8_t* header) {
  uint8_t c = 0;
  for (uint32_t at = kGbaTitle; at < kGbaComplement; ++at) c = static_cast<uint8_t>(c - header[at]);
  return static_cast<uint8_t>(c - 0x19);
}

Fault ReadHeaderFacts(ImageInput& input, ImageKind kind, ImageInfo& info) {
  // Clears what an earlier image left in a reused info.
  info = ImageInfo{};
  info.kind = kind;
  info.length = input.Length();
  return kind == ImageKind::Nds ? ReadDs(input, info.ds, info.hasHeader) : ReadGba(input, info.gba, info.hasHeader);
}

Fault ReadImageInfo(FileSystem& files, const std::string& path, ImageKind kind, ImageInfo& info) {
  return NoThrow([&] {
    info = ImageInfo{};
    info.kind = kind;
    ImageInput input;
    Fault fault = input.Open(files, path);
    info.length = input.Length();
    if (fault == ImageFault::None) fault = ReadHeaderFacts(input, kind, info);
    // The close runs even after a failed open or read, and its own fault is returned only if
    // nothing failed earlier.
    return FirstFault(fault, input.Close());
  });
}

}  // namespace romtrim
