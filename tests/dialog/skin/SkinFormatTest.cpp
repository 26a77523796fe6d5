// The skin parser against the program's own skin and damaged copies of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/SkinFormat.h"
#include "skin/SkinLook.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies the bytes out of the module, so that each test has its own buffer to change. A resource
// that is not found gives an empty vector.
Bytes Resource(const char* name) {
  HRSRC found = FindResourceA(nullptr, name, "SKINMAGIC");
  if (!found) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  return Bytes(data, data + SizeofResource(nullptr, found));
}

// Stores the low byte first: 0x7000 becomes 00 70. There is no bounds check, so at + 1 must lie
// inside the buffer.
void Put16(Bytes& b, size_t at, WORD v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
void Put32(Bytes& b, size_t at, DWORD v) {
  Put16(b, at, WORD(v));
  Put16(b, at + 2, WORD(v >> 16));
}

// Where the program's skin keeps things (see skin/tools/make_skin.py).
const size_t kEntry = 16;  // first section table entry: "Dialog"
// An entry, as the cases below use it: the name in bytes 0 to 15, the kind at 16, the body's
// offset at 20 and its size at 24.
const size_t kEntrySize = 28;
// 16 + 2 * 28 = 72, so the size field of this entry is at 96.
const size_t kBitmapEntry = kEntry + 2 * kEntrySize;  // "Band"
const size_t kDialogBody = 128;
const size_t kBandBody = 252;

// One way to spoil a good skin and the answer the parser must give. apply may also change the
// buffer's length.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  SkinParseResult expected;
};

// The first row changes nothing and shows that the untouched skin parses, so a refusal further
// down comes from the damage. The bitmap row with width 257 is one pixel too wide: a padded row
// would need 772 bytes where 256 pixels take 768.
const Damage kDamages[] = {
    {"nothing", [](Bytes&) {}, SkinParseResult::Ok},
    {"empty", [](Bytes& b) { b.clear(); }, SkinParseResult::TooShort},
    {"shorter than the header", [](Bytes& b) { b.resize(15); }, SkinParseResult::TooShort},
    {"last byte cut off", [](Bytes& b) { b.pop_back(); }, SkinParseResult::TooShort},
    {"cut to half", [](Bytes& b) { b.resize(b.size() / 2); }, SkinParseResult::TooShort},
    {"a byte too many", [](Bytes& b) { b.push_back(0); }, SkinParseResult::BadSize},
    {"bad magic", [](Bytes& b) { b[3] = 'X'; }, SkinParseResult::BadMagic},
    {"version 2", [](Bytes& b) { Put16(b, 4, 2); }, SkinParseResult::BadVersion},
    {"no sections", [](Bytes& b) { Put16(b, 6, 0); }, SkinParseResult::BadTable},
    {"65 sections", [](Bytes& b) { Put16(b, 6, 65); }, SkinParseResult::BadTable},
    {"table past the end", [](Bytes& b) { Put32(b, 12, DWORD(b.size()) - 20); }, SkinParseResult::BadTable},
    {"table offset wraps", [](Bytes& b) { Put32(b, 12, 0xFFFFFFF0); }, SkinParseResult::BadTable},
    {"section offset past the end", [](Bytes& b) { Put32(b, kEntry + 20, DWORD(b.size()) + 1); },
     SkinParseResult::BadSection},
    {"section size past the end", [](Bytes& b) { Put32(b, kEntry + 24, DWORD(b.size())); },
     SkinParseResult::BadSection},
    {"section offset plus size wraps",
     [](Bytes& b) {
       // Added in 32 bits, 0x100 + 0xFFFFFF80 wraps to 0x80, which looks like an end inside the
       // file. A bounds check on the plain sum would let this section through.
       Put32(b, kEntry + 20, 0x100);
       Put32(b, kEntry + 24, 0xFFFFFF80);
     },
     SkinParseResult::BadSection},
    {"name without its NUL", [](Bytes& b) { std::fill(b.begin() + 16, b.begin() + 32, 'A'); },
     SkinParseResult::BadSection},
    {"empty name", [](Bytes& b) { b[kEntry] = 0; }, SkinParseResult::BadSection},
    {"unknown section kind", [](Bytes& b) { Put16(b, kEntry + 16, 9); }, SkinParseResult::BadSection},
    {"record longer than its section", [](Bytes& b) { Put16(b, kDialogBody + 2, 0x7000); }, SkinParseResult::BadRecord},
    {"colour of three bytes", [](Bytes& b) { Put16(b, kDialogBody + 2, 3); }, SkinParseResult::BadRecord},
    {"section ends inside a record header", [](Bytes& b) { Put32(b, kEntry + 24, 2); }, SkinParseResult::BadRecord},
    {"unknown key is skipped", [](Bytes& b) { Put16(b, kDialogBody, 99); }, SkinParseResult::Ok},
    {"bitmap of 32 bits", [](Bytes& b) { Put16(b, kBandBody + 4, 32); }, SkinParseResult::BadBitmap},
    {"bitmap wider than its bytes", [](Bytes& b) { Put16(b, kBandBody, 257); }, SkinParseResult::BadBitmap},
    {"bitmap of no rows", [](Bytes& b) { Put16(b, kBandBody + 2, 0); }, SkinParseResult::BadBitmap},
    {"bitmap body shorter than its header", [](Bytes& b) { Put32(b, kBitmapEntry + 24, 6); },
     SkinParseResult::BadBitmap},
};

