// The walk over an Explorer-style multiple selection, read from a buffer laid out
// as the chooser leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/AfxFileDialog.h"

namespace {

// The chooser's layout: the given parts, each ended by a NUL, then one more NUL.
std::string Selection(const std::vector<std::string>& parts) {
  std::string buffer;
  for (const std::string& part : parts) buffer += part + '\0';
  return buffer + '\0' + '\0';
}

std::vector<std::string> Walk(std::string buffer) {
  CFileDialog chooser(TRUE, "*.*", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, "*.nds,*.gba|*.nds;*.gba||");
  chooser.m_ofn.lpstrFile = &buffer[0];
  chooser.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  std::vector<std::string> paths;
  POSITION position = chooser.GetStartPosition();
  while (position && paths.size() < 100) paths.push_back(chooser.GetNextPathName(position).str());
  return paths;
}

struct WalkCase {
  const char* what;
  std::vector<std::string> parts;
  std::vector<std::string> paths;
};

const WalkCase WALK_CASES[] = {
    {"one file", {"C:\\Roms\\Game.nds"}, {"C:\\Roms\\Game.nds"}},
    {"several in a folder",
     {"C:\\Roms", "b.nds", "a.GBA", "c d.nds"},
     {"C:\\Roms\\b.nds", "C:\\Roms\\a.GBA", "C:\\Roms\\c d.nds"}},
    {"several in a drive's root", {"C:\\", "a.nds", "b.gba"}, {"C:\\a.nds", "C:\\b.gba"}},
    {"a folder given with a slash", {"D:/", "x.nds", "y.nds"}, {"D:/x.nds", "D:/y.nds"}},
    {"a name with no extension", {"C:\\Roms", "README", "z.nds"}, {"C:\\Roms\\README", "C:\\Roms\\z.nds"}},
};

TEST(SelectionWalk, YieldsFullPathsInTheChoosersOrder) {
  for (const WalkCase& c : WALK_CASES) EXPECT_EQ(Walk(Selection(c.parts)), c.paths) << c.what;
}

TEST(SelectionWalk, EmptySelectionHasNoStart) {
  std::string buffer(16, '\0');
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, nullptr);
  chooser.m_ofn.lpstrFile = &buffer[0];
  EXPECT_EQ(chooser.GetStartPosition(), nullptr);
}

TEST(SelectionWalk, ChooserFlagsAndFilter) {
  CFileDialog chooser(TRUE, "*.*", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, "*.nds,*.gba|*.nds;*.gba||");
  EXPECT_EQ(chooser.m_ofn.Flags, static_cast<DWORD>(OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLEHOOK |
                                                    OFN_ENABLESIZING | OFN_EXPLORER));
  EXPECT_NE(chooser.m_ofn.lpfnHook, nullptr);
  // One entry: its text, its pattern, then the double NUL that ends the list.
  const std::string expected("*.nds,*.gba\0*.nds;*.gba\0\0", 26);
  EXPECT_EQ(std::string(chooser.m_ofn.lpstrFilter, expected.size()), expected);
  EXPECT_STREQ(chooser.m_ofn.lpstrDefExt, "*.*");
}

// In GBK the second byte of a character may be 0x5C, the byte of "\": a folder
// ending in such a character does not end in a separator.
TEST(SelectionWalk, TrailByteIsNoSeparatorUnderGbk) {
  if (GetACP() != 936) GTEST_SKIP() << "needs the GBK code page (LANG=zh_CN.UTF-8)";
  const std::string folder = "C:\\\x81\x5c";  // C:\乗
  EXPECT_EQ(Walk(Selection({folder, "a.nds", "b.nds"})),
            (std::vector<std::string>{folder + "\\a.nds", folder + "\\b.nds"}));
  const std::string root = "C:\\\x81\x5c\\";
  EXPECT_EQ(Walk(Selection({root, "a.nds", "b.nds"})), (std::vector<std::string>{root + "a.nds", root + "b.nds"}));
}

}  // namespace
