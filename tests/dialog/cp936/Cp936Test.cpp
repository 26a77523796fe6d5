// Double-byte paths in code page 936 (GBK), where a trail byte may be 0x5C, the
// byte of a backslash: the job table and both trimming rules must read such a
// path by characters; the batch trims such names in both modes and lists a failure
// by its double-byte name.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/AnsiFiles.h"
#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/OneTrim.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

const char kGame[] = "\xD3\xCE\xCF\xB7";  // two characters
const char kTrail5C[] = "\x81\x5C";       // one character whose trail byte is 0x5C

// The used size is passed on as the length to keep: Nds(0x50000, 0x41234) must be trimmed to its
// first 0x41234 bytes.
Bytes Nds(size_t length, uint32_t usedSize) { return FilledDsImage(length, usedSize, 0x00, 0x00, 3); }

// Here the kept length is not the used length: 5 * 1024 + 10 = 5130 bytes hold data, and the tests
// expect 6 * 1024 = 6144 to stay. The rest, up to 9 * 1024, is 0xFF fill.
Bytes Gba() { return FilledGbaImage(5 * 1024 + 10, 9 * 1024, 0xFF, 4); }

struct NameCase {
  const char* name;
  RomKind kind;
};

// AFailureIsListedByItsDoubleByteName picks entries 1 and 3 by index and fills them with GBA
// images, so these two must stay .gba names.
const NameCase kNames[] = {
    {"\xBF\xDA\xB4\xFC\xD1\xFD\xB9\xD6.nds", RomKind::Nds},  // 口袋妖怪.nds
    {"\x81\x5C.gba", RomKind::Gba},                          // a name ending in a 0x5C trail byte
    {"\xB2\xE2\xCA\xD4\x81\x5C\xB2\xE2.NDS", RomKind::Nds},  // 测试乗测.NDS
    {"\xD3\xCE\xCF\xB7 (1).gba", RomKind::Gba},
};

class Cp936Test : public ::testing::Test {
 protected:
  // The ANSI file functions read path bytes by the active code page, so under another one these
  // names would mean something else. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "run with LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8";
    // The folder's own name ends in a 0x5C trail byte. Every path made by In() therefore has two
    // 0x5C bytes in a row, the first half a character and the second the real separator.
    folder = dir / (std::string(kGame) + kTrail5C);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }
  void TearDown() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }

  std::string In(const std::string& name) const { return folder + "\\" + name; }
  std::vector<std::string> Names() const { return ::ListFolder(folder); }
  // Depends on its arguments alone, so a test can build the same image again instead of keeping
  // it. The seed also shifts the used length: seed 1 gives a DS image 0x2404 used bytes, seed 2 a
  // GBA image 0x2403.
  Bytes ImageFor(RomKind kind, uint32_t seed) const {
    return kind == RomKind::Nds ? FilledDsImage(0x4000, 0x2400 + seed * 4, 0x00, 0x00, seed)
                                : FilledGbaImage(0x2401 + seed, 0x4000, 0xFF, seed);
  }

  ScratchFolder dir;
  std::string folder;
};

TEST_F(Cp936Test, TheFolderOfADoubleBytePathEndsAtARealBackslash) {
  FileSystem& files = DialogFiles();
  EXPECT_EQ(files.FolderOf(In(std::string(kTrail5C) + ".nds")), folder);
  // The last byte of this path is 0x5C but belongs to a character. A search for the last backslash
  // byte would stop there and give an empty name and a folder with half a character at its end.
  EXPECT_EQ(files.FolderOf(In(std::string("a") + kTrail5C)), folder);
  EXPECT_EQ(files.NameOf(In(std::string("a") + kTrail5C)), std::string("a") + kTrail5C);
}

TEST_F(Cp936Test, JobTableTestOpensAndClassifiesDoubleBytePaths) {
  const std::string nds = In(std::string(kTrail5C) + kGame + ".nds");
  const std::string gba = In(std::string(kGame) + kTrail5C + ".GBA");
  ASSERT_TRUE(WriteFileBytes(nds, Bytes{1}));
  ASSERT_TRUE(WriteFileBytes(gba, Bytes{1}));
  EXPECT_EQ(AddPickedFile(nds.c_str()), PickResult::Added);
  EXPECT_EQ(AddPickedFile(gba.c_str()), PickResult::Added);
  ASSERT_EQ(JobTable.count, 2u);
  EXPECT_EQ(JobTable.kinds[0], RomKind::Nds);
  EXPECT_EQ(JobTable.kinds[1], RomKind::Gba);
  EXPECT_EQ(JobTable.outputPaths[0], CString(In(std::string(kTrail5C) + kGame + "_Trim.nds")));
  {
    // The file is already in the table, yet picking it again is refused while it is locked: the
    // test-open is made for each pick. The count below stays at 2.
    HeldOpen holder(nds);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(AddPickedFile(nds.c_str()), PickResult::NotOpened);
  }
  EXPECT_EQ(JobTable.count, 2u);
}

