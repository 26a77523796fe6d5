// What check reads from a header, on real files through the back end of the build:
// each field against bytes put there by hand, and each checksum both right and wrong.
#include <gtest/gtest.h>

#include <cstring>

#include "Backend.h"
#include "core/ImageInfo.h"
#include "core/Trim.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

Bytes DsImage(size_t length, uint32_t used) {
  Bytes image = Pattern(length, 5);
  std::fill(image.begin() + used, image.end(), 0xFF);
  std::memcpy(image.data(), "MARIO KART\0\0", 12);
  std::memcpy(image.data() + 0x0C, "AMCE", 4);
  image[0x12] = 0x00;
  image[0x14] = 9;             // 64 MiB
  PutU32(image, 0x20, 0x200);  // no secure area unless a case puts its code at 0x4000
  PutU32(image, 0x80, used);
  SealDsHeader(image);
  return image;
}

// ARM9 code at 0x4000 and the secure-area CRC over 0x4000..0x7FFF at 0x06C.
Bytes WithSecureArea(Bytes image, bool right) {
  PutU32(image, 0x20, 0x4000);
  const uint16_t crc = static_cast<uint16_t>(TestCrc16(image.data() + 0x4000, 0x4000) ^ (right ? 0 : 1));
  image[0x6C] = static_cast<uint8_t>(crc);
  image[0x6D] = static_cast<uint8_t>(crc >> 8);
  SealDsHeader(image);
  return image;
}

// The complement as the cartridge header documentation gives it, 0xBC included.
uint8_t Complement(const Bytes& image) {
  int c = 0;
  for (size_t at = 0xA0; at <= 0xBC; ++at) c -= image[at];
  return static_cast<uint8_t>((c - 0x19) & 0xFF);
}

Bytes GbaImage(bool fixed, bool complement) {
  Bytes image = Pattern(0x4000, 9);
  std::memcpy(image.data() + 0xA0, "POKEMON EMER", 12);
  std::memcpy(image.data() + 0xAC, "BPEE", 4);
  image[0xB2] = fixed ? 0x96 : 0x00;
  image[0xBC] = 0x01;  // revision 1: a complement that leaves this byte out is wrong
  image[0xBD] = static_cast<uint8_t>(Complement(image) + (complement ? 0 : 1));
  return image;
}

class Info : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string path = dir / "image.bin";

  ImageInfo Read(const Bytes& image, ImageKind kind) {
    EXPECT_TRUE(WriteFileBytes(path, image));
    ImageInfo info;
    EXPECT_EQ(ReadImageInfo(SystemFiles(), path, kind, info), ImageFault::None);
    return info;
  }
};

TEST_F(Info, DsHeaderFields) {
  const ImageInfo info = Read(DsImage(0x9000, 0x5000), ImageKind::Nds);
  ASSERT_TRUE(info.hasHeader);
  EXPECT_EQ(info.length, 0x9000u);
  EXPECT_EQ(info.ds.title, "MARIO KART");
  EXPECT_EQ(info.ds.gameCode, "AMCE");
  EXPECT_STREQ(DsUnitName(info.ds.unitCode), "DS");
  EXPECT_TRUE(info.ds.headerCrcOk);
  EXPECT_TRUE(info.ds.logoCrcOk);
  EXPECT_EQ(info.ds.secureAreaCrc, CrcCheck::Absent);
  EXPECT_EQ(info.ds.chipCapacity, 64ull << 20);
  EXPECT_EQ(info.ds.usedSize, 0x5000u);
  EXPECT_FALSE(info.ds.hasDsiTotal);
  EXPECT_FALSE(info.ds.downloadPlaySignature);
}

TEST_F(Info, DsChecksumsRightAndWrong) {
  EXPECT_EQ(Read(WithSecureArea(DsImage(0x9000, 0x8800), true), ImageKind::Nds).ds.secureAreaCrc, CrcCheck::Ok);
  EXPECT_EQ(Read(WithSecureArea(DsImage(0x9000, 0x8800), false), ImageKind::Nds).ds.secureAreaCrc, CrcCheck::Differs);
  // Patched after sealing: the logo CRC still holds, the header CRC no longer does.
  Bytes patched = DsImage(0x9000, 0x5000);
  patched[0x00] = 'W';
  const ImageInfo info = Read(patched, ImageKind::Nds);
  EXPECT_FALSE(info.ds.headerCrcOk);
  EXPECT_TRUE(info.ds.logoCrcOk);
  EXPECT_EQ(info.ds.title, "WARIO KART");
}

