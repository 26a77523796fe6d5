#include <cstring>

#include "TrimImages.h"
#include "batch/DialogTrim.h"
#include "support/OneTrim.h"

namespace {

const size_t kKiB = 1024;

// Data blocks first, then runs of fill: {length in bytes, fill byte} in order.
struct Run {
  size_t length;
  int fill;  // -1: pattern data whose last byte is neither 0xFF nor 0x00
};

Bytes Image(std::initializer_list<Run> runs) {
  Bytes image;
  for (const Run& run : runs) {
    const Bytes part = run.fill < 0 ? Pattern(run.length, static_cast<uint32_t>(image.size()))
                                    : Bytes(run.length, static_cast<uint8_t>(run.fill));
    image.insert(image.end(), part.begin(), part.end());
  }
  return image;
}

struct GbaCase {
  const char* name;
  Bytes image;
  size_t kept;
};

std::vector<GbaCase> Cases() {
  Bytes oddByte = Image({{8 * kKiB, -1}, {4 * kKiB, 0xFF}});
  oddByte[oddByte.size() - 600] = 0x00;  // one byte that is not fill in the last block
  return {
      {"data then 0xFF", Image({{3000000, -1}, {4194304 - 3000000, 0xFF}}), 3000320},
      {"data then 0x00", Image({{3000000, -1}, {4194304 - 3000000, 0x00}}), 3000320},
      {"0x00 run then 0xFF run", Image({{3000 * kKiB, -1}, {500 * kKiB, 0x00}, {596 * kKiB, 0xFF}}), 3584000},
      {"0xFF run then 0x00 run", Image({{3000 * kKiB, -1}, {500 * kKiB, 0xFF}, {596 * kKiB, 0x00}}), 3584000},
      {"one block of 0xFF", Image({{kKiB, 0xFF}}), kKiB},
      {"one block of 0x00", Image({{kKiB, 0x00}}), kKiB},
      {"one block of data", Image({{kKiB, -1}}), kKiB},
      {"no fill at the end", Image({{40 * kKiB, -1}}), 40 * kKiB},
      {"single odd byte in the last block", oddByte, oddByte.size()},
      {"16 KiB of 0xFF", Image({{16 * kKiB, 0xFF}}), kKiB},
      {"16 KiB of 0x00", Image({{16 * kKiB, 0x00}}), kKiB},
      {"two whole copy chunks kept", Image({{2048 * kKiB, -1}, {1024 * kKiB, 0xFF}}), 2048 * kKiB},
      {"fill over more than one large read", Image({{5 * kKiB, -1}, {3 * 1024 * kKiB + 7 * kKiB, 0xFF}}), 5 * kKiB},
      {"partial last block of 0xFF", Image({{3 * kKiB, -1}, {100, 0xFF}}), 3 * kKiB},
      {"partial last block of 0x00", Image({{3 * kKiB, -1}, {100, 0x00}}), 3 * kKiB},
      {"partial last block of data", Image({{3 * kKiB + 100, -1}}), 3 * kKiB + 100},
      {"data ends inside the last full block", Image({{3 * kKiB + 10, -1}, {2 * kKiB + 90, 0xFF}}), 4 * kKiB},
      {"data then 0xFF ending in a partial block", Image({{2 * kKiB + 10, -1}, {4 * kKiB, 0xFF}, {5, 0xFF}}), 3 * kKiB},
      {"only a partial block", Image({{500, 0xFF}}), 500},
      {"one block and a partial block of 0x00", Image({{kKiB, -1}, {1, 0x00}}), kKiB},
      {"empty", Bytes(), 0},
  };
}

class GbaTrimTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string input = dir / "game.gba";
  std::string output = dir / "game_Trim.gba";

  void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteBytes(path, bytes)) << path; }
  void ExpectOnly(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);  // no temporary file left beside the output
  }
};

TEST_F(GbaTrimTest, NewFileKeepsTheBlocksBeforeTheTrailingFill) {
  for (const GbaCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).fault, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(c.image, c.kept)));
    EXPECT_TRUE(HoldsBytes(input, c.image));
    ExpectOnly({"game.gba", "game_Trim.gba"});
  }
}

