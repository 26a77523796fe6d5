#include "TrimImages.h"
#include "files/win32/Win32Files.h"

namespace {

TEST(Win32Files, TheFolderIsThePathUpToItsLastSeparator) {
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
  Win32Files files;
  for (const auto& c : cases) {
    EXPECT_EQ(files.FolderOf(c.path), c.folder) << c.path;
    // The working file of an output goes beside it, in the same folder.
    const std::string beside = files.Join(files.FolderOf(c.path), "x");
    EXPECT_EQ(files.FolderOf(beside), c.folder) << c.path;
    EXPECT_EQ(files.NameOf(beside), "x") << c.path;
  }
}

TEST(Win32Files, SameFileTellsOneFileByItsIdentity) {
  TempDir dir;
  Win32Files files;
  const auto IsOutputTheInput = [&](const char* a, const char* b) { return files.SameFile(a, b); };
  ASSERT_TRUE(WriteBytes(dir / "a.nds", Bytes{1}));
  ASSERT_TRUE(WriteBytes(dir / "b.nds", Bytes{1}));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a.nds").c_str()));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "A.NDS").c_str()));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir.path() + "\\x\\..\\a.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "b.nds").c_str()));
  EXPECT_FALSE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "a_Trim.nds").c_str()));
  // A second name of the same file is the same file, whatever its path says.
  ASSERT_TRUE(CreateHardLinkA((dir / "link.nds").c_str(), (dir / "a.nds").c_str(), nullptr));
  EXPECT_TRUE(IsOutputTheInput((dir / "a.nds").c_str(), (dir / "link.nds").c_str()));
  // A missing input with an existing output is not the same file.
  EXPECT_FALSE(IsOutputTheInput((dir / "gone.nds").c_str(), (dir / "a.nds").c_str()));
}

}  // namespace
