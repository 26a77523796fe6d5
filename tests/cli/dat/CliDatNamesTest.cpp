// trim, restore and check --dat-names as a process: each output named after the DAT
// rom its image is proved to be, under every rule of the run's outputs. The DAT's
// hashes are those of the fixture images, worked out apart from the program (the same
// images and hashes as the verify tests').
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Images.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;

Bytes DsFull() { return DsImage(0x20000, 0x9000); }
Bytes DsTrimmed() { return Head(DsFull(), 0x9000); }
Bytes GbaFull() { return FilledGbaImage(0x3000, 0x8000); }

// The DS rom's name in the DAT is the caller's: a folder before it, characters no
// Windows name may hold.
std::string Dat(const std::string& dsRom) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Names</name></header>\n"
         "<game name=\"DS Game (Europe)\"><rom name=\"" +
         dsRom +
         "\" size=\"131072\" crc=\"ccd8e928\" sha1=\"263bfcbc546190c943ed5de24b835e54dc5ad99f\"/></game>\n"
         "<game name=\"GBA Game (USA)\"><rom name=\"GBA Game (USA).gba\" size=\"32768\" crc=\"9af3404a\" "
         "sha256=\"8f2b87db44d5f112f15268139a1c5b007174fec23fc655b209824732b0cab878\"/></game>\n"
         "</datafile>\n";
}

class CliDatNames : public ::testing::Test {
 protected:
  ScratchFolder dir;

  void SetUp() override { Fixtures("DS Game (Europe).nds"); }
  void Fixtures(const std::string& dsRom) {
    std::filesystem::remove_all(dir / "out");
    const std::string dat = Dat(dsRom);
    ASSERT_TRUE(WriteFileBytes(dir / "all.dat", Bytes(dat.begin(), dat.end())));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_full.nds", DsFull()));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_trim.nds", DsTrimmed()));
    ASSERT_TRUE(WriteFileBytes(dir / "gba_trim.gba", Head(GbaFull(), 0x3000)));
    Bytes other = DsFull();
    other[0x1000] ^= 1;
    ASSERT_TRUE(WriteFileBytes(dir / "unknown.nds", other));
  }
  CliRun Run(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--no-cache", "--dat", "all.dat", "--dat-names"});
    return RunRomtrim(args, dir.path());
  }
};

// Each command writes the rom's name, beside the input or into -o, and says so.
TEST_F(CliDatNames, EachOutputTakesItsRomsName) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* output;  // below dir
    Bytes bytes;
  } cases[] = {
      {"trim -o", {"trim", "-o", "out", "ds_full.nds"}, "out/DS Game (Europe).nds", DsTrimmed()},
      {"trim beside", {"trim", "ds_full.nds"}, "DS Game (Europe).nds", DsTrimmed()},
      {"restore beside", {"restore", "ds_trim.nds"}, "DS Game (Europe).nds", DsFull()},
      {"restore -o, GBA", {"restore", "-o", "out", "gba_trim.gba"}, "out/GBA Game (USA).gba", GbaFull()},
      // Nothing to cut: copied whole into -o, under its rom's name.
      {"trim -o of a trimmed image", {"trim", "-o", "out", "ds_trim.nds"}, "out/DS Game (Europe).nds", DsTrimmed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::filesystem::remove(dir / "DS Game (Europe).nds");
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "--json");
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Content(dir / c.output), c.bytes);
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["output"], c.output);
  }
  // The text names the output beside the input too.
  SetUp();
  std::filesystem::remove(dir / "DS Game (Europe).nds");
  const CliRun text = Run({"trim", "ds_full.nds"});
  EXPECT_NE(text.out.find("ds_full.nds -> DS Game (Europe).nds\n"), std::string::npos) << text.out;
}

