// Restore on a real full disk (a small tmpfs), natively: padding in place that runs
// out of room cuts the file back to its own bytes; into a new file it leaves no
// output and no working file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Backend.h"
#include "core/Restore.h"
#include "core/output/SafeOutput.h"
#include "support/Images.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

const uint32_t MIB = 1u << 20;

// A trimmed DS image: all of it used.
Bytes DsImage(size_t length, uint8_t capacityCode) {
  return FilledDsImage(length, static_cast<uint32_t>(length), 0x00, capacityCode, 13);
}

Fault Pad(const std::string& input, const std::string& output) {
  Restorer restorer(SystemFiles());
  RestoreRequest request;
  request.input = input;
  request.output = output;
  request.inPlace = output == input;
  RestoreReport report;
  return restorer.Restore(request, report);
}

TEST(RestoreFaults, AFullDiskLeavesEveryFileAsItWas) {
  const char* full = std::getenv("ROMTRIM_FULL_UNIX");
  if (!full || !*full) GTEST_SKIP() << "no small disk to fill (ROMTRIM_FULL_UNIX)";
  const std::string folder(full);
  const std::string input = folder + "/game.nds";
  const Bytes image = DsImage(MIB / 2, 5);  // 4 MiB of chip on a 2 MiB disk
  ASSERT_TRUE(WriteFileBytes(input, image));

  EXPECT_EQ(Pad(input, input).kind, ImageFault::DiskFull);
  Bytes after;
  ASSERT_TRUE(ReadFileBytes(input, after));
  EXPECT_EQ(after, image);

  ScratchFolder dir;
  const std::string elsewhere = dir / "game.nds";
  ASSERT_TRUE(WriteFileBytes(elsewhere, image));
  const std::string output = folder + "/game_Restored.nds";
  EXPECT_EQ(Pad(elsewhere, output).kind, ImageFault::DiskFull);
  EXPECT_FALSE(PathExists(output));
  EXPECT_FALSE(PathExists(folder + "/" + WorkingFileName("game_Restored.nds", false)));
  std::remove(input.c_str());
}

}  // namespace
