/*
 * Reads an image's header facts into ImageInfo. ReadImageInfo opens the file and hands it to
 * ReadHeaderFacts, which reads the head, settles for a DS image whether a signature follows the
 * used area, and passes both to InfoFromHead. That last step touches no file, so a caller that
 * already has the first bytes gets the same facts. The helpers below it check length before they
 * read a field, as head holds no more than the image does.
 */
#include "core/ImageInfo.h"

#include "core/image/Crc16.h"
#include "core/image/HeadInfo.h"
#include "core/image/HeaderFacts.h"
#include "core/image/ImageInput.h"
#include "core/image/KeptLength.h"
#include "core/image/NdsLayout.h"
#include "core/image/NoThrow.h"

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
  // The bytes "AB", 0x01, a space and 0x00 give "AB?": 0x01 becomes '?', the 0x00 stops the loop
  // and the space is dropped. A field with no 0x00 is read to count.
  std::string text;
  for (uint32_t i = 0; i < count && bytes[i] != 0; ++i)
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

CrcCheck SecureAreaCrc(const uint8_t* head, uint32_t length) {
  const uint32_t arm9 = ReadHeaderField(head, kNdsArm9Offset);
  // The range check on arm9 also keeps head + arm9 and the subtraction below within the head; an
  // image that ends before 0x8000 has no whole area to sum.
  if (arm9 < kSecureStart || arm9 >= kSecureEnd || length < kSecureEnd) return CrcCheck::Absent;
  return Crc16Modbus(head + arm9, kSecureEnd - arm9) == ReadHeaderField16(head, kNdsSecureCrc) ? CrcCheck::Ok
                                                                                               : CrcCheck::Differs;
}

// Decryption leaves the secure area's first 8 bytes as two words 0xE7FFDEFF (little
// endian); the encrypted area holds what the key made of them.
const uint8_t kDecryptedMark[8] = {0xFF, 0xDE, 0xFF, 0xE7, 0xFF, 0xDE, 0xFF, 0xE7};

SecureArea SecureAreaKind(const uint8_t* head, uint32_t length) {
  const uint32_t arm9 = ReadHeaderField(head, kNdsArm9Offset);
  // Only the mark's 8 bytes are needed, so an image of 0x4008 bytes can be told a kind here while
  // its CRC is Absent.
  if (arm9 < kSecureStart || arm9 >= kSecureEnd || length < kSecureStart + sizeof kDecryptedMark)
    return SecureArea::None;
  for (uint32_t i = 0; i < sizeof kDecryptedMark; ++i)
    if (head[kSecureStart + i] != kDecryptedMark[i]) return SecureArea::Encrypted;
  return SecureArea::Decrypted;
}

void DsFromHead(const uint8_t* head, uint32_t length, bool signature, DsHeaderInfo& ds, bool& hasHeader) {
  if (length < NDS_MIN_LENGTH) return;  // too short: no header to tell of
  hasHeader = true;
  ds.title = Text(head + kNdsTitle, 12);
  ds.gameCode = Text(head + kNdsGameCode, 4);
  ds.unitCode = head[NDS_UNIT_CODE_OFFSET];
  ds.headerCrcOk = ReadHeaderField16(head, NDS_HEADER_CRC_OFFSET) == Crc16Modbus(head, NDS_HEADER_CRC_OFFSET);
  // Only the stored checksum is compared; the logo's own bytes are not summed.
  ds.logoCrcOk = ReadHeaderField16(head, NDS_LOGO_CRC_OFFSET) == NDS_LOGO_CRC;
  ds.capacityCode = head[NDS_CAPACITY_OFFSET];
  // 0 stands for a code too large to shift; a real capacity is at least 128 KiB.
  if (!DsChipCapacity(ds.capacityCode, ds.chipCapacity)) ds.chipCapacity = 0;
  ds.usedSize = ReadHeaderField(head, NDS_USED_SIZE_OFFSET);
  ds.hasDsiTotal = IsDsiUnit(ds.unitCode) && length >= NDS_HEADER_BYTES;
  if (ds.hasDsiTotal) ds.dsiTotal = ReadHeaderField(head, NDS_TOTAL_SIZE_OFFSET);
  ds.secureAreaCrc = SecureAreaCrc(head, length);
  ds.secureArea = SecureAreaKind(head, length);
  ds.downloadPlaySignature = signature;
}

