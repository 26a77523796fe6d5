/*
 * Checks how the length to keep is decided from a DS header, and the CRC, header test and field
 * reader beside it, all on buffers in memory. The layout cases go through Decide, which builds and
 * seals a header, plans the trim and asks for the kept length; the header cases damage a sealed
 * header and ask whether it is still accepted. No state is shared, so each case stands alone.
 */
#include <gtest/gtest.h>

#include "core/image/Crc16.h"
#include "core/image/NdsLayout.h"
#include "support/Images.h"

using namespace romtrim;

namespace {

// One row of the layout table. The file exists only as fileLength, so large sizes cost nothing,
// and kept is compared only where fault is None.
struct LayoutCase {
  const char* name;
  uint32_t fileLength;
  uint32_t usedSize;
  uint8_t unitCode;
  uint32_t totalSize;     // the field at 0x210
  const char* afterUsed;  // the two bytes at the used size
  ImageFault fault;
  uint32_t kept;
};

// Returns the kept length and hands the plan's fault back through the reference. The fields are
// set before SealDsHeader because the header CRC runs over the first 0x15E bytes, where the used
// size and the unit code lie; sealing first would leave it stale.
uint32_t Decide(const LayoutCase& c, ImageFault& fault) {
  Bytes header(NDS_HEADER_BYTES, 0x11);
  PutU32(header, NDS_USED_SIZE_OFFSET, c.usedSize);
  PutU32(header, NDS_TOTAL_SIZE_OFFSET, c.totalSize);
  header[NDS_UNIT_CODE_OFFSET] = c.unitCode;
  SealDsHeader(header);
  // The buffer is always full size; a short file is played by passing a smaller length, so 0x15F
  // says that one byte of the checks is missing.
  const uint32_t headerLength = c.fileLength < NDS_HEADER_BYTES ? c.fileLength : NDS_HEADER_BYTES;
  const NdsPlan plan = PlanNdsTrim(header.data(), headerLength, c.fileLength);
  fault = plan.fault;
  return NdsKeptLength(plan, reinterpret_cast<const uint8_t*>(c.afterUsed));
}

// With a file of 0x80000 bytes, a used size up to 0x1FF past the end is cut back to 0x80000, and
// 0x200 past is refused. For unit codes 2 and 3 the larger of used size and DSi total wins:
// 0x80000 with 0x90000 keeps 0x90000, with 0x70000 it keeps 0x80000. The bytes "ac" add 0x88 for a
// plain DS image, giving 0x80088, but only if the file is that long.
TEST(PlanNdsTrim, KeepsTheUsedSizeAndTheDsiAreaAndTheDownloadPlaySignature) {
  const LayoutCase cases[] = {
      {"plain DS image", 0x100000, 0x80000, 0x00, 0, "xx", ImageFault::None, 0x80000},
      {"used size is the whole file", 0x80000, 0x80000, 0x00, 0, "xx", ImageFault::None, 0x80000},
      // The rule keeps nothing; the tail check (on by default) then refuses to cut the header.
      {"used size 0 keeps nothing, no signature at 0", 0x100000, 0, 0x00, 0, "ac", ImageFault::None, 0},
      {"used size 0 on a DSi image keeps its DSi area", 0x100000, 0, 0x02, 0x90000, "xx", ImageFault::None, 0x90000},
      {"shortest image", 0x160, 0x160, 0x00, 0, "xx", ImageFault::None, 0x160},
      {"one byte short of the header checks", 0x15F, 0x10, 0x00, 0, "xx", ImageFault::NotDsImage, 0},
      {"too short for the used size field", 0x83, 0x10, 0x00, 0, "xx", ImageFault::NotDsImage, 0},
      {"used size rounded 1 byte past the end", 0x80000, 0x80001, 0x00, 0, "ac", ImageFault::None, 0x80000},
      {"used size rounded 0x1FF past the end", 0x80000, 0x801FF, 0x00, 0, "xx", ImageFault::None, 0x80000},
      {"used size 0x200 past the end", 0x80000, 0x80200, 0x00, 0, "xx", ImageFault::UsedSizePastEnd, 0},
      {"used size far past the end", 0x80000, 0xFFFFFFFF, 0x00, 0, "xx", ImageFault::UsedSizePastEnd, 0},
      {"DSi-enhanced keeps its DSi area", 0x100000, 0x80000, 0x02, 0x90000, "xx", ImageFault::None, 0x90000},
      {"DSi-only keeps its DSi area", 0x100000, 0x80000, 0x03, 0x90000, "xx", ImageFault::None, 0x90000},
      {"DSi area up to the end", 0x100000, 0x80000, 0x02, 0x100000, "xx", ImageFault::None, 0x100000},
      {"DSi total rounded 1 byte past the end", 0x100000, 0x80000, 0x02, 0x100001, "xx", ImageFault::None, 0x100000},
      {"DSi total rounded 0x1FF past the end", 0x100000, 0x80000, 0x03, 0x1001FF, "xx", ImageFault::None, 0x100000},
      {"DSi total 0x200 past the end", 0x100000, 0x80000, 0x02, 0x100200, "xx", ImageFault::UsedSizePastEnd, 0},
      {"DSi total below the used size", 0x100000, 0x80000, 0x02, 0x70000, "xx", ImageFault::None, 0x80000},
      {"a DS unit code ignores the total", 0x100000, 0x80000, 0x00, 0x90000, "xx", ImageFault::None, 0x80000},
      {"unknown unit code", 0x100000, 0x80000, 0x01, 0x90000, "ac", ImageFault::None, 0x80000},
      {"Download Play signature", 0x100000, 0x80000, 0x00, 0, "ac", ImageFault::None, 0x80088},
      {"signature exactly fits", 0x80088, 0x80000, 0x00, 0, "ac", ImageFault::None, 0x80088},
      {"signature one byte short", 0x80087, 0x80000, 0x00, 0, "ac", ImageFault::None, 0x80000},
      {"other bytes after the used area", 0x100000, 0x80000, 0x00, 0, "ab", ImageFault::None, 0x80000},
      {"signature on a DSi image stays out", 0x100000, 0x80000, 0x02, 0, "ac", ImageFault::None, 0x80000},
      {"a short image has no DSi field", 0x200, 0x100, 0x02, 0, "xx", ImageFault::None, 0x100},
  };
  for (const auto& c : cases) {
    ImageFault fault = ImageFault::None;
    const uint32_t kept = Decide(c, fault);
    EXPECT_EQ(fault, c.fault) << c.name;
    if (c.fault == ImageFault::None) {
      EXPECT_EQ(kept, c.kept) << c.name;
    }
  }
}

// 0x4B37 is the published check value of this CRC for the nine digits. The fixtures' own routine
// is held to it too, and then both must agree over 0x15E bytes, the length the header CRC covers.
TEST(Crc16Modbus, GivesTheCheckValue) {
  const char* check = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);
  EXPECT_EQ(TestCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);  // the fixtures' own
  const Bytes header = Pattern(0x15E, 3);
  EXPECT_EQ(Crc16Modbus(header.data(), header.size()), TestCrc16(header.data(), header.size()));
}