// A batch lends one trimmer, and so one buffer, to every trim: nothing of one image's
// bytes reaches the next, whatever the order of sizes.
TEST_F(GbaTrimTest, OneBufferServesEveryTrimInTurn) {
  Trimmer trimmer(DialogFiles());
  std::vector<GbaCase> cases = Cases();
  const std::vector<GbaCase> reversed(cases.rbegin(), cases.rend());
  cases.insert(cases.end(), reversed.begin(), reversed.end());
  for (const GbaCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    const bool overWrite = c.image.size() % 2 == 1;
    EXPECT_EQ(TrimGbaImage(input.c_str(), (overWrite ? input : output).c_str(), trimmer, overWrite).fault,
              ImageFault::None);
    EXPECT_TRUE(HoldsBytes(overWrite ? input : output, Head(c.image, c.kept)));
    DeleteFileA(output.c_str());
  }
  ExpectOnly({"game.gba"});
}

TEST_F(GbaTrimTest, OverWriteCutsTheInputWhereItStands) {
  for (const GbaCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    const ULONGLONG index = FileIndex(input);
    EXPECT_EQ(TrimGbaAlone(input.c_str(), input.c_str()).fault, ImageFault::None);
    EXPECT_TRUE(HoldsBytes(input, Head(c.image, c.kept)));
    EXPECT_EQ(FileIndex(input), index);
    ExpectOnly({"game.gba"});
  }
}

TEST_F(GbaTrimTest, AProtectedOutputIsRefusedAndKeptAsItWas) {
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  const Bytes image = Image({{4 * kKiB, -1}, {4 * kKiB, 0xFF}});
  const Bytes old(6 * kKiB, 0xEE);
  const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         // Wine cannot keep hidden or system on a read-only file: not combined.
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const DWORD attributes : cases) {
    SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << attributes);
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !readOnlyEnforced) continue;
    Write(input, image);
    Write(output, old);
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), attributes));
    ASSERT_TRUE(SetFileAttributesA(input.c_str(), attributes));
    EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).fault, ImageFault::OutputProtected);
    EXPECT_TRUE(HoldsBytes(output, old));
    EXPECT_EQ(Attributes(output) & kProtectedAttributes, attributes);
    EXPECT_EQ(TrimGbaAlone(input.c_str(), input.c_str()).fault, ImageFault::OutputProtected);
    EXPECT_TRUE(HoldsBytes(input, image));
    EXPECT_EQ(Attributes(input) & kProtectedAttributes, attributes);
    ExpectOnly({"game.gba", "game_Trim.gba"});
    SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  if (!readOnlyEnforced) GTEST_SKIP() << "read-only is not enforced for this user (root)";
}

TEST_F(GbaTrimTest, AnExistingPlainOutputIsReplaced) {
  const Bytes image = Image({{4 * kKiB, -1}, {4 * kKiB, 0x00}});
  Write(input, image);
  Write(output, Bytes(20 * kKiB, 0xEE));
  EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).fault, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 4 * kKiB)));
  ExpectOnly({"game.gba", "game_Trim.gba"});
}

TEST_F(GbaTrimTest, AnOutputHeldOpenFailsAndStaysUnchanged) {
  const Bytes old(3 * kKiB, 0xEE);
  Write(input, Image({{4 * kKiB, -1}, {4 * kKiB, 0xFF}}));
  Write(output, old);
  {
    HeldOpen holder(output);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).fault, ImageFault::OutputOpen);
  }
  EXPECT_TRUE(HoldsBytes(output, old));
  ExpectOnly({"game.gba", "game_Trim.gba"});
}

TEST_F(GbaTrimTest, MissingInputOrFolderFailsAndCreatesNothing) {
  EXPECT_EQ(TrimGbaAlone(input.c_str(), output.c_str()).fault, ImageFault::InputOpen);
  EXPECT_EQ(TrimGbaAlone(input.c_str(), input.c_str()).fault, ImageFault::InputOpen);
  ExpectOnly({});
  Write(input, Image({{2 * kKiB, -1}}));
  const std::string nowhere = dir / "missing\\game_Trim.gba";
  EXPECT_EQ(TrimGbaAlone(input.c_str(), nowhere.c_str()).fault, ImageFault::OutputOpen);
  ExpectOnly({"game.gba"});
}

}  // namespace