TEST_F(Cp936Test, TrimsDoubleByteNamesToANewFileAndInPlace) {
  const std::string nds = In(std::string("d") + kTrail5C + ".nds");
  const std::string gba = In(std::string("g") + kTrail5C + ".gba");
  const Bytes ndsImage = Nds(0x50000, 0x41234);
  const Bytes gbaImage = Gba();
  ASSERT_TRUE(WriteFileBytes(nds, ndsImage));
  ASSERT_TRUE(WriteFileBytes(gba, gbaImage));
  const CString ndsOut = MakeTrimOutputName(nds.c_str());
  const CString gbaOut = MakeTrimOutputName(gba.c_str());

  EXPECT_EQ(TrimNdsAlone(nds.c_str(), ndsOut).kind, ImageFault::None);
  EXPECT_EQ(TrimGbaAlone(gba.c_str(), gbaOut).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(ndsOut.str(), Bytes(ndsImage.begin(), ndsImage.begin() + 0x41234)));
  EXPECT_TRUE(HoldsBytes(gbaOut.str(), Bytes(gbaImage.begin(), gbaImage.begin() + 6 * 1024)));
  // Only the inputs and their outputs: no working file left, none beside the folder.
  const std::vector<std::string> expected = {
      std::string("d") + kTrail5C + "_Trim.nds", std::string("d") + kTrail5C + ".nds",
      std::string("g") + kTrail5C + "_Trim.gba", std::string("g") + kTrail5C + ".gba"};
  // Sorting is needed because the list above is not in byte order: '.' (0x2E) comes before '_'
  // (0x5F), so each input sorts ahead of its _Trim output.
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Names(), sorted);
  EXPECT_EQ(dir.List(), std::vector<std::string>{std::string(kGame) + kTrail5C});

  // The first pass left the inputs whole, so they can now be cut in place. The outputs of that
  // pass are still there, which is why the expected names do not change.
  EXPECT_EQ(TrimNdsAlone(nds.c_str(), nds.c_str()).kind, ImageFault::None);
  EXPECT_EQ(TrimGbaAlone(gba.c_str(), gba.c_str()).kind, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(nds, Bytes(ndsImage.begin(), ndsImage.begin() + 0x41234)));
  EXPECT_TRUE(HoldsBytes(gba, Bytes(gbaImage.begin(), gbaImage.begin() + 6 * 1024)));
  EXPECT_EQ(Names(), sorted);
}

TEST_F(Cp936Test, DoubleByteNamesAreTrimmedInBothModes) {
  for (OutputMode mode : {OutputMode::NewFile, OutputMode::OverWrite}) {
    ClearJobs();
    SetOutputMode(mode);
    std::vector<Bytes> images;
    for (const NameCase& c : kNames) {
      // Seeds run from 1 to 4, so every image differs and an output written from the wrong input
      // would be noticed.
      images.push_back(ImageFor(c.kind, static_cast<uint32_t>(images.size() + 1)));
      const std::string path = In(c.name);
      ASSERT_TRUE(WriteFileBytes(path, images.back())) << c.name;
      ASSERT_EQ(AddPickedFile(path.c_str()), PickResult::Added) << c.name;
      ASSERT_EQ(JobTable.kinds[JobTable.count - 1], c.kind) << c.name;
    }
    BatchDriver driver;
    ASSERT_TRUE(driver.ok());
    const BatchRun run = driver.Run();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.Text(), "Trim OK !");
    std::vector<std::string> expected;
    for (size_t i = 0; i < images.size(); ++i) {
      const std::string input = In(kNames[i].name);
      // Worked out anew from the input name rather than read from the table, so the check does not
      // lean on what the table recorded.
      const std::string output = mode == OutputMode::NewFile ? MakeTrimOutputName(input.c_str()).str() : input;
      EXPECT_TRUE(HoldsBytes(output, KeptBytes(kNames[i].kind, images[i])))
          << kNames[i].name << (mode == OutputMode::NewFile ? " into a new file" : " over the input");
      expected.push_back(kNames[i].name);
      if (mode == OutputMode::NewFile) {
        EXPECT_TRUE(HoldsBytes(input, images[i])) << kNames[i].name;
        // Cuts the folder and its separator off by length. Looking for the last backslash byte
        // would go wrong for names that contain 0x5C themselves.
        expected.push_back(output.substr(folder.size() + 1));
      }
    }
    // The names come back byte for byte, and nothing else is in the folder.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    // Names() is evaluated once, before the loop, so deleting files does not disturb it. The
    // folder must be empty again for the next mode, whose listing is compared in full.
    for (const std::string& name : Names()) DeleteFileA(In(name).c_str());
  }
}

TEST_F(Cp936Test, AFailureIsListedByItsDoubleByteName) {
  SetOutputMode(OutputMode::NewFile);
  const std::string good = In(kNames[3].name);
  const std::string locked = In(kNames[1].name);
  ASSERT_TRUE(WriteFileBytes(good, ImageFor(RomKind::Gba, 1)));
  ASSERT_TRUE(WriteFileBytes(locked, ImageFor(RomKind::Gba, 2)));
  // The file that will fail goes in first, so the good one is trimmed only if the batch carries on
  // after a failure.
  ASSERT_EQ(AddPickedFile(locked.c_str()), PickResult::Added);
  ASSERT_EQ(AddPickedFile(good.c_str()), PickResult::Added);
  // Locked only after the pick, because AddPickedFile would have refused a file it could not open
  // and the batch would never have met it.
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
