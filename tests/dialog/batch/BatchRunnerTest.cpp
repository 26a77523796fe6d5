#include <gtest/gtest.h>

#include <algorithm>

#include "batch/AnsiFiles.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "batch/DialogTrim.h"
#include "files/win32/WideFiles.h"
#include "skin/SkinKit.h"
#include "support/BatchDriver.h"
#include "support/HandleCount.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

constexpr DWORD kWaitMs = 60000;  // for one batch; well inside the test's own time-out

// An image and what its trim must leave.
struct Image {
  Bytes bytes;
  Bytes trimmed;
};

// A plain DS image (unit code 0, no Download Play signature) with a 0xFF tail.
Image DsImage(uint32_t used, uint32_t tail, uint32_t seed) {
  Image image;
  image.bytes = FilledDsImage(used + tail, used, 0x00, 0x00, seed);
  image.trimmed.assign(image.bytes.begin(), image.bytes.begin() + used);
  return image;
}

Image GbaImage(uint32_t keptBlocks, uint32_t fillBlocks, uint32_t seed) {
  Image image;
  image.bytes = Pattern(keptBlocks * 1024, seed);
  image.trimmed = image.bytes;
  image.bytes.insert(image.bytes.end(), fillBlocks * 1024, 0xFF);
  return image;
}

Image ImageOf(RomKind kind, uint32_t seed) {
  return kind == RomKind::Nds ? DsImage(0x1200 + seed * 16, 0x900, seed) : GbaImage(2 + seed % 3, 3, seed);
}

std::string Reason(ImageFault fault) { return DescribeImageFault(fault); }

class BatchRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
    ASSERT_TRUE(driver.ok()) << "error " << driver.error();
  }
  // Safe before the driver stops a batch still running: the batch has its own copy.
  void TearDown() override {
    ClearJobs();
    SetOutputMode(OutputMode::NewFile);
  }

  // Writes the image as dir/<name> and adds its job with dir/<stem>_Trim.<ext> as output.
  std::string Put(const std::string& name, const Image& image, RomKind kind) {
    const std::string input = dir / name;
    EXPECT_TRUE(WriteFileBytes(input, image.bytes)) << input;
    AddJob(input, Output(name), kind);
    return input;
  }
  std::string Output(const std::string& name) const { return MakeTrimOutputName((dir / name).c_str()).str(); }

  void ExpectOneBox(const BatchRun& run, const std::string& caption, const std::string& text, size_t barBefore) {
    ASSERT_EQ(run.boxes.size(), 1u);
    const SeenBox& box = run.boxes[0];
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.buttons, 1) << "MB_OK alone";
    EXPECT_FALSE(box.icon) << "MB_OK alone";
    EXPECT_EQ(box.barMessages, barBefore);
    EXPECT_NE(box.thread, GetCurrentThreadId()) << "boxes belong to the worker";
  }
  void ExpectEnded(const BatchRun& run) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.endedMessages, 1);
    EXPECT_FALSE(IsTrimBatchRunning());
  }

  ScratchFolder dir;
  BatchDriver driver;  // after dir: a running batch is stopped before its files go
};

TEST_F(BatchRunnerTest, EmptyTableShowsTrimOkAndTouchesNoFile) {
  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, FullBatchBar({}));
  ExpectOneBox(run, "OK", "Trim OK !", 3);
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(BatchRunnerTest, MissingThirdDsInputEndsTheBatchAtForty) {
  std::vector<Image> images;
  std::vector<std::string> inputs;
  for (uint32_t i = 0; i < 5; ++i) {
    images.push_back(DsImage(0x2000 + i * 0x100, 0x800, i + 1));
    inputs.push_back(Put("g" + std::to_string(i) + ".nds", images[i], RomKind::Nds));
  }
  ASSERT_TRUE(DeleteFileA(inputs[2].c_str()));

  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, StartedBatchBar({20, 40}));
  ExpectOneBox(run, "Error", "Error in open file !", 4);
  EXPECT_TRUE(HoldsBytes(Output("g0.nds"), images[0].trimmed));
  EXPECT_TRUE(HoldsBytes(Output("g1.nds"), images[1].trimmed));
  EXPECT_TRUE(HoldsBytes(inputs[3], images[3].bytes));
  EXPECT_TRUE(HoldsBytes(inputs[4], images[4].bytes));
  EXPECT_EQ(dir.List(),
            (std::vector<std::string>{"g0.nds", "g0_Trim.nds", "g1.nds", "g1_Trim.nds", "g3.nds", "g4.nds"}));
}