// From the image alone: where the ARM9 program starts, and the 8 bytes decryption leaves.
TEST_F(Info, TheSecureAreaIsToldByItsFirstBytes) {
  const Bytes mark = {0xFF, 0xDE, 0xFF, 0xE7, 0xFF, 0xDE, 0xFF, 0xE7};
  const auto image = [&](uint32_t arm9, size_t length, size_t markBytes) {
    Bytes bytes = DsImage(0x9000, 0x8800);
    PutU32(bytes, 0x20, arm9);
    std::copy(mark.begin(), mark.begin() + static_cast<long>(markBytes), bytes.begin() + 0x4000);
    SealDsHeader(bytes);
    return Head(bytes, length);
  };
  const struct {
    const char* name;
    Bytes bytes;
    SecureArea area;
  } cases[] = {
      {"decrypted", image(0x4000, 0x9000, 8), SecureArea::Decrypted},
      {"encrypted", image(0x4000, 0x9000, 0), SecureArea::Encrypted},
      {"one word of the mark", image(0x4000, 0x9000, 4), SecureArea::Encrypted},
      {"the ARM9 program later in the area", image(0x4800, 0x9000, 8), SecureArea::Decrypted},
      {"homebrew: the ARM9 program at 0x200", image(0x200, 0x9000, 8), SecureArea::None},
      {"homebrew: the ARM9 program at 0x8000", image(0x8000, 0x9000, 8), SecureArea::None},
      {"the file ends inside the mark", image(0x4000, 0x4007, 8), SecureArea::None},
      {"the file holds the mark and no more", image(0x4000, 0x4008, 8), SecureArea::Decrypted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes, ImageKind::Nds).ds.secureArea, c.area);
  }
  EXPECT_STREQ(SecureAreaName(SecureArea::Decrypted), "decrypted");
}

TEST_F(Info, DsiTotalAndDownloadPlaySignature) {
  Bytes dsi = DsImage(0x9000, 0x5000);
  dsi[0x12] = 0x02;
  PutU32(dsi, 0x210, 0x7000);
  SealDsHeader(dsi);
  const ImageInfo enhanced = Read(dsi, ImageKind::Nds);
  EXPECT_STREQ(DsUnitName(enhanced.ds.unitCode), "DSi-enhanced");
  EXPECT_TRUE(enhanced.ds.hasDsiTotal);
  EXPECT_EQ(enhanced.ds.dsiTotal, 0x7000u);

  Bytes signedImage = DsImage(0x9000, 0x5000);
  signedImage[0x5000] = 'a';
  signedImage[0x5001] = 'c';
  EXPECT_TRUE(Read(signedImage, ImageKind::Nds).ds.downloadPlaySignature);
  // Too little room after the used size for a signature: the trim keeps none either.
  Bytes cramped = DsImage(0x5040, 0x5000);
  cramped[0x5000] = 'a';
  cramped[0x5001] = 'c';
  EXPECT_FALSE(Read(cramped, ImageKind::Nds).ds.downloadPlaySignature);
}

TEST_F(Info, TextFieldsShowOnlyPrintableBytes) {
  Bytes image = DsImage(0x9000, 0x5000);
  std::memcpy(image.data(), "AB\x01\xC3  \0\0\0\0\0\0", 12);
  std::memset(image.data() + 0x0C, 0, 4);  // homebrew: no game code
  SealDsHeader(image);
  const ImageInfo info = Read(image, ImageKind::Nds);
  EXPECT_EQ(info.ds.title, "AB??");
  EXPECT_EQ(info.ds.gameCode, "");
}

TEST_F(Info, GbaHeaderFieldsAndBothChecks) {
  const ImageInfo good = Read(GbaImage(true, true), ImageKind::Gba);
  ASSERT_TRUE(good.hasHeader);
  EXPECT_EQ(good.gba.title, "POKEMON EMER");
  EXPECT_EQ(good.gba.gameCode, "BPEE");
  EXPECT_TRUE(good.gba.fixedByteOk);
  EXPECT_TRUE(good.gba.complementOk);
  const ImageInfo homebrew = Read(GbaImage(false, false), ImageKind::Gba);
  EXPECT_FALSE(homebrew.gba.fixedByteOk);
  EXPECT_FALSE(homebrew.gba.complementOk);
}

