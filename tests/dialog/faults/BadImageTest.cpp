// Images that lie or end early, in a batch: the core's sweeps of them are in
// tests/core (BadImageTest).
#include <gtest/gtest.h>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "support/BatchDriver.h"
#include "support/RuleModel.h"
#include "support/TestFiles.h"

using namespace romtrim;

namespace {

Bytes DsImage(size_t length, uint32_t used, uint8_t unit, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  if (length > 0x12) image[0x12] = unit;
  if (length >= 0x84) PutU32(image, 0x80, used);
  SealDsHeader(image);
  return image;
}

// Through the batch: the images it refuses are listed with their reasons, the good
// ones around them are trimmed, and no refused image is touched.
TEST(BadImagesInABatch, AreListedAndLeftAlone) {
  ScratchFolder dir;
  ClearJobs();
  SetOutputMode(OutputMode::OverWrite);
  Bytes tooShort = Pattern(0x83, 1);
  Bytes pastTheEnd = DsImage(0x1000, 0x1200, 0, 2);
  Bytes savedGame(0x2000, 0x00);  // named .nds: zero at 0x80, no valid header
  savedGame[0x1000] = 1;
  const Bytes good = FilledDsImage(0x1000, 0x800, 0x00, 0x00, 3);
  const struct {
    const char* name;
    const Bytes& image;
    const char* reason;
  } jobs[] = {
      {"short.nds", tooShort, DescribeImageFault(ImageFault::NotDsImage)},       {"good1.nds", good, nullptr},
      {"past.nds", pastTheEnd, DescribeImageFault(ImageFault::UsedSizePastEnd)}, {"good2.nds", good, nullptr},
      {"save.nds", savedGame, DescribeImageFault(ImageFault::NotDsImage)},
  };
  for (const auto& job : jobs) {
    ASSERT_TRUE(WriteFileBytes(dir / job.name, job.image));
    ASSERT_EQ(AddPickedFile((dir / job.name).c_str()), PickResult::Added);
  }
  BatchDriver driver;
  ASSERT_TRUE(driver.ok());
  const BatchRun run = driver.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.Caption(), "Error");
  for (const auto& job : jobs) {
    const size_t at = run.Text().find(dir / job.name);
    if (job.reason) {
      EXPECT_TRUE(HoldsBytes(dir / job.name, job.image)) << job.name;
      ASSERT_NE(at, std::string::npos) << run.Text();
      const std::string line = run.Text().substr(at, run.Text().find('\n', at) - at);
      EXPECT_NE(line.find(job.reason), std::string::npos) << line;
    } else {
      EXPECT_TRUE(HoldsBytes(dir / job.name, KeptBytes(RomKind::Nds, job.image))) << job.name;
      EXPECT_EQ(at, std::string::npos) << run.Text();
    }
  }
  EXPECT_EQ(run.Positions().back(), 0);
  ClearJobs();
  SetOutputMode(OutputMode::NewFile);
}

}  // namespace
