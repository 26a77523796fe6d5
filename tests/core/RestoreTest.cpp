// Restore on real files through the back end of the build: one table of images, each
// padded into a new file and over itself, and the refusals that leave every file as
// it was.
#include <gtest/gtest.h>

#include "Backend.h"
#include "core/Restore.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

// Both units are 32-bit, which is wide enough for the sizes built from them here, 2 MiB being the
// largest.
const uint32_t KIB = 1024;
const uint32_t MIB = 1u << 20;

// A trimmed DS image: all of it used.
Bytes DsImage(size_t length, uint8_t capacityCode) {
  return FilledDsImage(length, static_cast<uint32_t>(length), 0x00, capacityCode, 3);
}

// The image is taken by value, so the caller's copy stays as it was. resize appends fill up to
// length and would cut a longer image, so length must be no less than the image's own.
Bytes Padded(Bytes image, size_t length, uint8_t fill) {
  image.resize(length, fill);
  return image;
}

// One row drives two restores of its image. A gbaSize of 0 asks for no particular size, and the
// GBA rows then expect guessed; a row with a fault expects a padded of 0.
struct PadCase {
  const char* name;
  ImageKind kind;
  Bytes image;
  uint8_t fill;
  uint64_t gbaSize;
  ImageFault fault;
  uint64_t padded;  // the size the report gives; the files are checked against it
  bool guessed;
};

// A DS row's size is 128 KiB shifted left by the capacity code: 0 gives 128 KiB, 4 gives 2 MiB and
// 14 gives 2 GiB. An image of 0x30000 bytes (192 KiB) is thus too long for code 0. A GBA image of
// 5000 bytes goes to 8192, and one of exactly 8192 stays there but still counts as guessed.
std::vector<PadCase> PadCases() {
  const ImageFault none = ImageFault::None;
  return {
      {"DS to 128 KiB with 0xFF", ImageKind::Nds, DsImage(0x9000, 0), 0xFF, 0, none, 128 * KIB, false},
      {"DS with 0x00", ImageKind::Nds, DsImage(0x9000, 0), 0x00, 0, none, 128 * KIB, false},
      {"DS across copy chunks", ImageKind::Nds, DsImage(MIB + 0x2A4, 4), 0xFF, 0, none, 2 * MIB, false},
      {"DS already full", ImageKind::Nds, DsImage(128 * KIB, 0), 0xFF, 0, none, 128 * KIB, false},
      {"DS capacity below the image", ImageKind::Nds, DsImage(0x30000, 0), 0xFF, 0, ImageFault::CapacityBelowImage, 0,
       false},
      {"DS capacity of 2 GiB", ImageKind::Nds, DsImage(0x9000, 14), 0xFF, 0, ImageFault::CapacityOverLimit, 0, false},
      {"DS capacity byte 0xFF", ImageKind::Nds, DsImage(0x9000, 0xFF), 0xFF, 0, ImageFault::CapacityOverLimit, 0,
       false},
      {"not a DS image", ImageKind::Nds, Bytes(0x9000, 0xFF), 0xFF, 0, ImageFault::NotDsImage, 0, false},
      {"GBA to the next power of two", ImageKind::Gba, Pattern(5000), 0xFF, 0, none, 8 * KIB, true},
      {"GBA at a power of two", ImageKind::Gba, Pattern(8 * KIB), 0xFF, 0, none, 8 * KIB, true},
      {"GBA to the size asked for", ImageKind::Gba, Pattern(5000), 0x00, 0x3000, none, 0x3000, false},
      {"GBA size below the image", ImageKind::Gba, Pattern(5000), 0xFF, 4096, ImageFault::SizeBelowImage, 0, false},
      {"GBA size over 1 GiB", ImageKind::Gba, Pattern(5000), 0xFF, (1ull << 30) + 1, ImageFault::SizeOverLimit, 0,
       false},
      {"empty GBA", ImageKind::Gba, Bytes(), 0xFF, 0, ImageFault::EmptyImage, 0, true},
  };
}

class CoreRestore : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and both paths are made from dir, so dir has
  // to come before them.
  ScratchFolder dir;
  std::string input = dir / "game.img";
  std::string output = dir / "game_Restored.img";
  Restorer restorer{SystemFiles()};

  Fault Restore(const PadCase& c, const std::string& to, RestoreReport& report, bool replace = false,
                bool plan = false) {
    RestoreRequest request;
    request.kind = c.kind;
    request.input = input;
    request.output = to;
    // Worked out from the path, so a test asks for a restore over the input by passing input as
    // to.
    request.inPlace = to == input;
    request.fill = c.fill;
    request.gbaSize = c.gbaSize;
    request.replaceExisting = replace;
    return restorer.Restore(request, report, plan);
  }
  Bytes Content(const std::string& path) {
    Bytes bytes;
    // A fatal assertion cannot stand in a function that returns a value, so a failed read marks
    // the test as failed and the run goes on.
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
    return bytes;
  }
};