// The box that ends the batch stays as it is; the files before it that were not
// trimmed are listed after it, as the closing box lists them, so none is taken for
// trimmed. Without such a file the one box is all.
TEST_F(BatchRunnerTest, AnOpenFailureIsFollowedByTheFilesBeforeItThatWereNotTrimmed) {
  Image data = DsImage(0x2000, 0x800, 21);
  data.bytes.back() = 0x42;  // data after the used size
  const std::string dataPath = Put("data.nds", data, RomKind::Nds);
  const Image plain = DsImage(0x2400, 0x600, 22);
  Put("plain.nds", plain, RomKind::Nds);
  const std::string missingGba = dir / "missing.gba";
  AddJob(missingGba, Output("missing.gba"), RomKind::Gba);
  const std::string missingDs = dir / "missing.nds";
  AddJob(missingDs, Output("missing.nds"), RomKind::Nds);
  const Image after = DsImage(0x2000, 0x400, 23);
  const std::string afterPath = Put("after.nds", after, RomKind::Nds);

  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, StartedBatchBar({20, 40, 60}));
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_EQ(run.boxes[0].text, "Error in open file !");
  EXPECT_EQ(run.boxes[1].caption, "Error");
  EXPECT_EQ(run.boxes[1].text,
            "The batch ended at " + missingDs + "; before it, 2 of 3 files were not trimmed:\r\n" + dataPath +
                " - the tail holds data: the bytes after its used size are not padding\r\n" + missingGba + " - " +
                Reason(ImageFault::InputOpen) + ": " + AnsiOfUtf8(SystemErrorOf(ERROR_FILE_NOT_FOUND).text));
  for (const SeenBox& box : run.boxes) {
    EXPECT_EQ(box.buttons, 1) << "MB_OK alone";
    EXPECT_FALSE(box.icon) << "MB_OK alone";
    EXPECT_EQ(box.barMessages, 5u);
  }
  EXPECT_TRUE(HoldsBytes(dataPath, data.bytes));
  EXPECT_TRUE(HoldsBytes(Output("plain.nds"), plain.trimmed));
  EXPECT_TRUE(HoldsBytes(afterPath, after.bytes));
  EXPECT_FALSE(PathExists(Output("after.nds")));
}

TEST_F(BatchRunnerTest, FirstOutputThatCannotBeCreatedLeavesTheBarAtZero) {
  const Image first = DsImage(0x3000, 0x1000, 7), second = DsImage(0x2400, 0x400, 8);
  const std::string input = dir / "first.nds";
  ASSERT_TRUE(WriteFileBytes(input, first.bytes));
  AddJob(input, dir / "no such folder\\first_Trim.nds", RomKind::Nds);
  Put("second.nds", second, RomKind::Nds);

  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, StartedBatchBar({}));
  ExpectOneBox(run, "Error", "Error in open file !", 2);
  EXPECT_TRUE(HoldsBytes(input, first.bytes));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"first.nds", "second.nds"}));
}

TEST_F(BatchRunnerTest, FilesThatCannotBeTrimmedAreReportedAndTheBatchGoesOn) {
  const Image gba = GbaImage(3, 2, 1), ds = DsImage(0x2000, 0x600, 2), gba2 = GbaImage(1, 5, 3);
  Put("a.gba", gba, RomKind::Gba);
  const std::string missing = dir / "missing.gba";
  AddJob(missing, Output("missing.gba"), RomKind::Gba);
  Image pastEnd = DsImage(0x2000, 0x100, 4);
  PutU32(pastEnd.bytes, 0x80, 0x2300);  // 0x200 bytes more than the file holds
  const std::string pastEndPath = Put("past end.nds", pastEnd, RomKind::Nds);
  Put("d.nds", ds, RomKind::Nds);
  Image save{Bytes(0x4000, 0x00), {}};  // a saved game named .nds: zero at 0x80, no header
  const std::string savePath = Put("save.nds", save, RomKind::Nds);
  Put("e.gba", gba2, RomKind::Gba);

  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, FullBatchBar({16, 33, 50, 66, 83, 100}));
  ExpectOneBox(run, "Error",
               "3 of 6 files were not trimmed:\r\n" + missing + " - " + Reason(ImageFault::InputOpen) + ": " +
                   AnsiOfUtf8(SystemErrorOf(ERROR_FILE_NOT_FOUND).text) + "\r\n" + pastEndPath + " - " +
                   Reason(ImageFault::UsedSizePastEnd) + "\r\n" + savePath + " - " + Reason(ImageFault::NotDsImage),
               9);
  EXPECT_TRUE(HoldsBytes(Output("a.gba"), gba.trimmed));
  EXPECT_TRUE(HoldsBytes(Output("d.nds"), ds.trimmed));
  EXPECT_TRUE(HoldsBytes(Output("e.gba"), gba2.trimmed));
  EXPECT_TRUE(HoldsBytes(pastEndPath, pastEnd.bytes));
  EXPECT_TRUE(HoldsBytes(savePath, save.bytes));
  EXPECT_FALSE(PathExists(Output("save.nds")));
  EXPECT_FALSE(PathExists(Output("missing.gba")));
  EXPECT_FALSE(PathExists(Output("past end.nds")));
}

