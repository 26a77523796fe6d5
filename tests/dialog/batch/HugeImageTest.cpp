// Images near and past 4 GiB, made as sparse files so they cost no disk space.
#include "TrimImages.h"
#include "afx/AfxFile.h"
#include "batch/DialogTrim.h"
#include "support/OneTrim.h"

using namespace romtrim;

namespace {

bool MakeSparse(const std::string& path, ULONGLONG length) {
  CFile file;
  return file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite) && file.SetLength(length) && file.Close();
}

// Writes header over the start of the file, keeping its length.
bool PutHeader(const std::string& path, const Bytes& header) {
  CFile file;
  return file.Open(path.c_str(), CFile::modeReadWrite) && file.Write(header.data(), static_cast<UINT>(header.size())) &&
         file.Close();
}

ULONGLONG LengthOf(const std::string& path) {
  CFile file;
  ULONGLONG length = 0;
  return file.Open(path.c_str(), CFile::modeRead) && file.GetLength(length) ? length : ~0ull;
}

TEST(HugeImages, FourGiBOrMoreIsNotTrimmed) {
  ScratchFolder dir;
  for (const char* name : {"huge.nds", "huge.gba"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    ASSERT_TRUE(MakeSparse(path, (1ull << 32) + 1));
    const bool nds = std::string(name).find(".nds") != std::string::npos;
    Fault (*trim)(const CString&, const CString&) = TrimGbaAlone;
    if (nds) trim = TrimNdsAlone;
    EXPECT_EQ(trim(path.c_str(), (dir / "out").c_str()).kind, ImageFault::TooLarge);
    EXPECT_EQ(trim(path.c_str(), path.c_str()).kind, ImageFault::TooLarge);
    EXPECT_EQ(LengthOf(path), (1ull << 32) + 1);
  }
  EXPECT_FALSE(PathExists(dir / "out"));
}

// No buffer of nearly 4 GiB fits a 32-bit process, and none is needed: only the kept
// bytes are copied, through a buffer of their own size or less.
TEST(HugeImages, ANearlyFourGiBImageIsTrimmedWithoutABufferOfItsSize) {
  ScratchFolder dir;
  const ULONGLONG length = 0xFFFF0000ull;
  const std::string nds = dir / "big.nds";
  ASSERT_TRUE(MakeSparse(nds, length));
  const Bytes header = FilledDsImage(0x200, 0x300000);  // 3 MiB used
  ASSERT_TRUE(PutHeader(nds, header));
  EXPECT_EQ(TrimNdsAlone(nds.c_str(), (dir / "big_Trim.nds").c_str()).kind, ImageFault::None);
  Bytes expected(0x300000, 0x00);
  std::copy(header.begin(), header.end(), expected.begin());
  EXPECT_TRUE(HoldsBytes(dir / "big_Trim.nds", expected));
  EXPECT_EQ(TrimNdsAlone(nds.c_str(), nds.c_str()).kind, ImageFault::None);
  EXPECT_EQ(LengthOf(nds), 0x300000u);
}

}  // namespace
