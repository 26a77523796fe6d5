// More picks than the table holds: 10001 picked files. The table takes 10000 and
// refuses the next, telling the caller; the batch trims all 10000 and leaves the one
// refused file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

namespace {

const uint32_t kPicks = MAX_JOBS + 1;
const size_t kLength = 0x200;
const size_t kUsed = 0x180;

// Joins the two 32-bit halves of the size. If the attributes cannot be read it returns ~0, which
// never equals kUsed, so a vanished file is reported as a wrong size.
uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(Capacity, TenThousandAndOnePicksOverTheInputs) {
  ScratchFolder dir;
  ClearJobs();
  SetOutputMode(OutputMode::OverWrite);
  const Bytes image = FilledDsImage(kLength, kUsed, 0x00, 0x00, 1);
  std::vector<std::string> paths;
  const DWORD t0 = GetTickCount();
  for (uint32_t i = 0; i < kPicks; ++i) {
    // A thousand to a folder: Wine's file creation slows down in large folders.
    char name[32];
    std::snprintf(name, sizeof name, "%02u", i / 1000);
    // The first file of each thousand makes the folder, before anything is written to it. File
    // 4321 goes to 04\04321.nds, and the last one, 10000, sits alone in folder 10.
    if (i % 1000 == 0) {
      ASSERT_TRUE(CreateDirectoryA((dir / name).c_str(), nullptr));
    }
    std::snprintf(name, sizeof name, "%02u\\%05u.nds", i / 1000, i);
    paths.push_back(dir / name);
    ASSERT_TRUE(WriteFileBytes(paths.back(), image));
  }
  const DWORD t1 = GetTickCount();
  for (uint32_t i = 0; i < MAX_JOBS; ++i) ASSERT_EQ(AddPickedFile(paths[i].c_str()), PickResult::Added) << i;
  EXPECT_EQ(AddPickedFile(paths[MAX_JOBS].c_str()), PickResult::TableFull);
  ASSERT_EQ(JobTable.count, MAX_JOBS);

  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  // Read after the driver is made, so the printed pick time includes making it, while the batch
  // time is measured by the run itself.
  const DWORD t2 = GetTickCount();
  const BatchRun run = driver.Run();
  std::printf("made %lu ms, picked %lu ms, batch %.0f ms\n", t1 - t0, t2 - t1, run.secondsToFirstBox * 1000);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Caption(), "OK");
  EXPECT_EQ(run.Text(), "Trim OK !");
  const std::vector<int> positions = run.Positions();
  ASSERT_EQ(positions.size(), MAX_JOBS + 3u);
  EXPECT_EQ(positions[positions.size() - 2], 100);
  EXPECT_EQ(positions.back(), 0);

  int wrong = 0;
  // Stops after five wrong sizes, so a general failure does not print ten thousand messages. Sizes
  // are checked for every job, content below for one of them only.
  for (uint32_t i = 0; i < MAX_JOBS && wrong < 5; ++i)
    if (FileSize(paths[i]) != kUsed) {
      ++wrong;
      ADD_FAILURE() << paths[i] << " holds " << FileSize(paths[i]) << " bytes, expected " << kUsed;
    }
  EXPECT_TRUE(HoldsBytes(paths[4321], Bytes(image.begin(), image.begin() + kUsed)));
  EXPECT_TRUE(HoldsBytes(paths[MAX_JOBS], image)) << "the refused pick was touched";
  // Counts the folders at the top: 10001 / 1000 + 1 = 11.
  EXPECT_EQ(dir.List().size(), kPicks / 1000 + 1) << "files appeared or went";
  // There is no fixture here to reset the global table and mode, so the test does it for those
  // that follow.
  ClearJobs();
  SetOutputMode(OutputMode::NewFile);
}

}  // namespace