// The fixed offsets above hold for one layout of the skin. A resource that is not found has size 0
// and fails here too.
TEST(SkinFormat, TheProgramsSkinHasTheSizeItShips) { EXPECT_EQ(Resource("VOZORO").size(), 32214u); }

TEST(SkinFormat, DamagedSkinsAreRefusedAndLeaveTheResultUntouched) {
  const Bytes good = Resource("VOZORO");
  // The damages index into the bytes without checking, so an empty buffer must stop the test
  // before the loop.
  ASSERT_FALSE(good.empty());
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    // A fresh copy for each case, so that damages do not add up.
    Bytes bytes = good;
    damage.apply(bytes);
    Skin skin;
    // Indexing the map creates an empty section as a marker. A successful parse must replace the
    // old contents and drop it; a refused one must leave it in place.
    skin.sections["Previous"];
    SkinParseResult result = ParseSkin(bytes.data(), bytes.size(), skin);
    EXPECT_EQ(int(result), int(damage.expected));
    bool kept = skin.Section("Previous") != nullptr;
    EXPECT_EQ(kept, damage.expected != SkinParseResult::Ok);
  }
}

TEST(SkinFormat, NullDataIsRefused) {
  Skin skin;
  // The length given is 100, more than a header's 16 bytes, so the null pointer itself has to be
  // noticed.
  EXPECT_EQ(int(ParseSkin(nullptr, 100, skin)), int(SkinParseResult::TooShort));
}

TEST(SkinFormat, TheProgramsSkinHasADialogSectionWithButtonsAndABand) {
  Bytes bytes = Resource("VOZORO");
  Skin skin;
  ASSERT_EQ(int(ParseSkin(bytes.data(), bytes.size(), skin)), int(SkinParseResult::Ok));
  DialogLook look;
  ASSERT_TRUE(ResolveDialogLook(skin, "Dialog", look));
  EXPECT_TRUE(look.skinButtons);
  EXPECT_EQ(look.band.width, 256);
  EXPECT_EQ(look.band.height, 32);
  EXPECT_GT(look.bandHeight, 0);
  EXPECT_NE(look.backTop, look.backBottom);
  EXPECT_FALSE(ResolveDialogLook(skin, "NoSuchSection", look));
}

TEST(SkinFormat, HugeMetricsAreClamped) {
  Bytes bytes = Resource("VOZORO");
  // The Dialog section's fifth record is FrameWidth (key 5), its value after 4 records of 8 bytes.
  ASSERT_EQ(bytes[kDialogBody + 32], 5);
  // The value follows the record's 4 bytes of key and length: 4 * 8 + 4 = 36. The record stays
  // well formed, so the parse must succeed, and the limit shows only in the resolved look.
  Put32(bytes, kDialogBody + 36, 0xFFFFFFFF);
  Skin skin;
  ASSERT_EQ(int(ParseSkin(bytes.data(), bytes.size(), skin)), int(SkinParseResult::Ok));
  DialogLook look;
  ASSERT_TRUE(ResolveDialogLook(skin, "Dialog", look));
  EXPECT_LE(look.frameWidth, 16);
}

}  // namespace
