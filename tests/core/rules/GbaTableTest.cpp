// The GBA rule's table on real files, through the back end of the build: POSIX
// natively, Win32 under Wine. Whole and partial blocks, runs of either fill, reads
// larger than one copy chunk; into a new file, over the input, one trimmer for all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Backend.h"
#include "core/Trim.h"
#include "support/Scratch.h"

using namespace romtrim;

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

class GbaTable : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string input = dir / "game.gba";
  std::string output = dir / "game_Trim.gba";
  Trimmer trimmer{SystemFiles()};

  Fault Trim(const std::string& to) {
    TrimRequest request;
    request.kind = ImageKind::Gba;
    request.input = input;
    request.output = to;
    request.inPlace = to == input;
    TrimReport report;
    return trimmer.Trim(request, report);
  }
  void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)) << path; }
  void ExpectOnly(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);  // no working file left beside the output
  }
};

TEST_F(GbaTable, ANewFileKeepsTheBlocksBeforeTheTrailingFill) {
  for (const GbaCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    Write(input, c.image);
    EXPECT_EQ(Trim(output), ImageFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(c.image, c.kept)));
    EXPECT_TRUE(HoldsBytes(input, c.image));
    ExpectOnly({"game.gba", "game_Trim.gba"});
    std::remove(output.c_str());
  }
}

// One trimmer, and so one buffer, serves every trim in turn: nothing of one image's
// bytes reaches the next, whatever the order of sizes.
TEST_F(GbaTable, OneBufferServesEveryTrimInTurn) {
  std::vector<GbaCase> cases = Cases();
  const std::vector<GbaCase> reversed(cases.rbegin(), cases.rend());
  cases.insert(cases.end(), reversed.begin(), reversed.end());
  for (const GbaCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    Write(input, c.image);
    const bool overWrite = c.image.size() % 2 == 1;
    EXPECT_EQ(Trim(overWrite ? input : output), ImageFault::None);
    EXPECT_TRUE(HoldsBytes(overWrite ? input : output, Head(c.image, c.kept)));
    std::remove(output.c_str());
  }
  ExpectOnly({"game.gba"});
}

TEST_F(GbaTable, OverTheInputCutsItWhereItStands) {
  for (const GbaCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + " (" + SystemFilesName() + ")");
    Write(input, c.image);
    const uint64_t identity = FileNumber(input);
    ASSERT_NE(identity, 0u);
    EXPECT_EQ(Trim(input), ImageFault::None);
    EXPECT_TRUE(HoldsBytes(input, Head(c.image, c.kept)));
    EXPECT_EQ(FileNumber(input), identity);
    ExpectOnly({"game.gba"});
  }
}

}  // namespace
