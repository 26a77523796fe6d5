// The disk fills in the middle of writing an output: a real full disk, the small
// tmpfs that the test run offers as ROMTRIM_FULL_DIR. The input (on the normal disk)
// and any old output stay as they were, no temporary file is left on the full disk,
// and the batch's closing box says the disk is full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "batch/JobTable.h"
#include "batch/TrimResult.h"
#include "support/BatchDriver.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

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

void EmptyFolder(const std::string& folder) {
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    SetFileAttributesA((folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      RemoveTree(folder + "\\" + name);
    else
      DeleteFileA((folder + "\\" + name).c_str());
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

class DiskFullTest : public ::testing::TestWithParam<FullDiskCase> {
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
  ScratchFolder dir;
  std::string fullDir;
};

TEST_P(DiskFullTest, KeepsInputAndOldOutputAndSaysSo) {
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

INSTANTIATE_TEST_SUITE_P(Faults, DiskFullTest, ::testing::ValuesIn(kCases));

}  // namespace