// Nothing that holds data is cut, in either mode: a DS image with data after its used
// size keeps every byte and attribute and is listed in the closing box, and the batch
// goes on. Under New File an output that is the input through a hard link is refused
// the same way.
TEST_F(BatchRunnerTest, ATailThatHoldsDataOrAnOutputThatIsTheInputIsListedAndKept) {
  Image data = DsImage(0x2000, 0x800, 11);
  data.bytes.back() = 0x42;  // an archive appended after the used size
  const Image plain = DsImage(0x2400, 0x600, 12);
  const std::string dataPath = dir / "data.nds", plainPath = dir / "plain.nds";
  const std::string tail = " - the tail holds data: the bytes after its used size are not padding";
  for (const OutputMode mode : {OutputMode::OverWrite, OutputMode::NewFile}) {
    SCOPED_TRACE(mode == OutputMode::OverWrite ? "OverWrite" : "New File");
    ClearJobs();
    SetOutputMode(mode);
    ASSERT_TRUE(WriteFileBytes(dataPath, data.bytes));
    ASSERT_TRUE(WriteFileBytes(plainPath, plain.bytes));
    ASSERT_TRUE(SetFileAttributesA(dataPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(AddPickedFile(dataPath.c_str()), PickResult::Added);
    ASSERT_EQ(AddPickedFile(plainPath.c_str()), PickResult::Added);
    const BatchRun run = driver.Run(kWaitMs);
    ExpectEnded(run);
    ExpectOneBox(run, "Error", "1 of 2 files was not trimmed:\r\n" + dataPath + tail, 5);
    EXPECT_TRUE(HoldsBytes(dataPath, data.bytes));
    EXPECT_EQ(Attributes(dataPath) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(PathExists(Output("data.nds")));
    EXPECT_TRUE(HoldsBytes(mode == OutputMode::OverWrite ? plainPath : Output("plain.nds"), plain.trimmed));
    ASSERT_TRUE(SetFileAttributesA(dataPath.c_str(), FILE_ATTRIBUTE_NORMAL));
  }

  ClearJobs();
  SetOutputMode(OutputMode::NewFile);
  ASSERT_TRUE(WriteFileBytes(plainPath, plain.bytes));
  DeleteFileA(Output("plain.nds").c_str());
  ASSERT_TRUE(CreateHardLinkA(Output("plain.nds").c_str(), plainPath.c_str(), nullptr));
  ASSERT_EQ(AddPickedFile(plainPath.c_str()), PickResult::Added);
  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  ExpectOneBox(run, "Error", "1 of 1 file was not trimmed:\r\n" + plainPath + " - the output is the input", 4);
  EXPECT_TRUE(HoldsBytes(plainPath, plain.bytes));
}

// No picked file is ever another job's output: under New File, a.nds's output is the
// picked a_Trim.nds (by its name or through a hard link), so a.nds is listed and the
// other keeps every byte, trimmed as itself. Under OverWrite each job's output is its
// own input, no other's.
TEST_F(BatchRunnerTest, APickedFileIsNeverAnotherJobsOutput) {
  const Image a = DsImage(0x2000, 0x800, 21), other = DsImage(0x2400, 0x600, 22);
  const std::string aPath = dir / "a.nds", trimPath = Output("a.nds"), kPath = dir / "k.nds";
  const std::string listed = "1 of 2 files was not trimmed:\r\n" + aPath + " - the output is another input: ";
  const struct {
    const char* name;
    OutputMode mode;
    bool link;  // a_Trim.nds is a hard link to the picked k.nds
    std::vector<std::string> picks;
    std::string box;
    std::string otherPath;  // the other picked file
    std::string otherTrim;  // where its trim goes
  } cases[] = {
      {"a.nds first", OutputMode::NewFile, false, {aPath, trimPath}, listed + trimPath, trimPath, Output("a_Trim.nds")},
      {"a_Trim.nds first",
       OutputMode::NewFile,
       false,
       {trimPath, aPath},
       listed + trimPath,
       trimPath,
       Output("a_Trim.nds")},
      {"a hard link", OutputMode::NewFile, true, {aPath, kPath}, listed + kPath, kPath, Output("k.nds")},
      {"OverWrite", OutputMode::OverWrite, false, {aPath, trimPath}, "Trim OK !", trimPath, trimPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {aPath, trimPath, kPath, Output("a_Trim.nds"), Output("k.nds")})
      DeleteFileA(path.c_str());
    ClearJobs();
    SetOutputMode(c.mode);
    ASSERT_TRUE(WriteFileBytes(aPath, a.bytes));
    ASSERT_TRUE(WriteFileBytes(c.otherPath, other.bytes));
    if (c.link) {
      ASSERT_TRUE(CreateHardLinkA(trimPath.c_str(), kPath.c_str(), nullptr));
    }
    for (const std::string& pick : c.picks) ASSERT_EQ(AddPickedFile(pick.c_str()), PickResult::Added);
    const BatchRun run = driver.Run(kWaitMs);
    ExpectEnded(run);
    ExpectOneBox(run, c.mode == OutputMode::OverWrite ? "OK" : "Error", c.box, 5);
    if (c.mode == OutputMode::OverWrite) {
      EXPECT_TRUE(HoldsBytes(aPath, a.trimmed));
    } else {
      EXPECT_TRUE(HoldsBytes(aPath, a.bytes));
      EXPECT_TRUE(HoldsBytes(c.otherPath, other.bytes));
      if (c.link) {
        EXPECT_TRUE(HoldsBytes(trimPath, other.bytes));
      }
    }
    EXPECT_TRUE(HoldsBytes(c.otherTrim, other.trimmed));
  }
  SetOutputMode(OutputMode::NewFile);
}

// Two jobs write one output, by one spelling or two: what it holds at the end tells
// which job ran last. The second is trimmed while the first's output is still being
// flushed, and must find it there: replaced, never refused as another's.
TEST_F(BatchRunnerTest, JobsOfBothKindsRunInTableOrderEachByItsRule) {
  const Image ds = DsImage(0x2800, 0xC00, 5), gba = GbaImage(4, 4, 6);
  const std::string dsPath = dir / "x.nds", gbaPath = dir / "y.gba", shared = dir / "shared.bin";
  ASSERT_TRUE(WriteFileBytes(dsPath, ds.bytes));
  ASSERT_TRUE(WriteFileBytes(gbaPath, gba.bytes));
  ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
  const struct {
    RomKind first, second;
    const Image* last;
  } orders[] = {{RomKind::Nds, RomKind::Gba, &gba}, {RomKind::Gba, RomKind::Nds, &ds}};
  for (const std::string& again : {shared, dir / "SHARED.BIN", dir / "sub\\..\\Shared.bin"})
    for (const auto& order : orders) {
      SCOPED_TRACE(again);
      ClearJobs();
      ASSERT_TRUE(DeleteFileA(shared.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
      AddJob(order.first == RomKind::Nds ? dsPath : gbaPath, shared, order.first);
      AddJob(order.second == RomKind::Nds ? dsPath : gbaPath, again, order.second);
      const BatchRun run = driver.Run(kWaitMs);
      ExpectEnded(run);
      ExpectOneBox(run, "OK", "Trim OK !", 5);
      EXPECT_TRUE(HoldsBytes(shared, order.last->trimmed));
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"shared.bin", "sub", "x.nds", "y.gba"}));
    }
  EXPECT_TRUE(HoldsBytes(dsPath, ds.bytes));
  EXPECT_TRUE(HoldsBytes(gbaPath, gba.bytes));
}

TEST_F(BatchRunnerTest, ProgressRows) {
  std::vector<int> hundred;
  for (int done = 1; done <= 100; ++done) hundred.push_back(done == 29 ? 28 : done == 57 ? 56 : done == 58 ? 57 : done);
  const struct {
    uint32_t count;
    std::vector<int> positions;
  } rows[] = {
      {1, {100}}, {3, {33, 66, 100}}, {5, {20, 40, 60, 80, 100}}, {7, {14, 28, 42, 57, 71, 85, 100}}, {100, hundred},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    ClearJobs();
    std::vector<std::pair<std::string, Bytes>> outputs;
    for (uint32_t i = 0; i < row.count; ++i) {
      const RomKind kind = i % 2 ? RomKind::Gba : RomKind::Nds;
      const std::string name = std::to_string(row.count) + "_" + std::to_string(i) + (i % 2 ? ".gba" : ".nds");
      const Image image = ImageOf(kind, i + 1);
      Put(name, image, kind);
      outputs.emplace_back(Output(name), image.trimmed);
    }
    const BatchRun run = driver.Run(kWaitMs);
    ExpectEnded(run);
    EXPECT_EQ(run.bar, FullBatchBar(row.positions));
    ExpectOneBox(run, "OK", "Trim OK !", 3 + row.count);
    for (const auto& output : outputs) EXPECT_TRUE(HoldsBytes(output.first, output.second));
  }
}

TEST_F(BatchRunnerTest, TheSameTableRunsAgainAndTrimsTrimmedFilesOnceMore) {
  SetOutputMode(OutputMode::OverWrite);
  const Image ds = DsImage(0x3000, 0x2000, 9), gba = GbaImage(5, 7, 10);
  const std::string dsPath = dir / "again.nds", gbaPath = dir / "again.gba";
  ASSERT_TRUE(WriteFileBytes(dsPath, ds.bytes));
  ASSERT_TRUE(WriteFileBytes(gbaPath, gba.bytes));
  ASSERT_EQ(AddPickedFile(dsPath.c_str()), PickResult::Added);
  ASSERT_EQ(AddPickedFile(gbaPath.c_str()), PickResult::Added);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const BatchRun run = driver.Run(kWaitMs);
    ExpectEnded(run);
    EXPECT_EQ(run.bar, FullBatchBar({50, 100}));
    ExpectOneBox(run, "OK", "Trim OK !", 5);
    EXPECT_TRUE(HoldsBytes(dsPath, ds.trimmed));
    EXPECT_TRUE(HoldsBytes(gbaPath, gba.trimmed));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"again.gba", "again.nds"}));
  }
}

