// Images near and past 4 GiB, made as sparse files so they cost no disk space.
#include <algorithm>

#include "TrimImages.h"
#include "afx/AfxFile.h"
#include "trim/GbaTrim.h"
#include "trim/NdsTrim.h"

namespace {

bool MakeSparse(const std::string& path, ULONGLONG length) {
  CFile file;
  return file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite) && file.SetLength(length) && file.Close();
}

ULONGLONG LengthOf(const std::string& path) {
  CFile file;
  ULONGLONG length = 0;
  return file.Open(path.c_str(), CFile::modeRead) && file.GetLength(length) ? length : ~0ull;
}

TEST(HugeImages, FourGiBOrMoreIsNotTrimmed) {
  TempDir dir;
  for (const char* name : {"huge.nds", "huge.gba"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    ASSERT_TRUE(MakeSparse(path, (1ull << 32) + 1));
    const bool nds = std::string(name).find(".nds") != std::string::npos;
    const auto trim = [nds](const std::string& input, const std::string& output) {
      return nds ? TrimNdsImage(input.c_str(), output.c_str()) : TrimGbaImage(input.c_str(), output.c_str());
    };
    EXPECT_EQ(trim(path, dir / "out").fault, TrimFault::TooLarge);
    EXPECT_EQ(trim(path, path).fault, TrimFault::TooLarge);
    EXPECT_EQ(LengthOf(path), (1ull << 32) + 1);
  }
  EXPECT_FALSE(FileExists(dir / "out"));
}

// An image of nearly 4 GiB, more than a 32-bit process could hold, is copied in
// pieces: only its kept bytes are read.
TEST(HugeImages, AnImageTooLargeForMemoryIsCopiedInPieces) {
  TempDir dir;
  const ULONGLONG length = 0xFFFF0000ull;
  const uint32_t used = 0x300123;
  const std::string nds = dir / "big.nds";
  ASSERT_TRUE(MakeSparse(nds, length));
  Bytes header(0x84, 0);
  header[0x80] = used & 0xFF;
  header[0x81] = (used >> 8) & 0xFF;
  header[0x82] = (used >> 16) & 0xFF;
  CFile file;
  ASSERT_TRUE(file.Open(nds.c_str(), CFile::modeReadWrite) && file.Write(header.data(), 0x84) && file.Close());
  EXPECT_EQ(TrimNdsImage(nds.c_str(), (dir / "big_Trim.nds").c_str()).fault, TrimFault::None);
  Bytes expected(used, 0);
  std::copy(header.begin(), header.end(), expected.begin());
  EXPECT_TRUE(HoldsBytes(dir / "big_Trim.nds", expected));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.nds", "big_Trim.nds"}));
  // In place only the header is read.
  EXPECT_EQ(TrimNdsImage(nds.c_str(), nds.c_str()).fault, TrimFault::None);
  EXPECT_EQ(LengthOf(nds), used);
}

}  // namespace
