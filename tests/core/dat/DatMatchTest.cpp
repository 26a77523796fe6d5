// The DAT rules over images in memory: which rom an image is, in which form, and what
// a hostile DAT costs. The roms' hashes are those of the whole padded images, hashed
// as bytes, apart from the combining the rules do.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/DatMatch.h"
#include "hash/SystemHashes.h"
#include "support/Images.h"

using namespace romtrim;

namespace {

std::string Digest(HashKind kind, const Bytes& bytes) {
  std::unique_ptr<Hasher> hasher = SystemHashes().Start(kind);
  std::string hex;
  hasher->Update(bytes.data(), bytes.size());
  hasher->Finish(hex);
  return hex;
}

uint32_t Crc(const Bytes& bytes) { return SystemHashes().Crc32(0, bytes.data(), bytes.size()); }

// Hashes each padded form by building it whole.
class MemoryDigests : public ImageDigests {
 public:
  explicit MemoryDigests(Bytes bytes) : m_bytes(std::move(bytes)) {}
  uint64_t Length() const override { return m_bytes.size(); }
  Fault Crc32(uint64_t prefix, uint32_t& crc) override {
    crc = Crc(Bytes(m_bytes.begin(), m_bytes.begin() + prefix));
    return ImageFault::None;
  }
  Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override {
    Bytes form(m_bytes.begin(), m_bytes.begin() + prefix);
    form.resize(size, fill);
    hex = Digest(kind, form);
    return ImageFault::None;
  }

