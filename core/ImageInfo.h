#pragma once
// What an image's header says about it, for a check before any trim: the DS and GBA
// header fields and their checksums. Reads the header (and a DS secure area) only;
// what a trim would keep is the trim's own report.
#include <cstdint>
#include <string>

#include "core/FileApi.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"

namespace romtrim {

// A checksum that may have nothing to check.
enum class CrcCheck : uint8_t { Ok, Differs, Absent };

// A DS image's secure area (0x4000..0x7FFF) as the image alone tells it, with no key:
// dumps are published both ways, and a DAT lists one kind.
enum class SecureArea : uint8_t {
  None,       // the ARM9 program does not start in it (homebrew), or the file ends first
  Encrypted,  // as the cartridge holds it: anything but what decryption leaves
  Decrypted,  // its first 8 bytes E7FFDEFF E7FFDEFF, as decryption leaves them
};

// "none", "encrypted", "decrypted".
const char* SecureAreaName(SecureArea area);

struct DsHeaderInfo {
  std::string title;     // printable ASCII, '?' for any other byte
  std::string gameCode;  // empty for homebrew (all zero)
  uint8_t unitCode = 0;
  bool headerCrcOk = false;
  bool logoCrcOk = false;
  CrcCheck secureAreaCrc = CrcCheck::Absent;  // Absent: no ARM9 code at 0x4000..0x7FFF
  SecureArea secureArea = SecureArea::None;
  uint8_t capacityCode = 0;   // byte 0x14
  uint64_t chipCapacity = 0;  // 0 when byte 0x14 gives no size this side of 2^64
  uint32_t usedSize = 0;
  bool hasDsiTotal = false;  // a DSi unit code and a header long enough to hold 0x210
  uint32_t dsiTotal = 0;
  bool downloadPlaySignature = false;  // what the trim keeps after the used area
};

struct GbaHeaderInfo {
  std::string title;
  std::string gameCode;
  bool fixedByteOk = false;   // 0x96 at 0xB2
  bool complementOk = false;  // the checksum at 0xBD over 0xA0..0xBC
};

struct ImageInfo {
  ImageKind kind = ImageKind::Nds;
  uint32_t length = 0;
  bool hasHeader = false;  // false: the file is too short to hold one; only length is set
  DsHeaderInfo ds;
  GbaHeaderInfo gba;
};

// "DS", "DSi-enhanced", "DSi-only" or "unknown".
const char* DsUnitName(uint8_t unitCode);

// 128 KiB << code; false when that does not fit 64 bits.
bool DsChipCapacity(uint8_t code, uint64_t& capacity);

// The GBA header complement of bytes 0xA0..0xBC of header (at least 0xBD bytes).
uint8_t GbaHeaderComplement(const uint8_t* header);

// InputOpen or ReadError when the file cannot be read; a short file is no fault.
// Nothing escapes as an exception.
Fault ReadImageInfo(FileSystem& files, const std::string& path, ImageKind kind, ImageInfo& info);

}  // namespace romtrim
