// The disk fills in the middle of writing an output: a real full disk, the small
// tmpfs that the test run offers as ROMTRIM_FULL_DIR. One trim alone and the batch:
// the input (on the normal disk) and any old output stay as they were, no working
// file is left on the full disk, the batch's closing box says the disk is full, and
// a trim in place needs no free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/OneTrim.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

const size_t KIB = 1024;
const size_t MIB = 1024 * KIB;

struct FullDiskCase {
  const char* name;
  RomKind kind;
  size_t kept;       // bytes the output needs
  size_t oldOutput;  // an output already there, 0 for none
  size_t filler;     // bytes of another file taking space first
  bool fits;
};

const FullDiskCase kCases[] = {
    {"DS, the write runs past the free space", RomKind::Nds, 3 * MIB, 0, 0, false},
    {"DS over an old output that must survive", RomKind::Nds, 1536 * KIB, 1 * MIB, 0, false},
    {"GBA, the write runs past the free space", RomKind::Gba, 3 * MIB, 0, 0, false},
    {"GBA on a nearly full disk", RomKind::Gba, 1 * MIB, 0, 1900 * KIB, false},
    {"DS that fits", RomKind::Nds, 256 * KIB, 0, 0, true},
};

// Everything on the full disk goes: each test starts from the same free space.
void EmptyFolder(const std::string& folder) {
  for (const std::string& name : ListFolder(folder)) RemoveTree(folder + "\\" + name);
}

class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* full = std::getenv("ROMTRIM_FULL_DIR");
    if (!full || !*full) GTEST_SKIP() << "ROMTRIM_FULL_DIR names no small full disk";
    fullDir = full;
    EmptyFolder(fullDir);
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }
  void TearDown() override {
    ClearJobs();
    if (!fullDir.empty()) EmptyFolder(fullDir);
  }
  std::string On(const std::string& name) const { return fullDir + "\\" + name; }
  std::vector<std::string> OnTheDisk() const { return ListFolder(fullDir); }
  // Fills what is left of the disk.
  void FillTheDisk() const;

  ScratchFolder dir;  // on the normal disk
  std::string fullDir;
};

void DiskFullTest::FillTheDisk() const {
  const HANDLE file = CreateFileA(On("filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const Bytes block(4096, 0x5A);
  DWORD put = 0;
  while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put == block.size()) {
  }
  CloseHandle(file);
}

class DiskFullBatch : public DiskFullTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(DiskFullBatch, KeepsInputAndOldOutputAndSaysSo) {
  const FullDiskCase& c = GetParam();
  const bool ds = c.kind == RomKind::Nds;
  const std::string input = dir / (ds ? "big.nds" : "big.gba");
  const Bytes image =
      ds ? FilledDsImage(c.kept + 512 * KIB, c.kept, 0x00, 0x00, 1) : FilledGbaImage(c.kept, c.kept + 512 * KIB, 0xFF);
  ASSERT_TRUE(WriteFileBytes(input, image));
  ASSERT_EQ(AddPickedFile(input.c_str()), PickResult::Added);
  const std::string output = fullDir + (ds ? "\\big_Trim.nds" : "\\big_Trim.gba");
  JobTable.outputPaths[0] = output.c_str();

  std::vector<std::string> expectedFiles;
  const Bytes old = Pattern(c.oldOutput, 4);
  if (c.oldOutput) {
    ASSERT_TRUE(WriteFileBytes(output, old));
    expectedFiles.push_back("big_Trim" + input.substr(input.size() - 4));
  }
  if (c.filler) {
    ASSERT_TRUE(WriteFileBytes(fullDir + "\\filler.bin", Pattern(c.filler, 5)));
    expectedFiles.push_back("filler.bin");
  }

  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  const BatchRun run = driver.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_TRUE(HoldsBytes(input, image)) << "the input changed";
  if (c.fits) {
    EXPECT_EQ(run.Caption(), "OK");
    EXPECT_TRUE(HoldsBytes(output, KeptBytes(c.kind, image)));
    return;
  }
  EXPECT_EQ(run.Caption(), "Error");
  EXPECT_NE(run.Text().find(input), std::string::npos) << run.Text();
  // Ours, then the system's own words for it.
  EXPECT_NE(run.Text().find(DescribeImageFault(ImageFault::DiskFull) + std::string(": ")), std::string::npos)
      << run.Text();
  if (c.oldOutput) {
    EXPECT_TRUE(HoldsBytes(output, old)) << "the old output changed";
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(ListFolder(fullDir), expectedFiles) << "a temporary or partial file was left on the full disk";
}

INSTANTIATE_TEST_SUITE_P(Faults, DiskFullBatch, ::testing::ValuesIn(kCases));

TEST_F(DiskFullTest, ANewFileThatDoesNotFitLeavesTheOldOutput) {
  const Bytes nds = FilledDsImage(4 * MIB, 3 * MIB);
  const Bytes gba = Pattern(3 * MIB);
  ASSERT_TRUE(WriteFileBytes(dir / "big.nds", nds));
  ASSERT_TRUE(WriteFileBytes(dir / "big.gba", gba));
  const Bytes old(4096, 0xEE);
  ASSERT_TRUE(WriteFileBytes(On("out.nds"), old));
  ASSERT_TRUE(WriteFileBytes(On("out.gba"), old));

  const Fault ds = TrimNdsAlone((dir / "big.nds").c_str(), On("out.nds").c_str());
  EXPECT_EQ(ds.kind, ImageFault::DiskFull);
  EXPECT_FALSE(IsOpenFailure(ds));
  EXPECT_EQ(TrimGbaAlone((dir / "big.gba").c_str(), On("out.gba").c_str()).kind, ImageFault::DiskFull);
  EXPECT_TRUE(HoldsBytes(On("out.nds"), old));
  EXPECT_TRUE(HoldsBytes(On("out.gba"), old));
  EXPECT_EQ(OnTheDisk(), (std::vector<std::string>{"out.gba", "out.nds"}));
}

TEST_F(DiskFullTest, TrimmingInPlaceNeedsNoFreeSpace) {
  const Bytes nds = FilledDsImage(600 * 1024, 300 * 1024);
  Bytes gba = Pattern(200 * 1024);
  gba.resize(600 * 1024, 0xFF);
  ASSERT_TRUE(WriteFileBytes(On("game.nds"), nds));
  ASSERT_TRUE(WriteFileBytes(On("game.gba"), gba));
  FillTheDisk();

  EXPECT_EQ(TrimNdsAlone(On("game.nds").c_str(), On("game.nds").c_str()).kind, ImageFault::None);
  EXPECT_EQ(TrimGbaAlone(On("game.gba").c_str(), On("game.gba").c_str()).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(On("game.nds"), Head(nds, 300 * 1024)));
  EXPECT_TRUE(HoldsBytes(On("game.gba"), Head(gba, 200 * 1024)));
  EXPECT_EQ(OnTheDisk(), (std::vector<std::string>{"filler", "game.gba", "game.nds"}));
}

TEST_F(DiskFullTest, ANewFileOnAFullDiskFailsAsDiskFull) {
  ASSERT_TRUE(WriteFileBytes(dir / "g.nds", FilledDsImage(64 * 1024, 64 * 1024)));
  FillTheDisk();
  const ImageFault fault = TrimNdsAlone((dir / "g.nds").c_str(), On("g_Trim.nds").c_str()).kind;
  EXPECT_EQ(fault, ImageFault::DiskFull);
  EXPECT_EQ(OnTheDisk(), std::vector<std::string>{"filler"});
}

}  // namespace