// The name is the last component of the DAT's, each character a name cannot hold
// replaced and told; with -r the tree is mirrored.
TEST_F(CliDatNames, TheNameIsAFileNameOnEverySystem) {
  Fixtures("Nintendo DS\\Collection/DS: Game? <1>.nds");
  ASSERT_TRUE(std::filesystem::create_directories(dir / "in/usa"));
  ASSERT_TRUE(WriteFileBytes(dir / "in/usa/ds_full.nds", DsFull()));
  const CliRun run = Run({"trim", "--json", "-r", "-o", "out", "in"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Content(dir / "out/usa/DS_ Game_ _1_.nds"), DsTrimmed());
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["note"], "named DS_ Game_ _1_.nds: the DAT's name DS: Game? <1>.nds holds what no file name may");
  // A name that is none is no name: the image keeps its own.
  Fixtures("roms/..");
  const CliRun none = Run({"restore", "--json", "-o", "out", "ds_trim.nds"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(Content(dir / "out/ds_trim.nds"), DsFull());
  ASSERT_EQ(none.Lines().size(), 2u) << none.out;
  EXPECT_EQ(none.Lines()[0]["note"], "the DAT's name roms/.. is no file name: it keeps its own name");
}

// Two images proved to be one rom would write one output: the later fails by the run's
// claims before anything is written, and the dry run and check say the same.
TEST_F(CliDatNames, TwoImagesOfOneRomClaimOneName) {
  ASSERT_TRUE(WriteFileBytes(dir / "copy.nds", DsFull()));
  const std::string claim = "romtrim: copy.nds: another input has the same output: ds_full.nds\n";
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    std::filesystem::remove_all(dir / "out");
    std::vector<std::string> args = {"trim", "-o", "out", "ds_full.nds", "copy.nds", "unknown.nds"};
    if (dry) args.insert(args.begin() + 1, "-n");
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(claim), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("ds_full.nds -> out/DS Game (Europe).nds\n"), std::string::npos) << run.out;
    EXPECT_EQ(PathExists(dir / "out/DS Game (Europe).nds"), !dry);
    // The image no DAT entry proves is skipped by trim --dat, by its own name.
    EXPECT_NE(run.err.find("romtrim: unknown.nds: skipped: not in the DAT\n"), std::string::npos) << run.err;
    EXPECT_FALSE(PathExists(dir / "out/unknown.nds"));
    EXPECT_FALSE(PathExists(dir / "out/copy.nds"));
  }
  const CliRun check = Run({"check", "--json", "ds_full.nds", "copy.nds", "unknown.nds"});
  const std::vector<Json> lines = check.Lines();
  ASSERT_EQ(lines.size(), 4u) << check.out;
  EXPECT_EQ(lines[0]["output"], "DS Game (Europe).nds");
  EXPECT_EQ(lines[1]["action"], "would fail");
  EXPECT_EQ(lines[1]["reason"], "another input has the same output: ds_full.nds");
  EXPECT_EQ(lines[2]["output"], "unknown_Trim.nds");
  EXPECT_EQ(lines[2]["note"], "no DAT entry proves it: it keeps its own name");
}

// An archive's entry is named after its rom as a file is, from a look-up before the run.
TEST_F(CliDatNames, AnArchivesEntryTakesItsRomsName) {
  const std::string zip =
      "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
      "z.write(sys.argv[2],'sub/ds_trim.nds'); z.close()\" '" +
      (dir / "set.zip") + "' '" + (dir / "ds_trim.nds") + "'";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  const CliRun run = Run({"restore", "-o", "out", "set.zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Content(dir / "out/DS Game (Europe).nds"), DsFull());
}

// check names the output trim would give, a file and an archive's entry alike, also
// where trim would fail (a folder holds the name).
TEST_F(CliDatNames, CheckNamesTheOutputEvenWhereTrimWouldFail) {
  const std::string zip =
      "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
      "z.write(sys.argv[2],'ds_full.nds'); z.close()\" '" +
      (dir / "set.zip") + "' '" + (dir / "ds_full.nds") + "'";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  for (const bool blocked : {false, true}) {
    if (blocked) {
      ASSERT_TRUE(std::filesystem::create_directory(dir / "DS Game (Europe).nds"));
    }
    for (const char* input : {"ds_full.nds", "set.zip"}) {
      SCOPED_TRACE(std::string(input) + (blocked ? ", the name a folder" : ""));
      const CliRun run = Run({"check", "--json", input});
      EXPECT_EQ(run.status, 0) << run.err;
      const std::vector<Json> lines = run.Lines();
      ASSERT_EQ(lines.size(), 2u) << run.out;
      EXPECT_EQ(lines[0]["output"], "DS Game (Europe).nds") << lines[0].dump();
      EXPECT_EQ(lines[0]["action"], blocked ? "would fail" : "would trim") << lines[0].dump();
    }
  }
}

TEST_F(CliDatNames, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"trim", "--dat-names", "ds_full.nds"}, "romtrim: --dat-names takes the names from a DAT: give --dat too\n"},
      {{"restore", "--dat", "all.dat", "--dat-names", "-i", "ds_trim.nds"},
       "romtrim: --dat-names and --in-place: one or the other\n"},
      {{"check", "--dat", "all.dat", "ds_full.nds"},
       "romtrim: check takes --dat only to name trim's outputs: give --dat-names too\n"},
      {{"verify", "--dat", "all.dat", "--dat-names", "ds_full.nds"}, "romtrim: unknown option: --dat-names\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliRun run = RunRomtrim(c.args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
  }
}

}  // namespace
