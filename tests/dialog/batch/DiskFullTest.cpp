// Trims onto a real full disk: the small tmpfs named by ROMTRIM_FULL_DIR.
#include <cstdlib>

#include "TrimImages.h"
#include "batch/DialogTrim.h"
#include "support/OneTrim.h"

namespace {

const size_t kMiB = 1024 * 1024;

// Outputs go to a folder of the test's own on the full disk, inputs for new-file trims to the
// scratch folder, so ListFolder shows only what a trim or the test put there.
class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* full = std::getenv("ROMTRIM_FULL_DIR");
    if (!full || !*full) GTEST_SKIP() << "ROMTRIM_FULL_DIR names no full disk here";
    folder = std::string(full) + "\\trim" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  void TearDown() override {
    // Runs after a skipped SetUp as well; folder is then still empty and there is nothing to
    // remove.
    if (!folder.empty()) RemoveTree(folder);
  }
  std::string On(const std::string& name) const { return folder + "\\" + name; }
  // The :: is needed: inside the class the member's name hides the free function.
  std::vector<std::string> ListFolder() const { return ::ListFolder(folder); }
  // Fills what is left of the disk.
  void FillTheDisk() const;

  ScratchFolder local;
  std::string folder;
};

void DiskFullTest::FillTheDisk() const {
  const HANDLE file = CreateFileA(On("filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const Bytes block(4096, 0x5A);
  DWORD put = 0;
  // Stops on a failed write or a partial one: WriteFile can succeed with put below 4096 when only
  // part of the block fits.
  while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put == block.size()) {
  }
  CloseHandle(file);
}

TEST_F(DiskFullTest, ANewFileThatDoesNotFitLeavesTheOldOutput) {
  // Either trimmed image is 3 MiB, so the disk must have less than that free, yet room for the
  // 1200 KiB the in-place test writes.
  const Bytes nds = FilledDsImage(4 * kMiB, 3 * kMiB);
  const Bytes gba = Pattern(3 * kMiB);
  ASSERT_TRUE(WriteFileBytes(local / "big.nds", nds));
  ASSERT_TRUE(WriteFileBytes(local / "big.gba", gba));
  const Bytes old(4096, 0xEE);
  ASSERT_TRUE(WriteFileBytes(On("out.nds"), old));
  ASSERT_TRUE(WriteFileBytes(On("out.gba"), old));

  const TrimResult ds = TrimNdsAlone((local / "big.nds").c_str(), On("out.nds").c_str());
  EXPECT_EQ(ds.fault, ImageFault::DiskFull);
  EXPECT_FALSE(ds.IsOpenFailure());
  EXPECT_EQ(TrimGbaAlone((local / "big.gba").c_str(), On("out.gba").c_str()).fault, ImageFault::DiskFull);
  // The old output may go only once the new one is complete, and the failed attempt must leave no
  // partial file in the listing.
  EXPECT_TRUE(HoldsBytes(On("out.nds"), old));
  EXPECT_TRUE(HoldsBytes(On("out.gba"), old));
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"out.gba", "out.nds"}));
}

TEST_F(DiskFullTest, TrimmingInPlaceNeedsNoFreeSpace) {
  const Bytes nds = FilledDsImage(600 * 1024, 300 * 1024);
  Bytes gba = Pattern(200 * 1024);
  gba.resize(600 * 1024, 0xFF);
  ASSERT_TRUE(WriteFileBytes(On("game.nds"), nds));
  ASSERT_TRUE(WriteFileBytes(On("game.gba"), gba));
  // Filled after both images are written, so neither trim finds room for a second copy of its
  // data.
  FillTheDisk();

  EXPECT_EQ(TrimNdsAlone(On("game.nds").c_str(), On("game.nds").c_str()).fault, ImageFault::None);
  EXPECT_EQ(TrimGbaAlone(On("game.gba").c_str(), On("game.gba").c_str()).fault, ImageFault::None);
  EXPECT_TRUE(HoldsBytes(On("game.nds"), Head(nds, 300 * 1024)));
  EXPECT_TRUE(HoldsBytes(On("game.gba"), Head(gba, 200 * 1024)));
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"filler", "game.gba", "game.nds"}));
}

TEST_F(DiskFullTest, ANewFileOnAFullDiskFailsAsDiskFull) {
  ASSERT_TRUE(WriteFileBytes(local / "g.nds", FilledDsImage(64 * 1024, 64 * 1024)));
  FillTheDisk();
  const ImageFault fault = TrimNdsAlone((local / "g.nds").c_str(), On("g_Trim.nds").c_str()).fault;
  EXPECT_EQ(fault, ImageFault::DiskFull);
  // Not even an empty g_Trim.nds may stay behind.
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"filler"});
}

}  // namespace