void GbaFromHead(const uint8_t* head, uint32_t length, GbaHeaderInfo& gba, bool& hasHeader) {
  if (length < kGbaHeaderBytes) return;
  hasHeader = true;
  gba.title = Text(head + kGbaTitle, 12);
  gba.gameCode = Text(head + kGbaGameCode, 4);
  gba.fixedByteOk = head[kGbaFixed] == kGbaFixedValue;
  gba.complementOk = head[kGbaComplement] == GbaHeaderComplement(head);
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

const char* SecureAreaName(SecureArea area) {
  switch (area) {
    case SecureArea::Encrypted:
      return "encrypted";
    case SecureArea::Decrypted:
      return "decrypted";
    case SecureArea::None:
      break;
  }
  return "none";
}

bool DsChipCapacity(uint8_t code, uint64_t& capacity) {
  if (code > 46) return false;  // 2^17 << 47 leaves 64 bits
  // Code 7 gives 2^17 << 7 = 2^24 bytes, 16 MiB.
  capacity = (128ull * 1024) << code;
  return true;
}

uint8_t GbaHeaderComplement(const uint8_t* header) {
  uint8_t c = 0;
  // The 29 bytes from 0xA0 to 0xBC are taken from 0 modulo 256: if all are zero but one 0x96, c is
  // 0x6A and the result 0x6A - 0x19 = 0x51.
  for (uint32_t at = kGbaTitle; at < kGbaComplement; ++at) c = static_cast<uint8_t>(c - header[at]);
  return static_cast<uint8_t>(c - 0x19);
}

void InfoFromHead(ImageKind kind, const uint8_t* head, uint32_t length, bool signature, ImageInfo& info) {
  // Starting afresh leaves the other kind's part, and the header fields of an image too short for
  // a header, at their defaults.
  info = ImageInfo{};
  info.kind = kind;
  info.length = length;
  if (kind == ImageKind::Nds)
    DsFromHead(head, length, signature, info.ds, info.hasHeader);
  else
    GbaFromHead(head, length, info.gba, info.hasHeader);
}

// The head of a file, and for a DS image the same decision the trim makes of a
// signature: the header's plan, then the two bytes after the used area.
Fault ReadHeaderFacts(ImageInput& input, ImageKind kind, ImageInfo& info) {
  const uint32_t length = input.Length();
  // Zeroed, so that fields past the end of a short image read as 0.
  uint8_t head[IMAGE_HEAD_BYTES] = {};
  const uint32_t headLength = length < IMAGE_HEAD_BYTES ? length : IMAGE_HEAD_BYTES;
  Fault fault = input.ReadAt(0, head, headLength);
  if (fault.Failed()) return fault;
  bool signature = false;
  if (kind == ImageKind::Nds && length >= NDS_MIN_LENGTH) {
    const NdsPlan plan = PlanNdsTrim(head, headLength < NDS_HEADER_BYTES ? headLength : NDS_HEADER_BYTES, length);
    uint8_t start[2] = {};
    // A fault in the plan is not returned: the header's facts are still told, and start stays zero
    // as nothing is read into it.
    if (plan.fault == ImageFault::None && plan.checkSignature) fault = input.ReadAt(plan.keptLength, start, 2);
    if (fault.Failed()) return fault;
    signature = SignatureFollows(plan, start);
  }
  InfoFromHead(kind, head, length, signature, info);
  return fault;
}

Fault ReadImageInfo(FileSystem& files, const std::string& path, ImageKind kind, ImageInfo& info) {
  return NoThrow([&] {
    info = ImageInfo{};
    info.kind = kind;
    ImageInput input;
    Fault fault = input.Open(files, path);
    // Still 0 when the open failed, TooLarge included.
    info.length = input.Length();
    if (fault == ImageFault::None) fault = ReadHeaderFacts(input, kind, info);
    // Close runs after a failure too; it does nothing if no file was opened.
    return FirstFault(fault, input.Close());
  });
}

}  // namespace romtrim
