#pragma once
// How many leading bytes of a DS image are kept, decided from its header bytes
// alone, so the rule can be checked without a file.
#include <cstdint>

#include "core/ImageFault.h"

namespace romtrim {

constexpr uint32_t NDS_USED_SIZE_OFFSET = 0x80;    // total used ROM size, 32-bit LE
constexpr uint32_t NDS_UNIT_CODE_OFFSET = 0x12;    // which console the image is for (NDS_UNIT_...)
constexpr uint32_t NDS_CAPACITY_OFFSET = 0x14;     // chip capacity: 128 KiB << this byte
constexpr uint32_t NDS_TOTAL_SIZE_OFFSET = 0x210;  // used size including the DSi area
constexpr uint32_t NDS_LOGO_CRC_OFFSET = 0x15C;    // 16-bit LE, 0xCF56 on every bootable image
constexpr uint32_t NDS_HEADER_CRC_OFFSET = 0x15E;  // 16-bit LE CRC-16 of bytes 0x000..0x15D
constexpr uint16_t NDS_LOGO_CRC = 0xCF56;
constexpr uint32_t NDS_MIN_LENGTH = NDS_HEADER_CRC_OFFSET + 2;  // both header checks
constexpr uint32_t NDS_HEADER_BYTES = NDS_TOTAL_SIZE_OFFSET + 4;
constexpr uint32_t NDS_SIGNATURE_SIZE = 0x88;  // Download Play signature after the used area
// Homebrew tools round the used size up to this and do not pad the file to it.
constexpr uint32_t NDS_USED_SIZE_ROUNDING = 0x200;

// The unit codes at NDS_UNIT_CODE_OFFSET.
constexpr uint8_t NDS_UNIT_DS = 0x00;
constexpr uint8_t NDS_UNIT_DSI_ENHANCED = 0x02;
constexpr uint8_t NDS_UNIT_DSI_ONLY = 0x03;
// A DSi code: the header's DSi area (0x210 on) counts.
inline bool IsDsiUnit(uint8_t unitCode) { return unitCode == NDS_UNIT_DSI_ENHANCED || unitCode == NDS_UNIT_DSI_ONLY; }

// Little-endian 32-bit and 16-bit fields of an image header.
uint32_t ReadHeaderField(const uint8_t* bytes, uint32_t offset);
uint16_t ReadHeaderField16(const uint8_t* bytes, uint32_t offset);

// A header a DS would boot: its header CRC matches, or its logo CRC field reads
// 0xCF56 (a patched image whose header CRC was not updated). header holds at least
// NDS_MIN_LENGTH bytes.
bool IsDsHeader(const uint8_t* header);

// What the header decides before the bytes after the used area are seen.
struct NdsPlan {
  ImageFault fault = ImageFault::None;
  uint32_t keptLength = 0;
  // The two bytes at keptLength tell whether a Download Play signature follows.
  bool checkSignature = false;
};

// header holds the first headerLength bytes of an image of fileLength bytes;
// headerLength is fileLength or NDS_HEADER_BYTES, whichever is smaller.
NdsPlan PlanNdsTrim(const uint8_t* header, uint32_t headerLength, uint32_t fileLength);

// The kept length once the two bytes at plan.keptLength are known.
uint32_t NdsKeptLength(const NdsPlan& plan, const uint8_t signatureStart[2]);

// The header's plan stands and keeps a Download Play signature after the used area:
// what check tells of the image, by the same decision as the trim's.
bool SignatureFollows(const NdsPlan& plan, const uint8_t signatureStart[2]);

}  // namespace romtrim
