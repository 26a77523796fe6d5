/*
 * Runs TrimNdsImage on real files and checks the fault it returns, the bytes left in input and
 * output, and the names in the folder. gtest builds a new fixture for each test, so tests share no
 * files; the loops inside a test do reuse the same two paths, and one round's files are there when
 * the next begins. A trim goes either into a separate output or, when the input is named as both
 * paths, into the input itself. The failure tests also check that what stood there before is
 * unchanged.
 */
#include "TrimImages.h"
#include "batch/JobTable.h"
#include "trim/NdsTrim.h"

namespace {

class NdsTrimTest : public ::testing::Test {
 protected:
  // Has to stay ahead of input and output: members are initialised in the order of their
  // declaration, and both paths are built from dir.
  TempDir dir;
  std::string input = dir / "game.nds";
  std::string output = dir / "game_Trim.nds";

  void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteBytes(path, bytes)) << path; }
  void ExpectOnly(std::vector<std::string> names) {
    // Comparing vectors depends on order; sorting here lets a caller give the names in any order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.List(), names);  // no temporary file left beside the output
  }
};

// length is the size of the input file, usedSize the size its header states. No case has usedSize
// above length, as that is a fault and not a trim.
struct ChunkCase {
  size_t length;
  uint32_t usedSize;
};

// Across the chunks of a copy into a new file, and over the input.
const ChunkCase kChunkCases[] = {
    {0x1000, 0},          {0x1000, 0x100},      {0x40000, 0x40000},   {0x80000, 0x40000},   {0x80000, 0x40001},
    {0x40001, 0x40001},   {0x7A1300, 0x7A1234}, {0x800000, 0x800000}, {0x84, 0x84},         {0x300000, 0x0FFFFF},
    {0x300000, 0x100000}, {0x300000, 0x100001}, {0x300000, 0x200000}, {0x300000, 0x2A12A4}, {0x2A12A4, 0x2A12A4},
};

// The output is not deleted between rounds, so from the second case on the trim replaces an
// existing file. After the 0x800000 case comes the 0x84 one: the output has to shrink from 8 MiB
// to 132 bytes, and any old tail would show.
TEST_F(NdsTrimTest, NewFileHoldsTheUsedBytes) {
  for (const auto& c : kChunkCases) {
    SCOPED_TRACE(testing::Message() << "L=0x" << std::hex << c.length << " U=0x" << c.usedSize);
    const Bytes image = NdsImage(c.length, c.usedSize);
    Write(input, image);
    EXPECT_EQ(TrimNdsImage(input.c_str(), output.c_str()).fault, TrimFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(image, c.usedSize)));
    EXPECT_TRUE(HoldsBytes(input, image));
    ExpectOnly({"game.nds", "game_Trim.nds"});
  }
}

TEST_F(NdsTrimTest, OverWriteCutsTheInputWhereItStands) {
  for (const auto& c : kChunkCases) {
    SCOPED_TRACE(testing::Message() << "L=0x" << std::hex << c.length << " U=0x" << c.usedSize);
    const Bytes image = NdsImage(c.length, c.usedSize);
    Write(input, image);
    // Read after Write, so that the index compared below is that of the file the trim was given.
    const ULONGLONG index = FileIndex(input);
    EXPECT_EQ(TrimNdsImage(input.c_str(), input.c_str()).fault, TrimFault::None);
    EXPECT_TRUE(HoldsBytes(input, Head(image, c.usedSize)));
    EXPECT_EQ(FileIndex(input), index);  // the same file, not a rewritten copy
    ExpectOnly({"game.nds"});
  }
}

TEST_F(NdsTrimTest, AnotherPathToTheInputIsTrimmedInPlace) {
  const Bytes image = NdsImage(0x3000, 0x1000);
  Write(input, image);
  // Differs from input as text, by the "." step and the upper case, yet names the same file, so
  // comparing strings would miss it. The listing must still show game.nds in lower case.
  const std::string samePath = dir.path() + "\\.\\GAME.NDS";
  EXPECT_EQ(TrimNdsImage(input.c_str(), samePath.c_str()).fault, TrimFault::None);
  EXPECT_TRUE(HoldsBytes(input, Head(image, 0x1000)));
  ExpectOnly({"game.nds"});
}

