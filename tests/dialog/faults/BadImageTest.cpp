// Images that lie or end early: every DS used size around a small file, files of
// 0 to 0x84 bytes, GBA lengths around every multiple of 1 KiB. Each trim is checked
// against the plain model of the rules, in both modes.
#include <gtest/gtest.h>

#include "TrimCheck.h"
#include "support/BatchDriver.h"
#include "batch/TrimResult.h"

namespace {

const TrimMode kModes[] = {TrimMode::NewFile, TrimMode::OverWrite};

std::string Label(const char* what, size_t a, size_t b, TrimMode mode) {
  return std::string(what) + " " + std::to_string(a) + "/" + std::to_string(b) +
         (mode == TrimMode::NewFile ? " new file" : " over the input");
}

Bytes DsImage(size_t length, uint32_t used, uint8_t unit, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  if (length > 0x12) image[0x12] = unit;
  if (length >= 0x84) PutU32(image, 0x80, used);
  SealDsHeader(image);
  return image;
}

TEST(BadDsImages, EveryUsedSizeFromZeroToPastTheEnd) {
  TempDir dir;
  FailureBudget budget;
  const size_t length = 0x300;
  for (TrimMode mode : kModes)
    for (uint32_t used = 0; used <= length + 0x10; ++used)
      if (!budget.Spend(TrimMatchesModel(dir, RomKind::Nds, mode, DsImage(length, used, 0, used),
                                         Label("used", used, length, mode))))
        return;
  for (uint32_t used : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    for (TrimMode mode : kModes)
      EXPECT_TRUE(
          TrimMatchesModel(dir, RomKind::Nds, mode, DsImage(length, used, 0, 7), Label("used", used, length, mode)));
}

// A signature "ac" right after every used size near the end: it is kept only when all
// 0x88 bytes of it are in the file.
TEST(BadDsImages, DownloadPlaySignatureAtEveryUsedSizeNearTheEnd) {
  TempDir dir;
  FailureBudget budget;
  const size_t length = 0x400;
  for (uint8_t unit : {0, 2})
    for (TrimMode mode : kModes)
      for (uint32_t used = length - 0x90; used + 2 <= length; ++used) {
        Bytes image = DsImage(length, used, unit, used);
        image[used] = 'a';
        image[used + 1] = 'c';
        if (!budget.Spend(TrimMatchesModel(dir, RomKind::Nds, mode, image, Label("signature at", used, unit, mode))))
          return;
      }
}

// The DSi total at 0x210 around the used size and around the end of the file, for
// the unit codes that have a DSi area and for one that has not.
TEST(BadDsImages, DsiTotalAroundTheUsedSizeAndTheEnd) {
  TempDir dir;
  FailureBudget budget;
  const size_t length = 0x800;
  const uint32_t used = 0x300;
  std::vector<uint32_t> totals{0, 0xFFFFFFFFu};
  for (int d = -2; d <= 2; ++d) {
    totals.push_back(used + d);
    totals.push_back(static_cast<uint32_t>(length + d));
  }
  for (uint8_t unit : {1, 2, 3})
    for (TrimMode mode : kModes)
      for (uint32_t total : totals) {
        Bytes image = DsImage(length, used, unit, total);
        PutU32(image, 0x210, total);
        if (!budget.Spend(TrimMatchesModel(dir, RomKind::Nds, mode, image, Label("DSi total", total, unit, mode))))
          return;
      }
}

TEST(BadImages, FilesOfZeroTo0x84Bytes) {
  TempDir dir;
  FailureBudget budget;
  for (TrimMode mode : kModes)
    for (size_t length = 0; length <= 0x84; ++length) {
      if (!budget.Spend(
              TrimMatchesModel(dir, RomKind::Nds, mode, DsImage(length, 0x10, 0, 3), Label("DS of", length, 0, mode))))
        return;
      Bytes fill(length, 0xFF);
      if (!budget.Spend(TrimMatchesModel(dir, RomKind::Gba, mode, fill, Label("GBA of", length, 0xFF, mode)))) return;
      if (!budget.Spend(
              TrimMatchesModel(dir, RomKind::Gba, mode, Pattern(length, 5), Label("GBA of", length, 1, mode))))
        return;
    }
}

// Data up to several points, then 0xFF or 0x00 fill, for lengths around each multiple
// of 1 KiB: whole and partial last blocks, fill that starts inside a block.
TEST(BadGbaImages, LengthsAroundEveryMultipleOf1KiB) {
  TempDir dir;
  FailureBudget budget;
  for (size_t k = 1; k <= 5; ++k)
    for (int d = -2; d <= 2; ++d) {
      const size_t length = k * 1024 + d;
      for (uint8_t fill : {0xFF, 0x00})
        for (size_t dataEnd :
             {size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, length - 1024, length - 1, length}) {
          if (dataEnd > length) continue;
          Bytes image = Pattern(length, static_cast<uint32_t>(dataEnd));
          std::fill(image.begin() + static_cast<long>(dataEnd), image.end(), fill);
          for (TrimMode mode : kModes)
            if (!budget.Spend(
                    TrimMatchesModel(dir, RomKind::Gba, mode, image, Label("GBA data to", dataEnd, length, mode))))
              return;
        }
    }
}

// Through the batch: the images it refuses are listed with their reasons, the good
// ones around them are trimmed, and no refused image is touched.
TEST(BadImagesInABatch, AreListedAndLeftAlone) {
  TempDir dir;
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
    ASSERT_TRUE(WriteBytes(dir / job.name, job.image));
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
      EXPECT_TRUE(FileHolds(dir / job.name, job.image)) << job.name;
      ASSERT_NE(at, std::string::npos) << run.Text();
      const std::string line = run.Text().substr(at, run.Text().find('\n', at) - at);
      EXPECT_NE(line.find(job.reason), std::string::npos) << line;
    } else {
      EXPECT_TRUE(FileHolds(dir / job.name, KeptBytes(RomKind::Nds, job.image))) << job.name;
      EXPECT_EQ(at, std::string::npos) << run.Text();
    }
  }
  EXPECT_EQ(run.Positions().back(), 0);
  ClearJobs();
  SetOutputMode(OutputMode::NewFile);
}

}  // namespace
