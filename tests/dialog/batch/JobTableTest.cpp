/*
 * Files are picked into the global JobTable, and its count and parallel arrays of input path,
 * output path and kind are read back. The output mode is global too, so the fixture empties the
 * table and returns to NewFile around each test. The mode decides an output path both when a file
 * is picked and when the mode is switched later.
 */
#include <gtest/gtest.h>

#include "batch/JobTable.h"
#include "support/TestFiles.h"

namespace {

class JobTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }
  void TearDown() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }
  // Three bytes are enough, because the kind goes by the name: the same contents are taken as .nds
  // and refused as .bin.
  std::string MakeFile(const std::string& name) {
    const std::string path = dir / name;
    EXPECT_TRUE(WriteFileBytes(path, Bytes{1, 2, 3})) << path;
    return path;
  }
  ScratchFolder dir;
};

// The naming and kind rules themselves are the core's (tests/core/rules/ImageNamesTest.cpp):
// here, that the table uses them.
TEST(MakeTrimOutputName, IsTheCoresTrimOutputName) {
  EXPECT_EQ(MakeTrimOutputName("C:\\Roms\\Game.nds"), "C:\\Roms\\Game_Trim.nds");
  EXPECT_EQ(MakeTrimOutputName(""), "_Trim");
}

// A refused pick takes no slot, so b, the fourth pick, lands at index 1. The case of its extension
// survives in b_Trim.GBA and does not hide its kind.
TEST_F(JobTableTest, TakesOpenableImagesInOrderAndNamesOutputsByMode) {
  const std::string a = MakeFile("a.nds"), b = MakeFile("b.GBA"), c = MakeFile("c.bin");
  EXPECT_EQ(AddPickedFile(a.c_str()), PickResult::Added);
  EXPECT_EQ(AddPickedFile((dir / "missing.nds").c_str()), PickResult::NotOpened);
  EXPECT_EQ(AddPickedFile(c.c_str()), PickResult::NotImage);
  EXPECT_EQ(AddPickedFile(b.c_str()), PickResult::Added);
  ASSERT_EQ(JobTable.count, 2u);
  EXPECT_EQ(JobTable.inputPaths[0], a.c_str());
  EXPECT_EQ(JobTable.outputPaths[0], (dir / "a_Trim.nds").c_str());
  EXPECT_EQ(JobTable.kinds[0], RomKind::Nds);
  EXPECT_EQ(JobTable.inputPaths[1], b.c_str());
  EXPECT_EQ(JobTable.outputPaths[1], (dir / "b_Trim.GBA").c_str());
  EXPECT_EQ(JobTable.kinds[1], RomKind::Gba);
}

TEST_F(JobTableTest, SkipsAFileHeldOpenByAnotherProgramAndLeavesNoGap) {
  const std::string a = MakeFile("1.nds"), b = MakeFile("2.nds"), c = MakeFile("3.nds");
  {
    HeldOpen held(b);
    ASSERT_TRUE(held.ok());
    // The held file is the middle one, so a slot wasted on it would show up between 1.nds and
    // 3.nds.
    for (const auto& p : {a, b, c}) AddPickedFile(p.c_str());
  }
  ASSERT_EQ(JobTable.count, 2u);
  EXPECT_EQ(JobTable.inputPaths[0], a.c_str());
  EXPECT_EQ(JobTable.inputPaths[1], c.c_str());
  // The test-open leaves no handle behind: the file can be held again at once.
  HeldOpen again(a);
  EXPECT_TRUE(again.ok());
}

TEST_F(JobTableTest, SwitchingModesRecomputesEveryOutputAndNeverStacksTrim) {
  const std::string a = MakeFile("a.nds"), b = MakeFile("b.gba");
  SetOutputMode(OutputMode::OverWrite);
  AddPickedFile(a.c_str());
  AddPickedFile(b.c_str());
  EXPECT_EQ(JobTable.outputPaths[0], a.c_str());
  EXPECT_EQ(JobTable.outputPaths[1], b.c_str());
  for (int round = 0; round < 3; ++round) {
    SetOutputMode(OutputMode::NewFile);
    // The repeated switch matters: adding the suffix to the current output instead of the input
    // path would give a_Trim_Trim.nds here.
    SetOutputMode(OutputMode::NewFile);
    EXPECT_EQ(JobTable.outputPaths[0], (dir / "a_Trim.nds").c_str());
    EXPECT_EQ(JobTable.outputPaths[1], (dir / "b_Trim.gba").c_str());
    SetOutputMode(OutputMode::OverWrite);
    EXPECT_EQ(JobTable.outputPaths[0], a.c_str());
    EXPECT_EQ(JobTable.outputPaths[1], b.c_str());
  }
  EXPECT_EQ(JobTable.inputPaths[0], a.c_str());
  EXPECT_EQ(JobTable.kinds[1], RomKind::Gba);
  EXPECT_EQ(g_CurrentOutputMode, OutputMode::OverWrite);
}

TEST_F(JobTableTest, SwitchingWithAnEmptyTableChangesOnlyTheMode) {
  SetOutputMode(OutputMode::OverWrite);
  EXPECT_EQ(JobTable.count, 0u);
  EXPECT_EQ(g_CurrentOutputMode, OutputMode::OverWrite);
}

TEST_F(JobTableTest, ANewPickReplacesTheOldOneEntirely) {
  const std::string a = MakeFile("a.nds"), b = MakeFile("b.nds"), c = MakeFile("c.gba");
  for (const auto& p : {a, b}) AddPickedFile(p.c_str());
  ClearJobs();
  // With two old jobs cleared, c must land at index 0 and not at index 2.
  AddPickedFile(c.c_str());
  ASSERT_EQ(JobTable.count, 1u);
  EXPECT_EQ(JobTable.inputPaths[0], c.c_str());
}

// The same file fills the whole table, so duplicates are accepted and take a slot apiece. The pick
// after the last slot must leave the count and that last job as they were.
TEST_F(JobTableTest, HoldsTenThousandJobsAndRefusesTheNext) {
  const std::string a = MakeFile("a.nds");
  for (uint32_t i = 0; i < MAX_JOBS; ++i) ASSERT_EQ(AddPickedFile(a.c_str()), PickResult::Added) << i;
  EXPECT_EQ(AddPickedFile(a.c_str()), PickResult::TableFull);
  EXPECT_EQ(JobTable.count, MAX_JOBS);
  EXPECT_EQ(JobTable.outputPaths[MAX_JOBS - 1], (dir / "a_Trim.nds").c_str());
}

}  // namespace
