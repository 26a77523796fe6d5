/*
 * Checks the pieces a trim's output relies on: finding the folder of a path, telling whether two
 * paths name one file, and a temporary file that vanishes unless it is moved into place. The last
 * two work on real files in a fresh folder.
 */
#include "TrimImages.h"
#include "trim/TrimOutput.h"

namespace {

TEST(OutputFolder, IsThePathUpToItsLastSeparator) {
  // A root keeps its separator: "C:\game.nds" gives "C:\", because "C:" alone means the drive's
  // current folder, which is the right answer for "C:game.nds".
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Roms\\game.nds", "C:\\Roms"},
      {"C:\\Roms\\sub\\game.nds", "C:\\Roms\\sub"},
      {"C:/Roms/game.nds", "C:/Roms"},
      {"C:\\game.nds", "C:\\"},
      {"\\game.nds", "\\"},
      {"\\\\server\\share\\game.nds", "\\\\server\\share"},
      {"C:game.nds", "C:"},
      {"game.nds", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputFolder(c.path), c.folder) << c.path;
}

TEST(IsOutputTheInput, TellsOneFileByItsIdentity) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / "a.nds", Bytes{1}));
  ASSERT_TRUE(WriteBytes(dir / "b.nds", Bytes{1}));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a.nds").c_str()));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "A.NDS").c_str()));
  // No folder x exists; Windows resolves ".." in the text of the path before it opens anything.
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir.path() + "\\x\\..\\a.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "b.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a_Trim.nds").c_str()));
  // A second name of the same file is the same file, whatever its path says.
  ASSERT_TRUE(CreateHardLinkA((dir / "link.nds").c_str(), (dir / "a.nds").c_str(), nullptr));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "link.nds").c_str()));
  // A missing input with an existing output is not the same file.
  EXPECT_FALSE(IsOutputTheInput((dir / "gone.nds").c_str(), (dir / "a.nds").c_str()));
}

TEST(SafeOutput, LeavesNoTemporaryFileUnlessMovedIntoPlace) {
  TempDir dir;
  const std::string output = dir / "out.nds";
  ASSERT_TRUE(WriteBytes(output, Bytes{9, 9}));
  {
    // Goes out of scope without being moved into place, so its destructor has to delete the
    // temporary file and leave the old two bytes in out.nds.
    SafeOutput temp;
    ASSERT_EQ(temp.Create(output.c_str()), TrimFault::None);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(temp.Write(bytes, 3), TrimFault::None);
    EXPECT_EQ(dir.List().size(), 2u);  // the temporary file sits beside the output
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.nds"});
  EXPECT_TRUE(HoldsBytes(output, Bytes{9, 9}));
}

}  // namespace
