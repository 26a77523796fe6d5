// Files that change under the batch between the pick and the trim: the input gone or
// held open by another program, the output's folder gone, the output held open. The
// batch ends or goes on as the program's rules say, tells the user, and loses nothing.
#include <gtest/gtest.h>

#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

enum class Fault { InputDeleted, InputLocked, OutputFolderGone, OutputLocked };

struct VanishCase {
  const char* name;
  RomKind kind;
  OutputMode mode;
  Fault fault;
};

const VanishCase kCases[] = {
    {"DS input deleted", RomKind::Nds, OutputMode::NewFile, Fault::InputDeleted},
    {"DS input locked", RomKind::Nds, OutputMode::NewFile, Fault::InputLocked},
    {"DS output folder gone", RomKind::Nds, OutputMode::NewFile, Fault::OutputFolderGone},
    {"DS output locked", RomKind::Nds, OutputMode::NewFile, Fault::OutputLocked},
    {"DS input deleted, over the input", RomKind::Nds, OutputMode::OverWrite, Fault::InputDeleted},
    {"DS input locked, over the input", RomKind::Nds, OutputMode::OverWrite, Fault::InputLocked},
    {"GBA input deleted", RomKind::Gba, OutputMode::NewFile, Fault::InputDeleted},
    {"GBA input locked", RomKind::Gba, OutputMode::NewFile, Fault::InputLocked},
    {"GBA output folder gone", RomKind::Gba, OutputMode::NewFile, Fault::OutputFolderGone},
    {"GBA output locked", RomKind::Gba, OutputMode::NewFile, Fault::OutputLocked},
    {"GBA input deleted, over the input", RomKind::Gba, OutputMode::OverWrite, Fault::InputDeleted},
    {"GBA input locked, over the input", RomKind::Gba, OutputMode::OverWrite, Fault::InputLocked},
};

class VanishTest : public ::testing::TestWithParam<VanishCase> {
 protected:
  void SetUp() override {
    ClearJobs();
    SetOutputMode(GetParam().mode);
    const char* ext = GetParam().kind == RomKind::Nds ? ".nds" : ".gba";
    for (int i = 0; i < 3; ++i) {
      paths[i] = dir / (std::string(1, static_cast<char>('a' + i)) + ext);
      images[i] = GetParam().kind == RomKind::Nds ? FilledDsImage(0x5000, 0x2000 + i * 4, 0x00, 0x00, i + 1)
                                                  : FilledGbaImage(0x2100 + i, 0x5000, 0xFF, i + 1);
      ASSERT_TRUE(WriteFileBytes(paths[i], images[i]));
      ASSERT_EQ(AddPickedFile(paths[i].c_str()), PickResult::Added);
    }
  }
  void TearDown() override { ClearJobs(); }

  std::string OutputOf(int i) const { return JobTable.outputPaths[i].str(); }
  Bytes Trimmed(int i) const { return KeptBytes(GetParam().kind, images[i]); }
  // The job's own files are as if it had been trimmed.
  void ExpectTrimmed(int i) const {
    EXPECT_TRUE(HoldsBytes(OutputOf(i), Trimmed(i))) << OutputOf(i);
    if (GetParam().mode == OutputMode::NewFile) {
      EXPECT_TRUE(HoldsBytes(paths[i], images[i])) << paths[i];
    }
  }
  // The job's files are as they were before the batch.
  void ExpectUntouched(int i) const {
    EXPECT_TRUE(HoldsBytes(paths[i], images[i])) << paths[i];
    if (GetParam().mode == OutputMode::NewFile) {
      EXPECT_FALSE(PathExists(OutputOf(i))) << OutputOf(i);
    }
  }

  ScratchFolder dir;
  std::string paths[3];
  Bytes images[3];
};

TEST_P(VanishTest, IsReportedAndLosesNoFile) {
  const VanishCase& c = GetParam();
  const Bytes oldOutput = Pattern(100, 9);
  std::unique_ptr<HeldOpen> held;
  switch (c.fault) {
    case Fault::InputDeleted:
      ASSERT_TRUE(DeleteFileA(paths[1].c_str()));
      break;
    case Fault::InputLocked:
      held.reset(new HeldOpen(paths[1]));
      break;
    case Fault::OutputFolderGone: {
      const std::string gone = dir / "gone";
      ASSERT_TRUE(CreateDirectoryA(gone.c_str(), nullptr));
      JobTable.outputPaths[1] = (gone + "\\b_Trim" + paths[1].substr(paths[1].size() - 4)).c_str();
      ASSERT_TRUE(RemoveDirectoryA(gone.c_str()));
      break;
    }
    case Fault::OutputLocked:
      ASSERT_TRUE(WriteFileBytes(OutputOf(1), oldOutput));
      held.reset(new HeldOpen(OutputOf(1)));
      break;
  }
  if (held) {
    ASSERT_TRUE(held->ok());
  }

  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  const BatchRun run = driver.Run();
  held.reset();
  ASSERT_TRUE(run.Ended());
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.Caption(), "Error");

  ExpectTrimmed(0);
  if (c.kind == RomKind::Nds) {
    // A DS open failure ends the batch at once; the job after it is not touched.
    EXPECT_EQ(run.Text(), "Error in open file !");
    EXPECT_EQ(run.Positions(), (std::vector<int>{0, 33}));
    ExpectUntouched(2);
  } else {
    EXPECT_NE(run.Text().find(paths[1]), std::string::npos) << run.Text();
    EXPECT_EQ(run.Text().find(paths[0]), std::string::npos) << run.Text();
    ExpectTrimmed(2);
  }
  if (c.fault == Fault::InputDeleted) {
    EXPECT_FALSE(PathExists(paths[1]));
    EXPECT_FALSE(PathExists(OutputOf(1)));
  } else if (c.fault == Fault::OutputLocked) {
    EXPECT_TRUE(HoldsBytes(paths[1], images[1]));
    EXPECT_TRUE(HoldsBytes(OutputOf(1), oldOutput));
  } else {
    ExpectUntouched(1);
  }
  // Nothing but the inputs and the outputs made: no working file left.
  for (const std::string& name : dir.List())
    EXPECT_TRUE(name.size() == 5 || name.find("_Trim") == 1) << "stray file " << name;
}

INSTANTIATE_TEST_SUITE_P(Faults, VanishTest, ::testing::ValuesIn(kCases));

}  // namespace