TEST_F(Info, AFileTooShortForAHeaderHasNone) {
  for (const ImageKind kind : {ImageKind::Nds, ImageKind::Gba}) {
    const ImageInfo info = Read(Pattern(0x9F), kind);
    EXPECT_FALSE(info.hasHeader);
    EXPECT_EQ(info.length, 0x9Fu);
  }
  ImageInfo info;
  EXPECT_EQ(ReadImageInfo(SystemFiles(), dir / "missing.nds", ImageKind::Nds, info), ImageFault::InputOpen);
}

// check reads an image's head once and its rules read what they need of it again from
// memory: each verdict must be the one its parts give read alone, for images whose
// rules' reads end inside the head, straddle its end or lie past it, one trimmer
// checking them all in turn (a head held from the image before would show).
TEST_F(Info, CheckFromOneReadOfTheHeadIsEachPartReadAlone) {
  const uint32_t head = 0x8000;
  struct Case {
    const char* name;
    ImageKind kind;
    Bytes image;
  };
  const auto poke = [](Bytes image, size_t at) {
    image[at] = 0x5A;
    return image;
  };
  const std::vector<Case> cases = {
      {"DS shorter than the head", ImageKind::Nds, DsImage(0x6000, 0x3000)},
      {"DS with a right secure-area CRC", ImageKind::Nds, WithSecureArea(DsImage(0x10000, 0x9000), true)},
      {"DS with a wrong secure-area CRC", ImageKind::Nds, WithSecureArea(DsImage(0x10000, 0x9000), false)},
      {"DS tail from inside the head, data past it", ImageKind::Nds, poke(DsImage(0x10000, head - 0x10), head + 4)},
      {"DS tail from inside the head, data inside it", ImageKind::Nds, poke(DsImage(0x10000, head - 0x10), head - 8)},
      {"DS short tail across the head's end, data past it", ImageKind::Nds,
       poke(DsImage(head + 0x1000, head - 0x10), head + 0x800)},
      {"DS short tail across the head's end, all fill", ImageKind::Nds, DsImage(head + 0x1000, head - 0x10)},
      {"DS tail data in the last byte", ImageKind::Nds, poke(DsImage(0x10000, 0x4000), 0xFFFF)},
      {"DS used area past the head", ImageKind::Nds, DsImage(0x18000, head + 0x100)},
      {"DS tail from the head's end", ImageKind::Nds, poke(DsImage(0x10000, head), head)},
      {"GBA shorter than the head", ImageKind::Gba, FilledGbaImage(0x3000, 0x5C00)},
      {"GBA data to the byte before the head's end", ImageKind::Gba, FilledGbaImage(head - 1, 0x20000)},
      {"GBA data one byte past the head", ImageKind::Gba, FilledGbaImage(head + 1, 0x20000, 0x00)},
      {"GBA data in the last block", ImageKind::Gba, poke(FilledGbaImage(0x1000, 0x20000), 0x1FC00)},
  };
  Trimmer checker(SystemFiles());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(path, c.image));
    TrimRequest request;
    request.kind = c.kind;
    request.input = path;
    request.checkTail = true;
    CheckReport check;
    checker.Check(request, nullptr, check);
    ImageInfo alone;
    EXPECT_EQ(ReadImageInfo(SystemFiles(), path, c.kind, alone), check.infoFault.kind);
    EXPECT_EQ(check.info.length, c.image.size());
    EXPECT_EQ(check.info.ds.usedSize, alone.ds.usedSize);
    EXPECT_EQ(check.info.ds.headerCrcOk, alone.ds.headerCrcOk);
    EXPECT_EQ(check.info.ds.secureAreaCrc, alone.ds.secureAreaCrc);
    EXPECT_EQ(check.info.gba.complementOk, alone.gba.complementOk);
    TrimReport measured;
    Trimmer measurer(SystemFiles());
    EXPECT_EQ(measurer.Measure(request, measured), check.measureFault.kind);
    EXPECT_EQ(check.measured.kept, measured.kept);
    EXPECT_EQ(check.measured.length, measured.length);
  }
}

}  // namespace
