// check and verify tell a DS image's secure area from the image alone: DATs list
// encrypted or decrypted dumps, and an image of the other kind is in none of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Images.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;

// The ARM9 program at arm9; the secure area's first 8 bytes as decryption leaves them,
// or not.
Bytes WithArm9(uint32_t arm9, bool decrypted) {
  Bytes image = DsImage(0x20000, 0x9000);
  PutU32(image, 0x20, arm9);
  const uint8_t mark[8] = {0xFF, 0xDE, 0xFF, 0xE7, 0xFF, 0xDE, 0xFF, 0xE7};
  if (decrypted) std::copy(mark, mark + 8, image.begin() + 0x4000);
  SealDsHeader(image);
  return image;
}

const char* const kDat =
    "<?xml version=\"1.0\"?>\n<datafile><header><name>Other</name></header>\n"
    "<game name=\"G\"><rom name=\"G.nds\" size=\"4\" crc=\"00000000\" sha1=\""
    "0000000000000000000000000000000000000000\"/></game></datafile>\n";

TEST(CliSecureArea, CheckAndVerifyTellItsKind) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a_decrypted.nds", WithArm9(0x4000, true)));
  ASSERT_TRUE(WriteFileBytes(dir / "b_encrypted.nds", WithArm9(0x4000, false)));
  ASSERT_TRUE(WriteFileBytes(dir / "c_homebrew.nds", WithArm9(0x200, true)));
  ASSERT_TRUE(WriteFileBytes(dir / "other.dat", Bytes(kDat, kDat + std::char_traits<char>::length(kDat))));
  const char* const kinds[] = {"decrypted", "encrypted", "none"};

  const CliRun check = RunRomtrim({"check", "--json", "."}, dir.path());
  ASSERT_EQ(check.Lines().size(), 4u) << check.out;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(check.Lines()[i]["secure_area"], kinds[i]);
  const CliRun text = RunRomtrim({"check", "a_decrypted.nds"}, dir.path());
  EXPECT_NE(text.out.find(", secure area decrypted\n"), std::string::npos) << text.out;

  const CliRun verify = RunRomtrim({"verify", "--no-cache", "--json", "--dat", "other.dat", "."}, dir.path());
  EXPECT_EQ(verify.status, 1);
  const std::vector<Json> lines = verify.Lines();
  ASSERT_EQ(lines.size(), 4u) << verify.out;
  EXPECT_EQ(lines[0]["action"], "unknown");
  EXPECT_EQ(lines[0]["secure_area"], "decrypted");
  EXPECT_EQ(lines[0]["hint"], "a DAT of decrypted dumps may list it");
  EXPECT_EQ(lines[1]["secure_area"], "encrypted");
  EXPECT_EQ(lines[1]["hint"], "a DAT of encrypted dumps may list it");
  EXPECT_FALSE(lines[2].contains("secure_area"));  // homebrew: in no DAT of either kind
  EXPECT_FALSE(lines[2].contains("hint"));
  const CliRun said = RunRomtrim({"verify", "--no-cache", "--dat", "other.dat", "b_encrypted.nds"}, dir.path());
  EXPECT_NE(said.out.find("b_encrypted.nds: its secure area is encrypted (a DAT of encrypted dumps may list it)\n"),
            std::string::npos)
      << said.out;
}

}  // namespace
