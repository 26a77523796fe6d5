// The rules that go by a name, one table each: the command line's, the dialog's picks
// and dropped folders', the output names and a folder's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ImageNames.h"

using namespace romtrim;

namespace {

enum class Kind { None, Nds, Gba };

// What rule tells of name, from either kind held before.
Kind Told(bool (*rule)(const std::string&, ImageKind&), const std::string& name, ImageKind before) {
  ImageKind kind = before;
  if (!rule(name, kind)) return Kind::None;
  return kind == ImageKind::Nds ? Kind::Nds : Kind::Gba;
}

TEST(ImageNames, EachRuleTellsItsKinds) {
  const struct {
    const char* name;
    Kind byName;  // the command line's rule
    Kind byPick;  // the dialog's picks
    bool listed;  // a dropped folder's listing
  } cases[] = {
      {"C:\\a\\Game.nds", Kind::Nds, Kind::Nds, true},
      {"C:\\a\\Game.NdS", Kind::Nds, Kind::Nds, true},
      {"C:\\a\\Game.gba", Kind::Gba, Kind::Gba, true},
      {"/roms/Game.GBA", Kind::Gba, Kind::Gba, true},
      {"C:\\a\\RANDS", Kind::None, Kind::Nds, false},
      {"C:\\a\\nogba", Kind::None, Kind::Gba, false},
      {"NDS", Kind::None, Kind::Nds, false},
      {".nds", Kind::Nds, Kind::Nds, false},
      {"x.nds", Kind::Nds, Kind::Nds, true},
      // DSi-enhanced dumps and SDK builds are DS images on the command line; the
      // dialog keeps its own two kinds.
      {"x.dsi", Kind::Nds, Kind::None, false},
      {"x.SRL", Kind::Nds, Kind::None, false},
      {"x.dsi.bak", Kind::None, Kind::None, false},
      {"xdsi", Kind::None, Kind::None, false},
      {"C:\\a\\Game.bin", Kind::None, Kind::None, false},
      {"C:\\a\\Game.nds.bak", Kind::None, Kind::None, false},
      {"Game.nds ", Kind::None, Kind::None, false},
      {"DS", Kind::None, Kind::None, false},
      {"", Kind::None, Kind::None, false},
      // A double-byte name: its bytes never fold to a letter.
      {"\xD3\xCE\xCF\xB7.nds", Kind::Nds, Kind::Nds, true},
      {"\x81\x5C.gba", Kind::Gba, Kind::Gba, true},
      {"\xD3\xCE\xCF\xB7\xCE\xC4", Kind::None, Kind::None, false},
      // A trail byte that is a letter: the pick rule goes by bytes and counts it.
      {"\x81NDS", Kind::None, Kind::Nds, false},
  };
  for (const auto& c : cases) {
    for (ImageKind before : {ImageKind::Nds, ImageKind::Gba}) {
      EXPECT_EQ(Told(KindOfName, c.name, before), c.byName) << c.name;
      EXPECT_EQ(Told(KindOfPick, c.name, before), c.byPick) << c.name;
    }
    EXPECT_EQ(IsListedImageName(c.name), c.listed) << c.name;
  }
}

TEST(ImageNames, OutputsTakeTheirSuffixBeforeTheLastFourBytes) {
  const struct {
    const char* input;
    const char* trim;
    const char* restored;
  } cases[] = {
      {"C:\\Roms\\Game.nds", "C:\\Roms\\Game_Trim.nds", "C:\\Roms\\Game_Restored.nds"},
      {"D:\\gba\\0001 - Title.GBA", "D:\\gba\\0001 - Title_Trim.GBA", "D:\\gba\\0001 - Title_Restored.GBA"},
      {"/r/pack.old.nds", "/r/pack.old_Trim.nds", "/r/pack.old_Restored.nds"},
      {"C:\\Roms\\README", "C:\\Roms\\RE_TrimADME", "C:\\Roms\\RE_RestoredADME"},
      {"C:\\r\\game.bin1", "C:\\r\\game._Trimbin1", "C:\\r\\game._Restoredbin1"},
      {"a.gb", "_Trima.gb", "_Restoreda.gb"},
      {"x.nds", "x_Trim.nds", "x_Restored.nds"},
      {"ab", "_Trimab", "_Restoredab"},
      {"", "_Trim", "_Restored"},
      // Bytes, not characters: a double-byte name keeps its bytes in order.
      {"C:\\\xD3\xCE\xCF\xB7.nds", "C:\\\xD3\xCE\xCF\xB7_Trim.nds", "C:\\\xD3\xCE\xCF\xB7_Restored.nds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimOutputName(c.input), c.trim) << c.input;
    EXPECT_EQ(RestoredOutputName(c.input), c.restored) << c.input;
  }
}

int FoldAscii(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = *a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
    const int y = *b >= 'A' && *b <= 'Z' ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
    if (x != y || !x) return x - y;
  }
}

TEST(ImageNames, AFolderGoesByNameFoldedWhereTheFaceFoldsThenByBytes) {
  const std::vector<std::string> names = {"b.nds", "B.gba", "a.nds", "A.nds", "\xD3\xCE.nds", "10.gba", "2.gba"};
  const struct {
    NameFold fold;
    std::vector<std::string> order;
  } cases[] = {
      {nullptr, {"10.gba", "2.gba", "A.nds", "B.gba", "a.nds", "b.nds", "\xD3\xCE.nds"}},
      {FoldAscii, {"10.gba", "2.gba", "A.nds", "a.nds", "B.gba", "b.nds", "\xD3\xCE.nds"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [&](const std::string& a, const std::string& b) { return NameBefore(a, b, c.fold); });
    EXPECT_EQ(sorted, c.order) << (c.fold ? "folded" : "by bytes");
  }
}

}  // namespace