// A batch cannot end before its closing box is dismissed, and only the pump does that.
TEST_F(BatchRunnerTest, ASecondStartIsRefusedWhileABatchRuns) {
  const Image gba = GbaImage(2, 2, 11);
  Put("one.gba", gba, RomKind::Gba);
  ASSERT_TRUE(driver.Start());
  EXPECT_TRUE(IsTrimBatchRunning());
  EXPECT_FALSE(driver.Start());
  BatchRun run;
  driver.PumpUntilEnded(run);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, FullBatchBar({100}));
  ExpectOneBox(run, "OK", "Trim OK !", 4);

  // Once it has ended the next click starts a batch again.
  BatchRun again = driver.Run(kWaitMs);
  ExpectEnded(again);
  EXPECT_EQ(again.bar, FullBatchBar({100}));
  EXPECT_TRUE(HoldsBytes(Output("one.gba"), gba.trimmed));
}

TEST_F(BatchRunnerTest, ATableChangedUnderARunningBatchDoesNotAffectIt) {
  const Image ds = DsImage(0x2000, 0x800, 12), gba = GbaImage(3, 3, 13), other = DsImage(0x2200, 0x300, 14);
  const std::string dsPath = dir / "a.nds", gbaPath = dir / "b.gba", otherPath = dir / "c.nds";
  ASSERT_TRUE(WriteFileBytes(dsPath, ds.bytes));
  ASSERT_TRUE(WriteFileBytes(gbaPath, gba.bytes));
  ASSERT_TRUE(WriteFileBytes(otherPath, other.bytes));
  ASSERT_EQ(AddPickedFile(dsPath.c_str()), PickResult::Added);
  ASSERT_EQ(AddPickedFile(gbaPath.c_str()), PickResult::Added);

  ASSERT_TRUE(driver.Start());
  SetOutputMode(OutputMode::OverWrite);  // a mode switch and a new pick while it runs
  ClearJobs();
  ASSERT_EQ(AddPickedFile(otherPath.c_str()), PickResult::Added);
  BatchRun run;
  driver.PumpUntilEnded(run);
  ExpectEnded(run);
  EXPECT_EQ(run.bar, FullBatchBar({50, 100}));
  EXPECT_TRUE(HoldsBytes(Output("a.nds"), ds.trimmed));
  EXPECT_TRUE(HoldsBytes(Output("b.gba"), gba.trimmed));
  EXPECT_TRUE(HoldsBytes(dsPath, ds.bytes));
  EXPECT_TRUE(HoldsBytes(gbaPath, gba.bytes));
  EXPECT_TRUE(HoldsBytes(otherPath, other.bytes));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.nds", "a_Trim.nds", "b.gba", "b_Trim.gba", "c.nds"}));
}

