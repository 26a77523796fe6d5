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
  std::string MakeFile(const std::string& name) {
    const std::string path = dir / name;
    EXPECT_TRUE(WriteBytes(path, Bytes{1, 2, 3})) << path;
    return path;
  }
  TempDir dir;
};

TEST(MakeTrimOutputName, PutsTrimBeforeTheLastFourBytes) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"C:\\Roms\\Game.nds", "C:\\Roms\\Game_Trim.nds"},
      {"D:\\gba\\0001 - Title.GBA", "D:\\gba\\0001 - Title_Trim.GBA"},
      {"C:\\Roms\\pack.old.nds", "C:\\Roms\\pack.old_Trim.nds"},
      {"C:\\Roms\\README", "C:\\Roms\\RE_TrimADME"},
      {"C:\\r\\game.bin1", "C:\\r\\game._Trimbin1"},
      {"a.gb", "_Trima.gb"},
      {"x.nds", "x_Trim.nds"},
      {"", "_Trim"},
      // Bytes, not characters: a double-byte name keeps its bytes in order.
      {"C:\\\xD3\xCE\xCF\xB7.nds", "C:\\\xD3\xCE\xCF\xB7_Trim.nds"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeTrimOutputName(c.input), c.output) << c.input;
}

TEST(ClassifyRomPath, GoesByTheLastThreeBytesWithoutRegardToCase) {
  const struct {
    const char* path;
    bool known;
    RomKind kind;
  } cases[] = {
      {"C:\\a\\Game.nds", true, RomKind::Nds},
      {"C:\\a\\Game.NdS", true, RomKind::Nds},
      {"C:\\a\\Game.gba", true, RomKind::Gba},
      {"C:\\a\\Game.GBA", true, RomKind::Gba},
      {"C:\\a\\RANDS", true, RomKind::Nds},
      {"C:\\a\\nogba", true, RomKind::Gba},
      {"NDS", true, RomKind::Nds},
      {"C:\\a\\Game.bin", false, RomKind::Nds},
      {"C:\\a\\Game.nds.bak", false, RomKind::Nds},
      {"DS", false, RomKind::Nds},
      {"", false, RomKind::Nds},
  };
  for (const auto& c : cases) {
    RomKind kind = RomKind::Gba == c.kind ? RomKind::Nds : RomKind::Gba;
    EXPECT_EQ(ClassifyRomPath(c.path, kind), c.known) << c.path;
    if (c.known) {
      EXPECT_EQ(kind, c.kind) << c.path;
    }
  }
}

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
  AddPickedFile(c.c_str());
  ASSERT_EQ(JobTable.count, 1u);
  EXPECT_EQ(JobTable.inputPaths[0], c.c_str());
}

TEST_F(JobTableTest, HoldsTenThousandJobsAndRefusesTheNext) {
  const std::string a = MakeFile("a.nds");
  for (uint32_t i = 0; i < MAX_JOBS; ++i) ASSERT_EQ(AddPickedFile(a.c_str()), PickResult::Added) << i;
  EXPECT_EQ(AddPickedFile(a.c_str()), PickResult::TableFull);
  EXPECT_EQ(JobTable.count, MAX_JOBS);
  EXPECT_EQ(JobTable.outputPaths[MAX_JOBS - 1], (dir / "a_Trim.nds").c_str());
}

}  // namespace
