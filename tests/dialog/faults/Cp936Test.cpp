// Double-byte names under the Chinese ANSI code page (936, GBK): folders and names
// with characters whose second byte is "\" (0x5C), trimmed in both modes through
// the batch; and a failure listed by its double-byte name.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

namespace {

// 游戏 (games), and 乗 whose trail byte is 0x5C.
const char kGames[] = "\xD3\xCE\xCF\xB7";
const char kTrailBackslash[] = "\x81\x5C";

struct NameCase {
  const char* name;
  RomKind kind;
};

// The failure test takes entries 1 and 3 by index and fills both with GBA images, so those two
// must stay GBA.
const NameCase kNames[] = {
    {"\xBF\xDA\xB4\xFC\xD1\xFD\xB9\xD6.nds", RomKind::Nds},  // 口袋妖怪.nds
    {"\x81\x5C.gba", RomKind::Gba},                          // a name ending in a 0x5C trail byte
    {"\xB2\xE2\xCA\xD4\x81\x5C\xB2\xE2.NDS", RomKind::Nds},  // 测试乗测.NDS
    {"\xD3\xCE\xCF\xB7 (1).gba", RomKind::Gba},
};

class Cp936Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names above are raw bytes that pair up as intended only under code page 936; a failed
    // assertion here also keeps the test body from running.
    ASSERT_EQ(GetACP(), 936u) << "run with LANG=zh_CN.UTF-8";
    // The folder path itself ends in a 0x5C byte, so a check of the last byte alone would take it
    // for a path that already ends in a separator.
    folder = dir / (std::string(kGames) + kTrailBackslash);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ClearJobs();
  }
  void TearDown() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }
  Bytes ImageFor(RomKind kind, uint32_t seed) const {
    // The DS helper takes the total size first, the GBA helper the data length first. Seeds 1 to 4
    // give data lengths 0x2404, 0x2403, 0x240C and 0x2405 for kNames, so outputs swapped between
    // jobs would not match.
    return kind == RomKind::Nds ? FilledDsImage(0x4000, 0x2400 + seed * 4, 0x00, 0x00, seed)
                                : FilledGbaImage(0x2401 + seed, 0x4000, 0xFF, seed);
  }

  ScratchFolder dir;
  std::string folder;
};

TEST_F(Cp936Test, DoubleByteNamesAreTrimmedInBothModes) {
  for (OutputMode mode : {OutputMode::NewFile, OutputMode::OverWrite}) {
    ClearJobs();
    SetOutputMode(mode);
    std::vector<Bytes> images;
    for (const NameCase& c : kNames) {
      images.push_back(ImageFor(c.kind, static_cast<uint32_t>(images.size() + 1)));
      const std::string path = folder + "\\" + c.name;
      ASSERT_TRUE(WriteFileBytes(path, images.back())) << c.name;
      ASSERT_EQ(AddPickedFile(path.c_str()), PickResult::Added) << c.name;
      // The job just added is the last row, and its kind must have been found despite the 0x5C
      // bytes in the path.
      ASSERT_EQ(JobTable.kinds[JobTable.count - 1], c.kind) << c.name;
    }
    BatchDriver driver;
    ASSERT_TRUE(driver.ok());
    const BatchRun run = driver.Run();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Text(), "Trim OK !");
    std::vector<std::string> expected;
    for (size_t i = 0; i < images.size(); ++i) {
      const std::string input = folder + "\\" + kNames[i].name;
      const std::string output = mode == OutputMode::NewFile ? MakeTrimOutputName(input.c_str()).str() : input;
      EXPECT_TRUE(HoldsBytes(output, KeptBytes(kNames[i].kind, images[i])))
          << kNames[i].name << (mode == OutputMode::NewFile ? " into a new file" : " over the input");
      expected.push_back(kNames[i].name);
      if (mode == OutputMode::NewFile) {
        EXPECT_TRUE(HoldsBytes(input, images[i])) << kNames[i].name;
        // Cuts by the folder's length, because a search for the last backslash could stop at a
        // trail byte inside the name.
        expected.push_back(output.substr(folder.size() + 1));
      }
    }
    // The names come back byte for byte, and nothing else is in the folder.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(folder), expected);
    // Both modes share the folder, so it is emptied here; otherwise the "_Trim" files of the first
    // pass would break the second pass's listing.
    for (const std::string& name : ListFolder(folder)) DeleteFileA((folder + "\\" + name).c_str());
  }
}

TEST_F(Cp936Test, AFailureIsListedByItsDoubleByteName) {
  SetOutputMode(OutputMode::NewFile);
  const std::string good = folder + "\\" + kNames[3].name;
  const std::string locked = folder + "\\" + kNames[1].name;
  ASSERT_TRUE(WriteFileBytes(good, ImageFor(RomKind::Gba, 1)));
  ASSERT_TRUE(WriteFileBytes(locked, ImageFor(RomKind::Gba, 2)));
  // The job that will fail goes first, so the good output checked below shows that the batch went
  // on after the failure.
  ASSERT_EQ(AddPickedFile(locked.c_str()), PickResult::Added);
  ASSERT_EQ(AddPickedFile(good.c_str()), PickResult::Added);
  // Opened only after the pick, and kept in scope until the run is over.
  HeldOpen held(locked);
  ASSERT_TRUE(held.ok());
  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  const BatchRun run = driver.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Caption(), "Error");
  EXPECT_NE(run.Text().find(locked), std::string::npos) << run.Text();
  EXPECT_TRUE(HoldsBytes(MakeTrimOutputName(good.c_str()).str(), KeptBytes(RomKind::Gba, ImageFor(RomKind::Gba, 1))));
  EXPECT_FALSE(PathExists(MakeTrimOutputName(locked.c_str()).str()));
}

}  // namespace