TEST_F(NdsTrimTest, ReplacesAProtectedOutputAndClearsItsAttributes) {
  const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         // Wine cannot keep hidden or system on a read-only file: not combined.
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  const Bytes image = NdsImage(0x50000, 0x44444);
  Write(input, image);
  for (const DWORD attributes : cases) {
    SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << attributes);
    // Passes over the read-only round alone; the hidden and system rounds run for every user.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !readOnlyEnforced) continue;
    // Longer than the 0x44444 bytes expected, so that old 0xEE bytes left behind the new content
    // would be found.
    Write(output, Bytes(0x90000, 0xEE));
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), attributes));
    EXPECT_EQ(TrimNdsImage(input.c_str(), output.c_str()).fault, TrimFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(image, 0x44444)));
    EXPECT_EQ(Attributes(output) & kProtectedAttributes, 0u);
    ExpectOnly({"game.nds", "game_Trim.nds"});
  }
  // Comes last because GTEST_SKIP returns from the test at once, and the other rounds must have
  // run by then.
  if (!readOnlyEnforced) GTEST_SKIP() << "read-only is not enforced for this user (root)";
}

TEST_F(NdsTrimTest, OverWriteOfAReadOnlyInputClearsItAndCuts) {
  if (!ReadOnlyIsEnforced(dir.path())) GTEST_SKIP() << "read-only is not enforced for this user (root)";
  const Bytes image = NdsImage(0x50000, 0x41000);
  Write(input, image);
  ASSERT_TRUE(SetFileAttributesA(input.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(TrimNdsImage(input.c_str(), input.c_str()).fault, TrimFault::None);
  EXPECT_TRUE(HoldsBytes(input, Head(image, 0x41000)));
  EXPECT_EQ(Attributes(input) & kProtectedAttributes, 0u);
}

TEST_F(NdsTrimTest, AnOutputHeldOpenIsAnOpenFailureAndStaysUnchanged) {
  const Bytes old(0x2000, 0xEE);
  Write(input, NdsImage(0x50000, 0x44444));
  Write(output, old);
  ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    // The block ends the hold before the checks below: the handle shares nothing, so HoldsBytes
    // could not open the output while it lives.
    HeldOpen holder(output);
    ASSERT_TRUE(holder.ok());
    const TrimResult result = TrimNdsImage(input.c_str(), output.c_str());
    EXPECT_EQ(result.fault, TrimFault::OutputOpen);
    EXPECT_TRUE(result.IsOpenFailure());
  }
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(Attributes(output) & kProtectedAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  ExpectOnly({"game.nds", "game_Trim.nds"});
}

TEST_F(NdsTrimTest, AnInputHeldOpenIsAnOpenFailure) {
  const Bytes image = NdsImage(0x5000, 0x1000);
  Write(input, image);
  // Held to the end of the test, as the checks only list names. Being a local, it closes before
  // the fixture removes the folder.
  HeldOpen holder(input);
  ASSERT_TRUE(holder.ok());
  EXPECT_EQ(TrimNdsImage(input.c_str(), output.c_str()).fault, TrimFault::InputOpen);
  // In place the held file is both input and output; the fault must still name the input.
  EXPECT_EQ(TrimNdsImage(input.c_str(), input.c_str()).fault, TrimFault::InputOpen);
  ExpectOnly({"game.nds"});
}

TEST_F(NdsTrimTest, AMissingInputCreatesNoOutput) {
  const TrimResult result = TrimNdsImage(input.c_str(), output.c_str());
  EXPECT_EQ(result.fault, TrimFault::InputOpen);
  EXPECT_TRUE(result.IsOpenFailure());
  ExpectOnly({});
}

TEST_F(NdsTrimTest, AMissingOutputFolderIsAnOpenFailure) {
  Write(input, NdsImage(0x5000, 0x1000));
  const std::string nowhere = dir / "missing\\game_Trim.nds";
  EXPECT_EQ(TrimNdsImage(input.c_str(), nowhere.c_str()).fault, TrimFault::OutputOpen);
  ExpectOnly({"game.nds"});
}

// Wine would make such a file, but no program could open it again by its ANSI name.
TEST_F(NdsTrimTest, AnOutputPathTooLongToOpenIsAnOpenFailure) {
  Write(input, NdsImage(0x5000, 0x1000));
  // Fits the name to the folder: with one separator and the four characters of ".nds" the path has
  // 265 characters whatever the folder's length, past MAX_PATH (260). The folder's own path must
  // be shorter than MAX_PATH, or the subtraction wraps.
  const std::string name(MAX_PATH - dir.path().size(), 'n');
  const std::string tooLong = dir / (name + ".nds");
  ASSERT_GE(tooLong.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(TrimNdsImage(input.c_str(), tooLong.c_str()).fault, TrimFault::OutputOpen);
  EXPECT_TRUE(HoldsBytes(input, NdsImage(0x5000, 0x1000)));
  ExpectOnly({"game.nds"});
}

// Images that cannot be trimmed: not an open failure, nothing created or touched.
TEST_F(NdsTrimTest, AnUntrimmableImageLeavesEveryFileAsItWas) {
  // The used size takes four bytes from 0x80, so 0x84 bytes are the least that hold it and 0x83 is
  // one short. 0x5001 is one past the end of a 0x5000 image. 0xFFFFFFFF catches 32-bit sums: with
  // 0x88 added it would wrap to 0x87 and seem to fit.
  const struct {
    const char* name;
    Bytes image;
    TrimFault fault;
  } cases[] = {
      {"used size past the end", NdsImage(0x5000, 0x5001), TrimFault::UsedSizePastEnd},
      {"used size far past the end", NdsImage(0x5000, 0xFFFFFFFF), TrimFault::UsedSizePastEnd},
      {"too short for the field", Pattern(0x83), TrimFault::TooShort},
      {"empty file", Bytes(), TrimFault::TooShort},
  };
  const Bytes old(0x3000, 0xEE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    // Removes the output the round before left, so that the first trim finds none; in the first
    // round there is nothing to delete, and the result is ignored.
    DeleteFileA(output.c_str());
    TrimResult result = TrimNdsImage(input.c_str(), output.c_str());
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_FALSE(result.IsOpenFailure());
    ExpectOnly({"game.nds"});
    Write(output, old);
    EXPECT_EQ(TrimNdsImage(input.c_str(), output.c_str()).fault, c.fault);
    EXPECT_TRUE(HoldsBytes(output, old));
    EXPECT_EQ(TrimNdsImage(input.c_str(), input.c_str()).fault, c.fault);
    EXPECT_TRUE(HoldsBytes(input, c.image));
  }
}

// Both images state a used size of 0x40000 but must keep more. In the first, the value at 0x210
// puts the cut at 0x60000. In the second, the bytes 'a' and 'c' right at the used end keep another
// 0x88 bytes, up to 0x40088.
TEST_F(NdsTrimTest, KeepsTheDsiAreaAndTheDownloadPlaySignature) {
  Bytes dsi = NdsImage(0x90000, 0x40000, 0x02);
  PutU32(dsi, 0x210, 0x60000);
  Bytes signedImage = NdsImage(0x90000, 0x40000, 0x00);
  signedImage[0x40000] = 'a';
  signedImage[0x40001] = 'c';
  const struct {
    const char* name;
    Bytes image;
    size_t kept;
  } cases[] = {{"DSi-enhanced", dsi, 0x60000}, {"Download Play", signedImage, 0x40088}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(input, c.image);
    EXPECT_EQ(TrimNdsImage(input.c_str(), output.c_str()).fault, TrimFault::None);
    EXPECT_TRUE(HoldsBytes(output, Head(c.image, c.kept)));
    // The in-place trim goes second because it cuts the input that the first one reads.
    EXPECT_EQ(TrimNdsImage(input.c_str(), input.c_str()).fault, TrimFault::None);
    EXPECT_TRUE(HoldsBytes(input, Head(c.image, c.kept)));
  }
}

TEST_F(NdsTrimTest, TrimsToTheJobTablesOutputName) {
  const Bytes image = NdsImage(0x5000, 0x2345);
  Write(input, image);
  // Reading the result through output also checks the name: game.nds has to become game_Trim.nds
  // in the same folder.
  EXPECT_EQ(TrimNdsImage(input.c_str(), MakeTrimOutputName(input.c_str())).fault, TrimFault::None);
  EXPECT_TRUE(HoldsBytes(output, Head(image, 0x2345)));
}

}  // namespace

namespace {

// A handle with no data access lets the probe through but, sharing no delete,
// keeps the output from being replaced: the cleared attributes come back.
TEST_F(NdsTrimTest, AFailedReplacementPutsTheAttributesBack) {
  const Bytes old(0x2000, 0xEE);
  Write(input, NdsImage(0x5000, 0x1000));
  Write(output, old);
  ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Opened directly because HeldOpen always passes a share mode of 0 and cannot grant read and
  // write sharing.
  const HANDLE holder = CreateFileA(output.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const TrimFault fault = TrimNdsImage(input.c_str(), output.c_str()).fault;
  // Closed before the checks, so that the handle cannot hinder reading the output or removing the
  // folder.
  CloseHandle(holder);
  EXPECT_EQ(fault, TrimFault::OutputOpen);
  EXPECT_TRUE(HoldsBytes(output, old));
  EXPECT_EQ(Attributes(output) & kProtectedAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  ExpectOnly({"game.nds", "game_Trim.nds"});
}

}  // namespace
