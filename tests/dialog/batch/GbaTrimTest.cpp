// The dialog's GBA trim: its policy for a protected, existing or held output and for
// missing files. The rule's table runs in tests/core (GbaTableTest) over both back ends.
#include "TrimImages.h"
#include "batch/DialogTrim.h"
#include "support/OneTrim.h"

using namespace romtrim;

namespace {

const size_t kKiB = 1024;

// The first data bytes are kept content, the rest up to length is fill: Image(4 * kKiB, 8 * kKiB,
// 0xFF) trims to 4 KiB.
Bytes Image(size_t data, size_t length, uint8_t fill) { return FilledGbaImage(data, length, fill); }

class GbaTrimTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string input = dir / "game.gba";
  std::string output = dir / "game_Trim.gba";

  void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)) << path; }
  void ExpectOnly(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);  // no working file left beside the output
  }
};

TEST_F(GbaTrimTest, AProtectedOutputIsRefusedAndKeptAsItWas) {
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  const Bytes image = Image(4 * kKiB, 8 * kKiB, 0xFF);
  const Bytes old(6 * kKiB, 0xEE);
  const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         // Wine cannot keep hidden or system on a read-only file: not combined.
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const DWORD attributes : cases) {
    SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << attributes);
    // Without enforcement only the read-only case is passed over; the hidden and system ones still
    // run.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !readOnlyEnforced) continue;
    Write(input, image);
    Write(output, old);
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), attributes));
    // The input is protected too because the second trim below uses it as its own output.
    ASSERT_TRUE(SetFileAttributesA(input.c_str(), attributes));
    EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).kind, ImageFault::OutputProtected);
    EXPECT_TRUE(HoldsBytes(output, old));
    // Masked, since the file may carry other bits, such as archive.
    EXPECT_EQ(Attributes(output) & kProtectedAttributes, attributes);
    EXPECT_EQ(TrimGbaAlone(input.c_str(), input.c_str()).kind, ImageFault::OutputProtected);
    EXPECT_TRUE(HoldsBytes(input, image));
    EXPECT_EQ(Attributes(input) & kProtectedAttributes, attributes);
    ExpectOnly({"game.gba", "game_Trim.gba"});
    // Cleared so that the next round's Write can replace both files; a read-only file cannot be
    // opened for writing.
    SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // GTEST_SKIP returns from the test, so it stands after the loop, where the other cases have been
  // checked.
  if (!readOnlyEnforced) GTEST_SKIP() << "read-only is not enforced for this user (root)";
}

TEST_F(GbaTrimTest, AnExistingPlainOutputIsReplaced) {
  const Bytes image = Image(4 * kKiB, 8 * kKiB, 0x00);
  Write(input, image);
  // 20 KiB of old data under a 4 KiB result: an old tail left in place would make HoldsBytes fail.
  Write(output, Bytes(20 * kKiB, 0xEE));
  EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 4 * kKiB)));
  ExpectOnly({"game.gba", "game_Trim.gba"});
}

TEST_F(GbaTrimTest, AnOutputHeldOpenFailsAndStaysUnchanged) {
  const Bytes old(3 * kKiB, 0xEE);
  Write(input, Image(4 * kKiB, 8 * kKiB, 0xFF));
  Write(output, old);
  {
    // The inner block ends the hold before HoldsBytes reads the file.
    HeldOpen holder(output);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).kind, ImageFault::OutputOpen);
  }
  EXPECT_TRUE(HoldsBytes(output, old));
  ExpectOnly({"game.gba", "game_Trim.gba"});
}

TEST_F(GbaTrimTest, MissingInputOrFolderFailsAndCreatesNothing) {
  EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).kind, ImageFault::InputOpen);
  // One path is both input and output here, and the missing file is still told as an input fault.
  EXPECT_EQ(TrimGbaAlone(input.c_str(), input.c_str()).kind, ImageFault::InputOpen);
  ExpectOnly({});
  Write(input, Image(2 * kKiB, 2 * kKiB, 0xFF));
  // Now the input exists and only the output's folder is missing, so the fault moves to the
  // output; the folder is not created.
  const std::string nowhere = dir / "missing\\game_Trim.gba";
  EXPECT_EQ(TrimGbaAlone(input.c_str(), nowhere.c_str()).kind, ImageFault::OutputOpen);
  ExpectOnly({"game.gba"});
}

}  // namespace
