// The claims' keys of many paths asked at once (FileSystem::PathKeys) are the keys of
// each path asked alone (NameKey, Identify), whatever is at the path: a plain file by
// any spelling, links to files and folders, a dangling link, a missing name, "." and
// "..", alone or shared among threads. Both back ends take a shortcut for the plain
// names of a folder (Windows: a folder's missing names from one listing of it), which
// must give each name, missing or there in another case, the key of its own ask.
#include <gtest/gtest.h>

#include <filesystem>

#include "Backend.h"
#include "support/PathKeysCheck.h"
#include "support/Scratch.h"

using namespace romtrim;

namespace {

TEST(PathKeys, AgreeWithEachPathAskedAlone) {
  ScratchFolder dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "roms/usa");
  ASSERT_TRUE(WriteFileBytes(dir / "roms/a.nds", Bytes(64, 1)));
  ASSERT_TRUE(WriteFileBytes(dir / "roms/usa/b.gba", Bytes(64, 2)));
  fs::create_symlink("a.nds", dir / "roms/link.nds");
  fs::create_symlink("missing.nds", dir / "roms/dangling.nds");
  fs::create_directory_symlink("roms/usa", dir / "linked");
  fs::create_hard_link(dir / "roms/a.nds", dir / "roms/hard.nds");
  const std::string root = dir.path();
  const std::vector<std::string> paths = {
      root + "/roms/a.nds",
      root + "/roms//a.nds",
      root + "/roms/./a.nds",
      root + "/roms/usa/../a.nds",
      root + "/roms/link.nds",
      root + "/roms/hard.nds",
      root + "/roms/dangling.nds",
      root + "/roms/missing.nds",
      root + "/roms/missing_Trim.nds",
      root + "/roms//missing.nds",
      root + "/roms/usa/../missing.nds",
      root + "/roms/A.NDS",
      root + "/roms/Missing.Nds",
      root + "/roms/\xE5\x85\xB3\xE4\xBA\x8E.nds",
      root + "/roms/trailing.",
      root + "/roms/A~1.NDS",
      root + "/roms/nul.nds",
      root + "/roms/usa/c.gba",
      root + "/roms/usa/B.GBA",
      root + "/roms/usa/b.gba",
      root + "/linked/b.gba",
      root + "/linked/../a.nds",
      root + "/linked/../roms/a.nds",
      root + "/roms/.",
      root + "/roms/..",
      root + "/roms/",
      root + "/nowhere/x.nds",
      root + "/roms/a.nds/x.nds",
      root,
  };
  FileSystem& files = SystemFiles();
  // Once alone, and many times over among threads (each a stretch of its own).
  std::vector<std::string> many;
  for (int round = 0; round < 400; ++round) many.insert(many.end(), paths.begin(), paths.end());
  const std::vector<FileSystem::PathKey> keys = files.PathKeys(paths);
  const std::vector<FileSystem::PathKey> shared = files.PathKeys(many, 4);
  ASSERT_EQ(keys.size(), paths.size());
  ASSERT_EQ(shared.size(), many.size());
  for (size_t i = 0; i < many.size(); ++i) {
    const size_t of = i % paths.size();
    ASSERT_EQ(shared[i].name, keys[of].name) << many[i];
    ASSERT_EQ(shared[i].identified, keys[of].identified) << many[i];
    ASSERT_EQ(shared[i].identity.file, keys[of].identity.file) << many[i];
  }
  ExpectKeysOfEachPath(files, paths, keys);
}

// Relative paths resolve against the current folder, as NameKey's do, a missing
// name's too.
TEST(PathKeys, RelativePathsAgreeToo) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "c.nds", Bytes(64, 3)));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string up = "../" + std::filesystem::path(dir.path()).filename().string();
  // Each name three ways, there and missing: one key each, whatever the spelling.
  const std::vector<std::string> paths = {"c.nds", "./c.nds", up + "/c.nds", "m.nds", "./m.nds", up + "/m.nds"};
  FileSystem& files = SystemFiles();
  const std::vector<FileSystem::PathKey> keys = files.PathKeys(paths);
  std::vector<std::string> alone;
  for (const std::string& path : paths) alone.push_back(files.NameKey(path));
  std::filesystem::current_path(before);
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(keys[i].name, alone[i]) << paths[i];
    EXPECT_EQ(keys[i].identified, i < 3) << paths[i];
    EXPECT_EQ(alone[i], alone[i < 3 ? 0 : 3]) << paths[i];
  }
}

}  // namespace