// Only a header a DS would boot is taken for a DS image.
TEST(IsDsHeader, AcceptsAMatchingHeaderCrcOrTheLogoCrc) {
  // Each change is made to a freshly sealed header, and one matching check is enough to pass. The
  // all-zero case fails both: the CRC starts from 0xFFFF and zero bytes never bring it to 0, so
  // the stored 0 does not match.
  const struct {
    const char* name;
    void (*change)(Bytes&);
    bool valid;
  } cases[] = {
      {"both checks hold", [](Bytes&) {}, true},
      {"stale header CRC, logo CRC 0xCF56", [](Bytes& h) { h[0x20] ^= 1; }, true},
      {"header CRC matches, logo CRC wrong",
       [](Bytes& h) {
         // The logo CRC field lies inside the 0x15E bytes of the header CRC, so changing it means
         // computing that one anew, stored low byte first.
         h[0x15C] = 0;
         const uint16_t crc = TestCrc16(h.data(), 0x15E);
         h[0x15E] = static_cast<uint8_t>(crc);
         h[0x15F] = static_cast<uint8_t>(crc >> 8);
       },
       true},
      {"neither",
       [](Bytes& h) {
         h[0x15C] = 0;
         h[0x20] ^= 1;
       },
       false},
      {"logo CRC byte-swapped",
       [](Bytes& h) {
         // Stored low byte first, 0xCF56 is 0x56 at 0x15C and 0xCF at 0x15D; these writes make the
         // field read 0x56CF.
         h[0x15C] = 0xCF;
         h[0x15D] = 0x56;
         h[0x15E] ^= 1;
       },
       false},
      {"all zero, as a saved game", [](Bytes& h) { std::fill(h.begin(), h.end(), 0); }, false},
  };
  for (const auto& c : cases) {
    Bytes header = Pattern(0x200, 5);
    SealDsHeader(header);
    c.change(header);
    EXPECT_EQ(IsDsHeader(header.data()), c.valid) << c.name;
  }
}

// Reading from offset 1 skips the leading 0 and also covers an unaligned field: 34 12 A1 7F gives
// 0x7FA11234.
TEST(ReadHeaderField, IsLittleEndian) {
  const uint8_t bytes[] = {0, 0x34, 0x12, 0xA1, 0x7F};
  EXPECT_EQ(ReadHeaderField(bytes, 1), 0x7FA11234u);
}

}  // namespace
