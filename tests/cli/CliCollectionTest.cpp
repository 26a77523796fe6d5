// romtrim over a collection as a collector runs it again and again: output folders
// made and mirrored, the whole set copied into them, a second run that finds its
// outputs up to date, check that says what trim will do, and the names and folders
// that are taken.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

struct Stamp {
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Stamp& other) const { return inode == other.inode && mtimeNs == other.mtimeNs; }
};

Stamp StampOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

const Bytes kTrimmable = DsImage(0x20000, 0x9000);
const Bytes kFull = DsImage(0x9000, 0x9000);  // nothing to cut
const Bytes kGba = FilledGbaImage(0x3000, 0x8000);

// tree/usa/game.nds and tree/eur/game.nds (one name, two images), tree/top.nds with
// nothing to cut, tree/eur/deep/x.gba.
void WriteTree(const ScratchFolder& dir) {
  MakeFolder(dir / "tree");
  MakeFolder(dir / "tree/usa");
  MakeFolder(dir / "tree/eur");
  MakeFolder(dir / "tree/eur/deep");
  ASSERT_TRUE(WriteFileBytes(dir / "tree/usa/game.nds", kTrimmable));
  ASSERT_TRUE(WriteFileBytes(dir / "tree/eur/game.nds", DsImage(0x20000, 0x8000, 0, 9)));
  ASSERT_TRUE(WriteFileBytes(dir / "tree/top.nds", kFull));
  ASSERT_TRUE(WriteFileBytes(dir / "tree/eur/deep/x.gba", kGba));
}