 private:
  Bytes m_bytes;
};

Bytes Padded(size_t data, size_t length, uint8_t fill, uint32_t seed) {
  Bytes bytes = Pattern(length, seed);
  std::fill(bytes.begin() + data, bytes.end(), fill);
  return bytes;
}

DatRom Rom(const std::string& game, const Bytes& full) {
  DatRom rom;
  rom.game = game;
  rom.size = full.size();
  rom.crc32 = Crc(full);
  rom.sha1 = Digest(HashKind::Sha1, full);
  return rom;
}

const Bytes kFf = Padded(3000, 0x10000, 0xFF, 1);
const Bytes kZero = Padded(3000, 0x10000, 0x00, 2);
const Bytes kMixed = [] {
  Bytes bytes = Padded(3000, 0x10000, 0xFF, 3);
  std::fill(bytes.begin() + 0x8000, bytes.end(), 0x00);
  return bytes;
}();

class DatMatchTest : public ::testing::Test {
 protected:
  DatIndex index;
  void SetUp() override {
    index.AddDat("test");
    index.Add(Rom("ff", kFf));
    index.Add(Rom("zero", kZero));
    index.Add(Rom("mixed", kMixed));
    DatRom small = Rom("other size", Pattern(0x800, 9));
    index.Add(small);
    index.Seal();
  }
  DatMatch Find(const Bytes& image) {
    MemoryDigests digests(image);
    DatMatch match;
    EXPECT_EQ(FindInDat(index, FillRunCrc(), digests, "", match), ImageFault::None);
    return match;
  }
};

TEST_F(DatMatchTest, AsItIsOrReFilledToTheRomsSize) {
  struct Case {
    Bytes image;
    DatForm form;
    const char* game;
    uint8_t fill;
  };
  const Case cases[] = {
      {kFf, DatForm::Exact, "ff", 0xFF},
      {Head(kFf, 3000), DatForm::Trimmed, "ff", 0xFF},
      {Head(kFf, 0x1000), DatForm::Trimmed, "ff", 0xFF},  // a trim that kept some fill
      {Head(kZero, 3000), DatForm::Trimmed, "zero", 0x00},
      {Head(kMixed, 0x8000), DatForm::Trimmed, "mixed", 0x00},
      {Head(kMixed, 3000), DatForm::None, "", 0xFF},  // no one fill makes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.image.size()));
    const DatMatch match = Find(c.image);
    EXPECT_EQ(match.form, c.form);
    if (c.form == DatForm::None) {
      EXPECT_EQ(match.rom, nullptr);
      EXPECT_EQ(match.crc32, Crc(c.image));  // the image as it is
      EXPECT_EQ(match.sha1, Digest(HashKind::Sha1, c.image));
      continue;
    }
    ASSERT_NE(match.rom, nullptr);
    EXPECT_EQ(match.rom->game, c.game);
    EXPECT_EQ(match.fullSize, 0x10000u);
    EXPECT_EQ(match.fill, c.fill);
    EXPECT_EQ(match.crc32, match.rom->crc32);
    EXPECT_EQ(match.sha1, match.rom->sha1);
  }
}

TEST_F(DatMatchTest, TheStrongestHashTheRomListsDecides) {
  const Bytes image = Pattern(0x800, 4);
  struct Case {
    const char* name;
    std::string md5, sha1, sha256;
    bool matches;
  };
  const std::string wrong(40, '0');
  const Case cases[] = {
      {"crc only", "", "", "", true},
      {"sha1", "", Digest(HashKind::Sha1, image), "", true},
      {"sha1 differs", "", wrong, "", false},
      {"sha256 over a wrong sha1", "", wrong, Digest(HashKind::Sha256, image), true},
      {"sha256 differs", "", Digest(HashKind::Sha1, image), std::string(64, '0'), false},
      {"md5", Digest(HashKind::Md5, image), "", "", true},
      {"md5 differs", std::string(32, '0'), "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatIndex one;
    DatRom rom;
    rom.size = image.size();
    rom.crc32 = Crc(image);  // as a rom of another image with the same CRC-32 would
    rom.md5 = c.md5;
    rom.sha1 = c.sha1;
    rom.sha256 = c.sha256;
    one.Add(rom);
    one.Seal();
    MemoryDigests digests(image);
    DatMatch match;
    ASSERT_EQ(FindInDat(one, FillRunCrc(), digests, "", match), ImageFault::None);
    EXPECT_EQ(match.form, c.matches ? DatForm::Exact : DatForm::None);
  }
}

// Hostile DATs: many roms of one size and CRC-32 whose stronger hashes differ cost
// one hash of that padded form, not one each; a rom past the largest image the
// program takes is no candidate (its padding is never hashed).
TEST(DatMatchHostile, EachPaddedFormIsHashedOnceAndHugeRomsAreNoCandidates) {
  struct Counting : MemoryDigests {
    using MemoryDigests::MemoryDigests;
    Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override {
      if (size > Length()) ++padded[static_cast<int>(kind)];
      if (size > (1u << 20)) return ImageFault::ReadError;  // too large to build in memory
      return MemoryDigests::Hash(kind, prefix, fill, size, hex);
    }
    int padded[3] = {0, 0, 0};
  };
  const Bytes image = Head(kFf, 3000);
  DatIndex index;
  for (int i = 0; i < 1000; ++i) {
    DatRom rom = Rom("wrong sha1 " + std::to_string(i), kFf);
    rom.sha1 = std::string(40, "0123456789"[i % 10]);
    index.Add(rom);
    if (i % 2 == 0) {
      rom.sha256 = std::string(64, 'a');  // and some with a wrong sha256 too
      index.Add(rom);
    }
  }
  // "0123456789abcdef" padded with 0xFF to 4 GiB (Python's zlib.crc32): one byte too
  // large. Its CRC-32 would make it a candidate.
  DatRom huge;
  huge.size = 1ull << 32;
  huge.crc32 = 0x139703d8;
  index.Add(huge);
  index.Seal();
  {
    Counting digests(image);
    DatMatch match;
    ASSERT_EQ(FindInDat(index, FillRunCrc(), digests, "", match), ImageFault::None);
    EXPECT_EQ(match.form, DatForm::None);
    EXPECT_EQ(digests.padded[static_cast<int>(HashKind::Sha1)], 1);
    EXPECT_EQ(digests.padded[static_cast<int>(HashKind::Sha256)], 1);
  }
  const std::string text = "0123456789abcdef";
  Counting digests(Bytes(text.begin(), text.end()));
  DatMatch match;
  ASSERT_EQ(FindInDat(index, FillRunCrc(), digests, "", match), ImageFault::None);
  EXPECT_EQ(match.form, DatForm::None);
  EXPECT_EQ(digests.padded[static_cast<int>(HashKind::Sha1)], 0);
}

TEST(DatChoice, ARomIsNamedAsTheFileButForCaseAndTheTrimSuffix) {
  const struct {
    const char* rom;
    const char* file;
    bool named;
  } cases[] = {
      {"game.nds", "game.nds", true},
      {"Game (Europe).nds", "GAME (europe).NDS", true},
      {"game.nds", "game_Trim.nds", true},
      {"game.nds", "game_trim.NDS", true},
      {"game.nds", "game_Restored.nds", false},
      {"game.nds", "gam.nds", false},
      {"game_Trim.nds", "game_Trim.nds", true},
      {"game.nds", "_Trim.nds", false},
      {"", "", false},
      {"game", "game_Trim", true},
      {"Ωmega.nds", "ωMEGA.nds", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) EXPECT_EQ(IsRomNamed(c.rom, c.file), c.named) << c.rom << " / " << c.file;
}

// Of several roms: the one named as the file, then the first added (the DATs' order,
// then each DAT's); restore refuses when the roms left restore to different bytes.
TEST(DatChoice, TheNamedRomThenTheFirstAndRestoreRefusesASplit) {
  const Bytes image = Head(kFf, 3000);
  DatIndex index;
  index.AddDat("first");
  DatRom big = Rom("Big", [&] {
    Bytes full = Head(kFf, 3000);
    full.resize(0x20000, 0xFF);
    return full;
  }());
  big.name = "Big.nds";
  index.Add(big);
  index.AddDat("second");
  DatRom small = Rom("Small", kFf);
  small.name = "Small.nds";
  index.Add(small);
  DatRom again = Rom("Again", kFf);
  again.name = "Again.nds";
  index.Add(again);
  index.Seal();
  const struct {
    const char* file;
    const char* chosen;
    size_t conflicting;  // the roms named in restore's refusal
  } cases[] = {
      {"x.nds", "Big", 3},             // none named: the first DAT's; all three left
      {"small_Trim.nds", "Small", 0},  // named: Small alone is left
      {"AGAIN.nds", "Again", 0},
      {"Big.nds", "Big", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MemoryDigests digests(image);
    DatMatch match;
    ASSERT_EQ(RestoreTarget(index, FillRunCrc(), digests, c.file, match), ImageFault::None);
    ASSERT_NE(match.rom, nullptr);
    EXPECT_EQ(match.rom->game, c.chosen);
    EXPECT_EQ(match.all.size(), 3u);
    EXPECT_EQ(match.all.front().rom, match.rom);
    EXPECT_EQ(match.conflicting.size(), c.conflicting);
  }
  // Two roms of the same bytes restore alike: the first is chosen, nothing refused.
  DatIndex twins;
  twins.AddDat("one");
  twins.Add(small);
  twins.AddDat("two");
  twins.Add(again);
  twins.Seal();
  MemoryDigests digests(image);
  DatMatch match;
  ASSERT_EQ(RestoreTarget(twins, FillRunCrc(), digests, "x.nds", match), ImageFault::None);
  ASSERT_NE(match.rom, nullptr);
  EXPECT_EQ(match.rom->game, "Small");
  EXPECT_EQ(match.all.size(), 2u);
  EXPECT_TRUE(match.conflicting.empty());
}

TEST(DatIndex, FindsBySizeAndCrcInTheOrderAdded) {
  DatIndex index;
  for (uint32_t i = 0; i < 1000; ++i) {
    DatRom rom;
    rom.size = 1024u << (i % 7);
    rom.crc32 = i * 2654435761u;
    rom.game = std::to_string(i);
    index.Add(rom);
  }
  DatRom twin;
  twin.size = 1024u << (7 % 7);
  twin.crc32 = 7 * 2654435761u;
  twin.game = "twin";
  index.Add(twin);
  index.Seal();
  const DatIndex::Range range = index.Find(1024, 7 * 2654435761u);
  ASSERT_EQ(range.second - range.first, 2);
  EXPECT_EQ(range.first[0].game, "7");
  EXPECT_EQ(range.first[1].game, "twin");
  EXPECT_EQ(index.Find(2048, 7 * 2654435761u).first, nullptr);
  EXPECT_EQ(index.Sizes(), (std::vector<uint64_t>{1024, 2048, 4096, 8192, 16384, 32768, 65536}));
}

}  // namespace