void ExpectFault(const Fault& actual, ImageFault expected) { EXPECT_EQ(actual.kind, expected); }

// The new file comes before the restore in place, because the latter changes the input that both
// read. Each row starts by writing its image afresh.
TEST_F(CoreRestore, EachCaseIntoANewFileAndOverItsInput) {
  for (const PadCase& c : PadCases()) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    ASSERT_TRUE(WriteFileBytes(input, c.image));
    // An image already at its padded size is a success that writes nothing: 128 KiB at capacity
    // code 0 expects None, no output and a false written.
    const bool pads = c.fault == ImageFault::None && c.padded != c.image.size();
    const Bytes expected = pads ? Padded(c.image, c.padded, c.fill) : c.image;
    RestoreReport report;
    ExpectFault(Restore(c, output, report), c.fault);
    EXPECT_EQ(report.padded, c.padded);
    EXPECT_EQ(report.guessed, c.guessed);
    EXPECT_EQ(report.written, pads);
    EXPECT_EQ(Content(input), c.image);
    const std::vector<std::string> both{"game.img", "game_Restored.img"};
    // The whole folder is compared, so a leftover working file fails the row just as a missing or
    // unwanted output does.
    EXPECT_EQ(dir.List(), pads ? both : std::vector<std::string>{"game.img"});
    if (pads) {
      EXPECT_EQ(Content(output), expected);
    }
    // The listing after the restore in place expects the input alone, and an output left here
    // would also stop the next row with OutputExists. Where nothing was written the removal fails,
    // which does no harm.
    std::remove(output.c_str());

    ExpectFault(Restore(c, input, report), c.fault);
    EXPECT_TRUE(report.inPlace);
    EXPECT_EQ(Content(input), expected);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
  }
}

TEST_F(CoreRestore, AnExistingOutputIsReplacedOnlyWhenAskedAndNeverWhenReadOnly) {
  const PadCase c{"DS", ImageKind::Nds, DsImage(0x9000, 0), 0xFF, 0, {}, 128 * KIB, false};
  // Content that no restore of this image gives, so a kept output cannot be taken for a replaced
  // one.
  const Bytes old(100, 0xEE);
  ASSERT_TRUE(WriteFileBytes(input, c.image));
  ASSERT_TRUE(WriteFileBytes(output, old));
  RestoreReport report;
  ExpectFault(Restore(c, output, report), ImageFault::OutputExists);
  EXPECT_EQ(Content(output), old);
  ASSERT_TRUE(SetReadOnly(output, true));
  // Here replace is true: asking for replacement does not override the read-only mark.
  ExpectFault(Restore(c, output, report, true), ImageFault::OutputProtected);
  EXPECT_EQ(Content(output), old);
  ASSERT_TRUE(SetReadOnly(output, false));
  ExpectFault(Restore(c, output, report, true), ImageFault::None);
  EXPECT_EQ(Content(output), Padded(c.image, 128 * KIB, 0xFF));
  // A read-only input is not extended where it stands.
  ASSERT_TRUE(SetReadOnly(input, true));
  ExpectFault(Restore(c, input, report), ImageFault::OutputProtected);
  EXPECT_EQ(Content(input), c.image);
  ASSERT_TRUE(SetReadOnly(input, false));
}

TEST_F(CoreRestore, APlanReportsAndTouchesNothing) {
  const PadCase c{"GBA", ImageKind::Gba, Pattern(5000), 0xFF, 0, {}, 8 * KIB, true};
  ASSERT_TRUE(WriteFileBytes(input, c.image));
  RestoreReport report;
  ExpectFault(Restore(c, output, report, false, true), ImageFault::None);
  EXPECT_EQ(report.length, 5000u);
  EXPECT_EQ(report.padded, 8 * KIB);
  EXPECT_FALSE(report.written);
  // The plan in place must leave the input at its 5000 bytes, though the size it works out is
  // 8192.
  ExpectFault(Restore(c, input, report, false, true), ImageFault::None);
  EXPECT_EQ(Content(input), c.image);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"game.img"});
}

}  // namespace