TEST(CliOutputFolder, MissingFoldersAreMadeAndTheTreeIsMirrored) {
  struct Case {
    std::vector<std::string> args;
    std::string made;  // the top folder the run makes (none after its dry run)
    std::vector<std::pair<std::string, Bytes>> outputs;
    std::string told;  // every folder the dry run says it would make, parents first
  };
  Bytes restored = kGba;
  restored.resize(0x10000, 0x00);
  const Case cases[] = {
      // Missing parents made; a file named directly goes to DIR/NAME.
      {{"trim", "-o", "a/b/c", "tree/usa/game.nds"},
       "a",
       {{"a/b/c/game.nds", Head(kTrimmable, 0x9000)}},
       "a\na/b\na/b/c\n"},
      {{"trim", "-r", "-o", "out", "tree", "tree/usa/game.nds"},
       "out",
       {{"out/usa/game.nds", Head(kTrimmable, 0x9000)},
        {"out/eur/game.nds", Head(DsImage(0x20000, 0x8000, 0, 9), 0x8000)},
        {"out/top.nds", kFull},  // nothing to cut: copied whole all the same
        {"out/eur/deep/x.gba", Head(kGba, 0x3000)}},
       "out\nout/eur\nout/eur/deep\nout/usa\n"},
      // The output folder inside the tree walked: its top is made too.
      {{"trim", "-r", "-o", "tree/out", "tree"},
       "tree/out",
       {{"tree/out/top.nds", kFull}, {"tree/out/eur/game.nds", Head(DsImage(0x20000, 0x8000, 0, 9), 0x8000)}},
       "tree/out\ntree/out/eur\ntree/out/eur/deep\ntree/out/usa\n"},
      {{"restore", "--size", "64KiB", "--fill", "00", "-o", "full/", "tree/eur/deep/x.gba"},
       "full",
       {{"full/x.gba", restored}},
       "full\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    WriteTree(dir);
    // The dry run says which folders it would make, and makes none.
    std::vector<std::string> dry = c.args;
    dry.insert(dry.begin() + 1, "-n");
    const CliRun plan = RunRomtrim(dry, dir.path());
    EXPECT_EQ(plan.status, 0) << plan.err;
    std::string told;
    for (size_t at = 0; (at = plan.err.find("romtrim: would make the folder ", at)) != std::string::npos;) {
      at += std::strlen("romtrim: would make the folder ");
      const size_t end = plan.err.find('\n', at);
      told += plan.err.substr(at, end - at + 1);
    }
    EXPECT_EQ(told, c.told) << plan.err;
    EXPECT_FALSE(Exists(dir / c.made));
    const CliRun run = RunRomtrim(c.args, dir.path());
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    for (const auto& output : c.outputs) EXPECT_EQ(Content(dir / output.first), output.second) << output.first;
  }
  // Without -r and -o two images of one name still collide.
  ScratchFolder dir;
  WriteTree(dir);
  const CliRun run = RunRomtrim({"trim", "-o", "out", "tree/usa/game.nds", "tree/eur/game.nds"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("another input has the same output"), std::string::npos) << run.err;
}

TEST(CliOutputFolder, AFileForAFolderIsAUsageErrorAndAFolderThatCannotBeMadeIsTold) {
  ScratchFolder dir;
  WriteTree(dir);
  ASSERT_TRUE(WriteFileBytes(dir / "file", Bytes{1}));
  CliRun run = RunRomtrim({"trim", "-o", "file", "tree"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("romtrim: --output: file is not a folder"), std::string::npos) << run.err;
  run = RunRomtrim({"trim", "-o", "file/sub", "tree/usa/game.nds"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("romtrim: tree/usa/game.nds: the folder file/sub could not be made: ", 0), 0u) << run.err;
  EXPECT_EQ(Content(dir / "file"), Bytes{1});
}

TEST(CliSecondRun, OutputsThatHoldTheSameBytesAreUpToDate) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {{"trim", "-r", "-o", "out", "tree"},
       {"out/eur/game.nds", "out/eur/deep/x.gba", "out/top.nds", "out/usa/game.nds"}},
      // Beside the inputs: top.nds has nothing to cut and gets no copy.
      {{"trim", "-r", "tree"}, {"tree/eur/game_Trim.nds", "tree/eur/deep/x_Trim.gba", "tree/usa/game_Trim.nds"}},
      {{"restore", "--size", "64KiB", "tree/eur/deep/x.gba"}, {"tree/eur/deep/x_Restored.gba"}},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    WriteTree(dir);
    ASSERT_EQ(RunRomtrim(c.args, dir.path()).status, 0);
    std::vector<Stamp> before;
    for (const std::string& output : c.outputs) before.push_back(StampOf(dir / output));
    std::vector<std::string> json = c.args;
    json.insert(json.begin() + 1, "--json");
    for (const char* dry : {"-n", ""}) {
      std::vector<std::string> args = json;
      if (*dry) args.insert(args.begin() + 1, dry);
      const CliRun again = RunRomtrim(args, dir.path());
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.err, "");
      const std::vector<Json> lines = again.Lines();
      unsigned upToDate = 0;
      for (const Json& line : lines)
        if (line.contains("action") && line["action"] == "up to date") ++upToDate;
      EXPECT_EQ(upToDate, c.outputs.size()) << again.out;
      EXPECT_EQ(lines.back()["summary"]["up_to_date"], upToDate);
    }
    for (size_t i = 0; i < c.outputs.size(); ++i)
      EXPECT_EQ(StampOf(dir / c.outputs[i]), before[i]) << c.outputs[i] << " was written again";
  }
}

TEST(CliSecondRun, AnOutputThatDiffersStillNeedsForceAndIsNamed) {
  ScratchFolder dir;
  WriteTree(dir);
  MakeFolder(dir / "out");
  struct Case {
    Bytes old;  // the output's bytes before the run
  };
  // Longer, shorter, same length with one byte changed (the last, past the first block).
  Bytes changed = Head(kTrimmable, 0x9000);
  changed.back() ^= 1;
  for (const Bytes& old : {kTrimmable, Head(kTrimmable, 0x8FFF), changed}) {
    ASSERT_TRUE(WriteFileBytes(dir / "out/game.nds", old));
    CliRun run = RunRomtrim({"trim", "-o", "out", "tree/usa/game.nds"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "romtrim: out/game.nds: output exists (use -f to replace it)\n");
    EXPECT_EQ(Content(dir / "out/game.nds"), old);
    run = RunRomtrim({"trim", "-f", "-o", "out", "tree/usa/game.nds"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Content(dir / "out/game.nds"), Head(kTrimmable, 0x9000));
  }
}

TEST(CliCheck, SaysWhatTrimWillDo) {
  ScratchFolder dir;
  Bytes data = DsImage(0x20000, 0x9000);
  data[0x1FFFF] = 0x01;
  ASSERT_TRUE(WriteFileBytes(dir / "data.nds", data));
  ASSERT_TRUE(WriteFileBytes(dir / "fine.nds", kTrimmable));
  Bytes text(0x400, 'e');
  ASSERT_TRUE(WriteFileBytes(dir / "text.nds", text));
  CliRun run = RunRomtrim({"check", "data.nds", "fine.nds", "text.nds"}, dir.path());
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("would fail ", 0), 0u) << run.out;
  EXPECT_NE(lines[0].find("data.nds: the tail holds data"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("trim: would fail"), std::string::npos) << run.out;
  size_t dsFields = 0;
  for (size_t at = run.out.find("DSi total"); at != std::string::npos; at = run.out.find("DSi total", at + 1))
    ++dsFields;
  EXPECT_EQ(dsFields, 2u) << "text.nds shows no DS fields\n" << run.out;
  // text.nds: one failure line on stderr, one refused line on stdout, nothing more.
  EXPECT_EQ(run.err, "romtrim: text.nds: not a DS image: its header is not valid\n");
  size_t told = 0;
  for (size_t at = run.out.find("not a DS image"); at != std::string::npos; at = run.out.find("not a DS image", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << run.out;
  // The summary saves what fine.nds saves and nothing for data.nds.
  EXPECT_NE(lines.back().find("saves 92.0 KiB"), std::string::npos) << lines.back();

  run = RunRomtrim({"check", "--json", "data.nds", "fine.nds"}, dir.path());
  const std::vector<Json> json = run.Lines();
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["action"], "would fail");
  EXPECT_EQ(json[0]["reason"], "the tail holds data: the bytes after its used size are not padding");
  EXPECT_EQ(json[1]["action"], "would trim");
  EXPECT_EQ(json[2]["summary"]["would_fail"], 1);
  EXPECT_EQ(json[2]["summary"]["would_trim"], 1);
  EXPECT_EQ(json[2]["summary"]["saved"], 0x20000 - 0x9000);
  // Once trimmed beside, trim would find its output up to date.
  ASSERT_EQ(RunRomtrim({"trim", "fine.nds"}, dir.path()).status, 0);
  run = RunRomtrim({"check", "--json", "fine.nds"}, dir.path());
  EXPECT_EQ(run.Lines()[0]["trim"], "up to date");
  EXPECT_EQ(run.Lines()[0]["action"], "would trim");
  // With -f trim would cut it: check -f is no option, but --no-verify tells no failure.
  run = RunRomtrim({"check", "--json", "--no-verify", "data.nds"}, dir.path());
  EXPECT_EQ(run.Lines()[0]["action"], "would trim");
}

TEST(CliNames, DsiAndSrlAreDsImagesAndUnsearchedSubfoldersAreTold) {
  ScratchFolder dir;
  MakeFolder(dir / "roms");
  for (const char* name : {"roms/a.dsi", "roms/b.SRL", "roms/c.nds"})
    ASSERT_TRUE(WriteFileBytes(dir / name, kTrimmable));
  ASSERT_TRUE(WriteFileBytes(dir / "roms/fake.srl", Bytes(0x400, 'e')));
  for (const char* folder : {"roms/one", "roms/two", "roms/two/deep", "roms/none", "roms/three"})
    MakeFolder(dir / folder);
  for (const char* name : {"roms/one/x.nds", "roms/three/z.dsi"}) ASSERT_TRUE(WriteFileBytes(dir / name, kTrimmable));
  ASSERT_TRUE(WriteFileBytes(dir / "roms/two/deep/y.gba", kGba));
  ASSERT_TRUE(WriteFileBytes(dir / "roms/none/notes.txt", Bytes{1}));
  CliRun run = RunRomtrim({"trim", "--json", "roms/"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "romtrim: roms/: 3 subfolders not searched (use -r)\nromtrim: roms/fake.srl: not a DS image: its header is "
            "not valid\n");
  EXPECT_EQ(Content(dir / "roms/a_Trim.dsi"), Head(kTrimmable, 0x9000));
  EXPECT_EQ(Content(dir / "roms/b_Trim.SRL"), Head(kTrimmable, 0x9000));
  EXPECT_EQ(run.Lines()[0]["kind"], "nds");
  run = RunRomtrim({"trim", "-r", "-n", "roms/"}, dir.path());
  EXPECT_EQ(run.err.find("not searched"), std::string::npos) << run.err;
  run = RunRomtrim({"trim", "-n", "roms/one"}, dir.path());
  EXPECT_EQ(run.err, "");
}

}  // namespace
