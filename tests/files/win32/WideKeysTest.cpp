// The claims' keys of a whole run on Win32 (WideFiles::PathKeys, which reads each
// folder once for its missing names) are the keys each path gets asked alone: a name
// there in another case, a missing name by any spelling of its folder, names the
// system finds by more than their spelling (short names, a trailing dot, devices), and
// a folder that is not there.
#include <gtest/gtest.h>
#include <windows.h>

#include "files/win32/WideFiles.h"
#include "support/PathKeysCheck.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

TEST(WideKeys, AgreeWithEachPathAskedAlone) {
  ScratchFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "Roms").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(dir / "Roms\\a.nds", Bytes(64, 1)));
  ASSERT_TRUE(WriteFileBytes(dir / "Roms\\Long Name Of A Game.gba", Bytes(64, 2)));
  const std::string roms = dir / "Roms", upper = dir / "ROMS";
  const std::vector<std::string> paths = {
      roms + "\\a.nds",
      roms + "\\A.NDS",
      upper + "\\a.nds",
      roms + "\\a_Trim.nds",
      upper + "\\A_TRIM.NDS",
      roms + "\\.\\a_Trim.nds",
      roms + "\\..\\Roms\\b_Trim.nds",
      roms + "/c_Trim.nds",
      roms + "\\\xE5\x85\xB3\xE4\xBA\x8E_Trim.nds",
      roms + "\\LONGNA~1.GBA",
      roms + "\\a.nds.",
      roms + "\\nul.nds",
      roms + "\\CON",
      roms + "\\",
      dir / "nowhere\\x.nds",
      dir / "nowhere\\y.nds",
  };
  WideFiles files;
  const std::vector<FileSystem::PathKey> keys = files.PathKeys(paths);
  ASSERT_EQ(keys.size(), paths.size());
  ExpectKeysOfEachPath(files, paths, keys);
  // One missing output by three spellings of its folder is one key.
  EXPECT_EQ(keys[3].name, keys[4].name);
  EXPECT_EQ(keys[3].name, keys[5].name);
  EXPECT_NE(keys[3].name, keys[6].name);
}

}  // namespace
