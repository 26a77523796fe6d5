// romtrim on file systems that share extents between files: btrfs and XFS loop file
// systems, mounted by scripts/test.sh as root and handed over to the test user in
// ROMTRIM_BTRFS_DIR and ROMTRIM_XFS_DIR. Without them the tests say so and skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;

const uint32_t MIB = 1u << 20;

struct CloneFs {
  const char* name;
  const char* variable;
};

void PrintTo(const CloneFs& fs, std::ostream* out) { *out << fs.name; }

const CloneFs kBtrfs{"btrfs", "ROMTRIM_BTRFS_DIR"};
const CloneFs kXfs{"XFS", "ROMTRIM_XFS_DIR"};

const char* MountedAt(const CloneFs& fs) {
  const char* dir = std::getenv(fs.variable);
  return dir && *dir ? dir : nullptr;
}

std::string SkipReason(const CloneFs& fs) {
  return std::string("no ") + fs.name + " file system to clone on: " + fs.variable +
         " is unset (scripts/test.sh mounts one as root)";
}

// What filefrag -v says of the file's extents.
std::string Extents(const std::string& path) {
  const char* tool = access("/usr/sbin/filefrag", X_OK) == 0 ? "/usr/sbin/filefrag"
                     : access("/sbin/filefrag", X_OK) == 0   ? "/sbin/filefrag"
                                                             : "filefrag";
  std::string text;
  std::FILE* pipe = popen((std::string(tool) + " -v '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return text;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
  pclose(pipe);
  return text;
}

bool Shared(const std::string& path) { return Extents(path).find("shared") != std::string::npos; }

bool Overwrite(const std::string& path, size_t count, uint8_t value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes(count, static_cast<char>(value));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

class CliClone : public ::testing::TestWithParam<CloneFs> {
 protected:
  void SetUp() override {
    const char* root = MountedAt(GetParam());
    if (!root) GTEST_SKIP() << SkipReason(GetParam());
    dir = std::make_unique<ScratchFolder>(root);
  }
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir->path()); }
  // The one image line of a --json run.
  Json Line(const CliRun& run) {
    const std::vector<Json> lines = run.Lines();
    return lines.size() == 2 ? lines[0] : Json();
  }

  std::unique_ptr<ScratchFolder> dir;
  // 4 MiB on its chip; the kept bytes end 0x2A4 into a block.
  Bytes image = DsImage(4 * MIB, 3 * MIB + 0x2A4, 5);
};

// The output shares the input's blocks, and yet is a file of its own: writing into it
// leaves the input as it was.
TEST_P(CliClone, ATrimIntoANewFileIsAClone) {
  ASSERT_TRUE(WriteFileBytes(*dir / "game.nds", image));
  const CliRun run = Run({"trim", "--json", "game.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Line(run)["cloned"], true) << run.out;
  EXPECT_TRUE(Content(*dir / "game_Trim.nds") == Head(image, 3 * MIB + 0x2A4));
  EXPECT_TRUE(Shared(*dir / "game_Trim.nds")) << Extents(*dir / "game_Trim.nds");
  ASSERT_TRUE(Overwrite(*dir / "game_Trim.nds", 0x2000, 0xEE));
  EXPECT_TRUE(Content(*dir / "game.nds") == image);
  EXPECT_EQ(Content(*dir / "game_Trim.nds")[0x1FFF], 0xEE);
  EXPECT_EQ(dir->List(), (std::vector<std::string>{"game.nds", "game_Trim.nds"}));
}

// A restore clones the image, then writes the fill after it.
TEST_P(CliClone, ARestoreClonesTheImageThenWritesTheFill) {
  const Bytes trimmed = Head(image, 3 * MIB + 0x2A4);
  ASSERT_TRUE(WriteFileBytes(*dir / "game.nds", trimmed));
  const CliRun run = Run({"restore", "--json", "game.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Line(run)["cloned"], true) << run.out;
  EXPECT_TRUE(Content(*dir / "game_Restored.nds") == image);
  EXPECT_TRUE(Shared(*dir / "game_Restored.nds")) << Extents(*dir / "game_Restored.nds");
  ASSERT_TRUE(Overwrite(*dir / "game_Restored.nds", 0x1000, 0xEE));
  EXPECT_TRUE(Content(*dir / "game.nds") == trimmed);
}

TEST_P(CliClone, ReflinkNeverCopiesAndAKeptPartUnderABlockIsClonedWhole) {
  ASSERT_TRUE(WriteFileBytes(*dir / "game.nds", image));
  CliRun run = Run({"trim", "--json", "--reflink=never", "game.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Line(run)["cloned"], false) << run.out;
  EXPECT_TRUE(Content(*dir / "game_Trim.nds") == Head(image, 3 * MIB + 0x2A4));
  EXPECT_FALSE(Shared(*dir / "game_Trim.nds")) << Extents(*dir / "game_Trim.nds");
  // 1 KiB kept of a 64 KiB image: the whole is cloned, then cut.
  const Bytes small = FilledGbaImage(1000, 0x10000);
  ASSERT_TRUE(WriteFileBytes(*dir / "small.gba", small));
  run = Run({"trim", "--json", "--reflink=always", "small.gba"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Line(run)["cloned"], true) << run.out;
  EXPECT_TRUE(Content(*dir / "small_Trim.gba") == Head(small, 1024));
}

// --reflink=always where a clone can be made: the dry run says it would write, as the
// real run then does by a clone, for a trim and a restore alike.
TEST_P(CliClone, ADryRunOfAlwaysSaysWhatTheRealRunDoes) {
  const Bytes trimmed = Head(image, 3 * MIB + 0x2A4);
  ASSERT_TRUE(WriteFileBytes(*dir / "game.nds", image));
  ASSERT_TRUE(WriteFileBytes(*dir / "short.nds", trimmed));
  const struct {
    std::vector<std::string> args;
    const char* planned;
    const char* done;
  } cases[] = {
      {{"trim", "--json", "--reflink=always", "game.nds"}, "would trim", "trimmed"},
      {{"restore", "--json", "--reflink=always", "short.nds"}, "would restore", "restored"},
      // A folder still to be made is asked about where it will be made.
      {{"trim", "--json", "--reflink=always", "-o", "new/deeper", "game.nds"}, "would trim", "trimmed"},
      {{"restore", "--json", "--reflink=always", "-o", "full", "short.nds"}, "would restore", "restored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.done);
    std::vector<std::string> dry = c.args;
    dry.insert(dry.begin() + 1, "-n");
    CliRun run = Run(dry);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Line(run)["action"], c.planned) << run.out;
    run = Run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Line(run)["action"], c.done) << run.out;
    EXPECT_EQ(Line(run)["cloned"], true) << run.out;
  }
  EXPECT_TRUE(Content(*dir / "game_Trim.nds") == trimmed);
  EXPECT_TRUE(Content(*dir / "short_Restored.nds") == image);
  EXPECT_TRUE(Content(*dir / "new/deeper/game.nds") == trimmed);
  EXPECT_TRUE(Content(*dir / "full/short.nds") == image);
}

INSTANTIATE_TEST_SUITE_P(LoopFileSystems, CliClone, ::testing::Values(kBtrfs, kXfs),
                         [](const ::testing::TestParamInfo<CloneFs>& info) { return std::string(info.param.name); });

// No clone crosses file systems: always fails and leaves nothing (its dry run says so
// too), auto copies.
TEST(CliCloneAcross, AlwaysFailsAndAutoCopiesBetweenTwoFileSystems) {
  if (!MountedAt(kBtrfs)) GTEST_SKIP() << SkipReason(kBtrfs);
  if (!MountedAt(kXfs)) GTEST_SKIP() << SkipReason(kXfs);
  ScratchFolder from(MountedAt(kXfs));
  ScratchFolder to(MountedAt(kBtrfs));
  const Bytes image = DsImage(MIB, 0x40000 + 0x2A4);
  ASSERT_TRUE(WriteFileBytes(from / "game.nds", image));
  CliRun run = RunRomtrim({"trim", "--json", "--reflink=always", "-o", to.path(), from / "game.nds"}, from.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: " + (from / "game.nds") + ": this file system cannot clone\n");
  EXPECT_EQ(to.List(), std::vector<std::string>{});
  run = RunRomtrim({"trim", "-n", "--reflink=always", "-o", to.path(), from / "game.nds"}, from.path());
  EXPECT_EQ(run.status, 1) << "the dry run knows";
  EXPECT_EQ(run.err, "romtrim: " + (from / "game.nds") + ": this file system cannot clone\n");
  // A folder still to be made there is on the other file system too.
  run = RunRomtrim({"trim", "-n", "--reflink=always", "-o", to / "new/deeper", from / "game.nds"}, from.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("romtrim: " + (from / "game.nds") + ": this file system cannot clone\n"), std::string::npos)
      << run.err;
  run = RunRomtrim({"trim", "--json", "-o", to.path(), from / "game.nds"}, from.path());
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.Lines().size(), 2u) << run.out;
  EXPECT_EQ(run.Lines()[0]["cloned"], false);
  EXPECT_TRUE(Content(to / "game.nds") == Head(image, 0x40000 + 0x2A4));
}

}  // namespace