// Closing the dialog mid-batch: the worker finishes the file in hand, shows nothing,
// and StopTrimBatchAndWait returns only once it has let go of every file.
TEST_F(BatchRunnerTest, StopAndWaitFinishesTheFileInHandAndShowsNoBox) {
  const uint32_t count = 40;
  std::vector<Image> images;
  for (uint32_t i = 0; i < count; ++i) {
    images.push_back(DsImage(0x60000 + i * 0x400, 0x20000, i + 20));
    Put("s" + std::to_string(100 + i) + ".nds", images[i], RomKind::Nds);
  }
  ASSERT_TRUE(driver.Start());
  BatchRun run;
  driver.PumpUntilBarMessages(run, 3);  // the range, 0 and the first job's position
  ASSERT_FALSE(run.timedOut);
  {
    BoxWatcher watcher(driver.main());  // a box would otherwise hold the wait for ever
    StopTrimBatchAndWait();
    run.boxes = watcher.Boxes();
  }
  EXPECT_FALSE(IsTrimBatchRunning());
  MSG ended;
  EXPECT_TRUE(PeekMessageA(&ended, driver.main(), WM_TRIM_BATCH_ENDED, WM_TRIM_BATCH_ENDED, PM_NOREMOVE))
      << "the worker has posted its end before the wait returned";
  driver.PumpUntilEnded(run, 5000);
  ExpectEnded(run);
  EXPECT_TRUE(run.boxes.empty());

  uint32_t done = 0;
  while (done < count && PathExists(Output("s" + std::to_string(100 + done) + ".nds"))) ++done;
  EXPECT_GE(done, 1u);
  EXPECT_LT(done, count) << "the batch ran to its end before the stop";
  std::vector<int> positions;
  std::vector<std::string> files;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = "s" + std::to_string(100 + i) + ".nds";
    files.push_back(name);
    if (i < done) {
      files.push_back(MakeTrimOutputName(name.c_str()).str());
      positions.push_back(TrimProgressPosition(i + 1, count));
      EXPECT_TRUE(HoldsBytes(Output(name), images[i].trimmed));
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(dir.List(), files) << "no output of a later job, no temporary file";
  EXPECT_EQ(run.bar, StartedBatchBar(positions));
}

TEST_F(BatchRunnerTest, TheWorkerSetsTheSkinUpForItsOwnThread) {
  const BatchRun run = driver.Run(kWaitMs);
  ExpectEnded(run);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_TRUE(run.boxes[0].threadSkinned) << "the kit hooks the worker before its box";
  EXPECT_FALSE(SkinIsThreadHooked(GetCurrentThreadId())) << "and only the worker";
  EXPECT_TRUE(SkinIsLoaded());
  EXPECT_STREQ(SkinDialogSectionName(), "Dialog");
}

// Each batch is a new worker thread that the kit hooks: once the thread has ended,
// nothing of it may stay open (a held thread handle also keeps its id from coming back).
// Each batch costs about 2 s here (Wine's wait for its closing box to go), so 60.
TEST_F(BatchRunnerTest, BatchesLeaveNoHandleBehind) {
  const Image gba = GbaImage(2, 3, 15);
  Put("loop.gba", gba, RomKind::Gba);
  const auto runBatches = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const BatchRun run = driver.Run(kWaitMs);
      ASSERT_TRUE(run.Ended()) << "batch " << i;
      ASSERT_EQ(run.Text(), "Trim OK !") << "batch " << i;
    }
  };
  runBatches(5);  // the first batches set up what lives for the process
  const DWORD before = OpenHandleCount();
  ASSERT_NE(before, 0u);
  runBatches(60);
  const DWORD after = OpenHandleCount();
  EXPECT_LE(after, before + 10) << before << " handles before 60 batches, " << after << " after";
  EXPECT_TRUE(HoldsBytes(Output("loop.gba"), gba.trimmed));
}

}  // namespace
