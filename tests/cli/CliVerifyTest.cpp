// romtrim verify, trim --dat and restore --dat as a process, against DATs the tests
// write with hashes worked out apart from the program: by crc32, sha1sum and
// sha256sum, once, over the fixture images made here, written to files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;
using Names = std::vector<std::string>;

// The fixture images: full dumps, each as a DAT lists it.
Bytes DsFull() { return DsImage(0x20000, 0x9000); }

// Same size and data end as DsFull, but everything from 0x9000 on is 0x00, so its trimmed copy can
// be matched to the DAT only by padding with 00 instead of ff.
Bytes DsZeroFilled() {
  Bytes image = DsImage(0x20000, 0x9000, 0, 11);
  std::fill(image.begin() + 0x9000, image.end(), 0x00);
  return image;
}

// DSi-enhanced: the DS part ends at 0x9000, the DSi area (0x210) at 0x18000.
Bytes DsiFull() {
  // The image is built to 0x18000, the end of the DSi area, so the trimmed copy the fixture makes
  // is cut there and not at 0x9000.
  Bytes image = DsImage(0x20000, 0x18000, 0, 5);
  image[0x12] = 0x02;
  PutU32(image, 0x80, 0x9000);
  PutU32(image, 0x210, 0x18000);
  // Sealed last: the bytes at 0x12 and 0x80 belong to the header, and a seal made before they are
  // set would fit the old header.
  SealDsHeader(image);
  return image;
}

// 0x3000 bytes (12 KiB) of content in a dump of 0x8000 (32 KiB). The next power of two above the
// content is 16 KiB, so the right full size has to come from the DAT.
Bytes GbaFull() { return FilledGbaImage(0x3000, 0x8000); }

// A dump whose padding is 0xFF, then 0x00: no one fill restores it from its kept bytes.
Bytes DsMixed() {
  // Leaves 0xFF from 0x9000 to 0x10000 and 0x00 from there to 0x20000. Padding the first 0x9000
  // bytes with ff goes wrong at 0x10000, padding them with 00 goes wrong at once.
  Bytes image = DsImage(0x20000, 0x9000, 0, 13);
  std::fill(image.begin() + 0x10000, image.end(), 0x00);
  return image;
}

// The DAT lines of the fixtures; the GBA entry has a sha256 (confirmed by it) and
// attribute names and hex in capitals, the DSi entry a status.
const char* const kGames =
    R"x(<game name="DS Game (Europe)"><description>x</description><serial>ATGE</serial>)x"
    R"x(<rom name="DS Game (Europe).nds" size="131072" crc="ccd8e928" md5="00000000000000000000000000000000")x"
    R"x( sha1="263bfcbc546190c943ed5de24b835e54dc5ad99f"/></game>)x"
    "\n"
    R"x(<game name="Zero Filled (Japan)"><rom name="Zero Filled (Japan).nds" size="131072" crc="1abf54ea")x"
    R"x( sha1="d981023d34754e5c2e618a1c7b6b5949c7859bdd"/></game>)x"
    "\n"
    R"x(<machine name="DSi Enhanced (USA)"><rom name="DSi Enhanced (USA).nds" size="131072" crc="5e1291e3")x"
    R"x( sha1="ec1299c8a484e66426089d6dc0b7463aaa34f531" status="baddump"/></machine>)x"
    "\n"
    R"x(<game name="Mixed Padding (World)"><rom name="Mixed Padding (World).nds" size="131072" crc="112523b9")x"
    R"x( sha1="748a2a0decf68145176c06d6d39f91bc4b470cd2"/></game>)x"
    "\n";
// Held apart from kGames so that a test can join both in one DAT or give each its own. Its size,
// 32768, is the 0x8000 of GbaFull.
const char* const kGbaGame =
    R"x(<game name="GBA Game (USA)"><rom NAME="GBA Game (USA).gba" SIZE="32768" CRC="9AF3404A")x"
    R"x( SHA1="0000000000000000000000000000000000000000")x"
    R"x( SHA256="8F2B87DB44D5F112F15268139A1C5B007174FEC23FC655B209824732B0CAB878"/></game>)x"
    "\n";

// Wraps game lines in a complete XML DAT. The name goes in as it stands, with no escaping, so it
// must hold no markup characters; it is the text that verify later reports as "dat".
std::string Dat(const std::string& name, const std::string& games) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n<header><name>" + name +
         "</name><version>1</version><clrmamepro forcenodump=\"ignore\"/></header>\n" + games + "</datafile>\n";
}

// Hands over the text's characters one for one as bytes, which matters where a test expects an
// error at an exact line and column. An empty text gives an empty file.
bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// Each test gets a scratch folder of its own, filled by SetUp. The program is run against that
// folder, so arguments and the paths expected in its output are plain relative names.
class CliVerify : public ::testing::Test {
 protected:
  ScratchFolder dir;

  // Writes the DAT and one file per case: a full dump, trimmed copies made by taking the head of a
  // full image, and a dump the DAT does not list. It can be called again in the same folder to put
  // these files back, which the last test relies on.
  void SetUp() override {
    ASSERT_TRUE(WriteText(dir / "all.dat", Dat("Test DAT", std::string(kGames) + kGbaGame)));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_ff.nds", DsFull()));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_ff_trim.nds", Head(DsFull(), 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "ds_00_trim.nds", Head(DsZeroFilled(), 0x9000)));
    ASSERT_TRUE(WriteFileBytes(dir / "dsi_trim.nds", Head(DsiFull(), 0x18000)));
    ASSERT_TRUE(WriteFileBytes(dir / "gba_trim.gba", Head(GbaFull(), 0x3000)));
    Bytes changed = DsFull();
    // One byte within the data (0x1000 is below 0x9000) is changed. The size still fits the DAT's
    // 131072 and the file is still read as a DS image, so only the hashes tell it from DsFull.
    changed[0x1000] = 0x00;
    ASSERT_TRUE(WriteFileBytes(dir / "unknown.nds", changed));
  }
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir.path()); }
};

TEST_F(CliVerify, TellsEachImageAsItIsOrAsATrimmedImage) {
  const CliRun run = Run({"verify", "--json", "--dat", "all.dat", "ds_ff.nds", "ds_ff_trim.nds", "ds_00_trim.nds",
                          "dsi_trim.nds", "gba_trim.gba", "unknown.nds"});
  EXPECT_EQ(run.status, 1) << run.err;  // one is unknown
  EXPECT_EQ(run.err, "");
  const std::vector<Json> lines = run.Lines();
  // Six images and the summary line.
  ASSERT_EQ(lines.size(), 7u) << run.out;
  // Both sides are parsed JSON, so the order of keys does not matter here, while an extra or
  // absent key fails.
  EXPECT_EQ(lines[0], Json::parse(R"x({"path":"ds_ff.nds","kind":"nds","size":131072,"action":"verified",)x"
                                  R"x("match":"exact","fill":null,"full_size":131072,"game":"DS Game (Europe)",)x"
                                  R"x("rom":"DS Game (Europe).nds","dat":"Test DAT","status":null,)x"
                                  R"x("crc32":"ccd8e928","sha1":"263bfcbc546190c943ed5de24b835e54dc5ad99f"})x"));
  // The size is the file's own, 0x9000 = 36864, but crc32 and sha1 are those of the full dump: the
  // file's bytes followed by ff up to 131072.
  EXPECT_EQ(lines[1], Json::parse(R"x({"path":"ds_ff_trim.nds","kind":"nds","size":36864,"action":"verified",)x"
                                  R"x("match":"trimmed","fill":"ff","full_size":131072,"game":"DS Game (Europe)",)x"
                                  R"x("rom":"DS Game (Europe).nds","dat":"Test DAT","status":null,)x"
                                  R"x("crc32":"ccd8e928","sha1":"263bfcbc546190c943ed5de24b835e54dc5ad99f"})x"));
  EXPECT_EQ(lines[2]["match"], "trimmed");
  EXPECT_EQ(lines[2]["fill"], "00");
  EXPECT_EQ(lines[2]["game"], "Zero Filled (Japan)");
  EXPECT_EQ(lines[2]["sha1"], "d981023d34754e5c2e618a1c7b6b5949c7859bdd");
  EXPECT_EQ(lines[3]["game"], "DSi Enhanced (USA)");
  EXPECT_EQ(lines[3]["status"], "baddump");
  // The file's size on disk, 98304 bytes, with the DSi area included.
  EXPECT_EQ(lines[3]["size"], 0x18000);
  EXPECT_EQ(lines[4]["game"], "GBA Game (USA)");  // confirmed by its sha256: its sha1 is wrong
  EXPECT_EQ(lines[4]["full_size"], 0x8000);
  // The DAT writes this CRC in capitals; the output has it in small letters.
  EXPECT_EQ(lines[4]["crc32"], "9af3404a");
  // The SHA-1 worked out from the padded image, not the one the DAT gives.
  EXPECT_EQ(lines[4]["sha1"], "1dcfbaa9e9e192aef5b0c3728bbeaa6b67e2eed0");
  // With no match there is no full size to pad to, so the hashes told are those of the file as it
  // is, and the fields that would come from the DAT are null.
  EXPECT_EQ(lines[5],
            Json::parse(R"x({"path":"unknown.nds","kind":"nds","size":131072,"action":"unknown",)x"
                        R"x("match":null,"fill":null,"full_size":null,"game":null,"rom":null,"dat":null,)x"
                        R"x("status":null,"crc32":"0caa22ab","sha1":"cec1bcb82d7092bbf10c4ec73e86babd56910c45"})x"));
  EXPECT_EQ(lines[6], Json::parse(R"x({"summary":{"command":"verify","images":6,"verified":5,"unknown":1,)x"
                                  R"x("skipped":0,"failed":0,"exit_status":1}})x"));

  // The same command without --json: a line for each of the three images, then a total.
  const CliRun text = Run({"verify", "--dat", "all.dat", "ds_ff.nds", "ds_00_trim.nds", "unknown.nds"});
  const std::vector<std::string> out = text.OutLines();
  ASSERT_EQ(out.size(), 4u) << text.out;
  // rfind with position 0 finds the text only at the very start of the line, so this checks a
  // prefix.
  EXPECT_EQ(out[0].rfind("verified ", 0), 0u) << out[0];
  EXPECT_NE(out[0].find("as it is"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find("ds_ff.nds: \"DS Game (Europe)\" (Test DAT)"), std::string::npos) << out[0];
  // The size told is that of the padded dump, 131072 / 1024 = 128.0 KiB, not the 36 KiB of the
  // file.
  EXPECT_NE(out[1].find("trimmed: 00 fill to 128.0 KiB"), std::string::npos) << out[1];
  EXPECT_EQ(out[2].rfind("unknown ", 0), 0u) << out[2];
  EXPECT_EQ(out[3], "3 images (2 verified, 1 unknown)");
  // An exact and a trimmed match both count as verified, so without the unknown image the status
  // is 0.
  EXPECT_EQ(Run({"verify", "--dat", "all.dat", "ds_ff.nds", "gba_trim.gba"}).status, 0);
}

// The folder itself is the input here. The DATs lie in it too, but the walk takes only images, so
// seven lines are still six images and a summary.
TEST_F(CliVerify, TwoDatsEachNamedAndTheOrderKeptWithJobs) {
  ASSERT_TRUE(WriteText(dir / "ds.dat", Dat("DS DAT", kGames)));
  ASSERT_TRUE(WriteText(dir / "gba.dat", Dat("GBA DAT", kGbaGame)));
  const CliRun one = Run({"verify", "--json", "--dat", "ds.dat", "--dat", "gba.dat", "-j", "1", "."});
  const CliRun four = Run({"verify", "--json", "--dat", "ds.dat", "--dat", "gba.dat", "-j", "4", "."});
  EXPECT_EQ(one.status, 1) << one.err;
  // The raw output is compared, not the parsed lines: four jobs may finish in another order, yet
  // the text has to be the same byte for byte.
  EXPECT_EQ(four.out, one.out);
  const std::vector<Json> lines = one.Lines();
  ASSERT_EQ(lines.size(), 7u) << one.out;
  std::vector<std::string> dats;
  // The bound i + 1 leaves out the summary, which has no "dat" of this kind. A null becomes "-"
  // because the list holds strings.
  for (size_t i = 0; i + 1 < lines.size(); ++i) dats.push_back(lines[i]["dat"].is_null() ? "-" : lines[i]["dat"]);
  // ./ds_00_trim ./ds_ff ./ds_ff_trim ./dsi_trim ./gba_trim ./unknown
  EXPECT_EQ(dats, (Names{"DS DAT", "DS DAT", "DS DAT", "DS DAT", "GBA DAT", "-"}));
}

// A DAT error has to end the run with status 2 before an image is reported, and name the file,
// line and column.
TEST_F(CliVerify, ADatThatCannotBeReadIsAUsageError) {
  struct Case {
    const char* text;
    // The whole of the error output, so a second message would fail the test too.
    const char* error;
  };
  const Case cases[] = {
      {"<datafile>\n<game name=\"a\">\n  <rom name=\"a\" size=\"1\"\n</datafile>\n",
       "romtrim: bad.dat:4:1: the DAT is not valid XML: Error parsing start element tag\n"},
      {"<datafile>\n<game name=\"a\"><rom name=\"a\" size=\"1\" crc=\"12345\"/></game>\n</datafile>\n",
       "romtrim: bad.dat:2:16: the rom's crc is not 8 hex digits\n"},
      {"<datafile>\n<game name=\"a\">\n<rom name=\"a\" size=\"1k\" crc=\"cbf43926\"/></game></datafile>\n",
       "romtrim: bad.dat:3:1: the rom's size is not a number of bytes\n"},
      {"", "romtrim: bad.dat:1:1: the DAT is not valid XML: No document element found\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteText(dir / "bad.dat", c.text));
    // A good DAT comes first, so one unreadable DAT among several is enough to stop the run, with
    // nothing written to the output.
    const CliRun run = Run({"verify", "--dat", "all.dat", "--dat", "bad.dat", "ds_ff.nds"});
    EXPECT_EQ(run.status, 2) << c.text;
    EXPECT_EQ(run.err, c.error) << c.text;
    EXPECT_EQ(run.out, "");
  }
  // The same status holds for trim, which must not go on without the DAT it was told to obey.
  const CliRun missing = Run({"trim", "--dat", "none.dat", "ds_ff.nds"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "romtrim: none.dat: the DAT could not be read\n");
  EXPECT_EQ(Run({"verify", "ds_ff.nds"}).status, 2);  // --dat is required
}

TEST_F(CliVerify, TrimCutsOnlyWhatRestoresToItsRom) {
  ASSERT_TRUE(WriteFileBytes(dir / "mixed.nds", DsMixed()));
  ASSERT_TRUE(WriteFileBytes(dir / "ds_00.nds", DsZeroFilled()));
  // Neither -f nor --no-verify lifts the DAT's guard.
  const CliRun run = Run({"trim", "--json", "--dat", "all.dat", "-i", "-f", "--no-verify", "ds_ff.nds", "ds_00.nds",
                          "mixed.nds", "unknown.nds", "gba_trim.gba"});
  // Skipped images make the status 1, even though two others were trimmed.
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0]["action"], "trimmed");
  EXPECT_EQ(lines[1]["action"], "trimmed");
  EXPECT_EQ(lines[2]["action"], "skipped");
  EXPECT_EQ(lines[2]["reason"], "the trimmed image would not restore to the DAT's dump");
  EXPECT_EQ(lines[3]["reason"], "not in the DAT");
  // Its content ends where the file ends, so nothing is left to cut and the file stays as it is.
  EXPECT_EQ(lines[4]["action"], "already trimmed");
  // With -i the input file itself is cut, so the result is read back under the input's name.
  EXPECT_EQ(Content(dir / "ds_ff.nds"), Head(DsFull(), 0x9000));
  EXPECT_EQ(Content(dir / "ds_00.nds"), Head(DsZeroFilled(), 0x9000));
  // The refused images must be untouched, as -i would have left no other copy of them.
  EXPECT_EQ(Content(dir / "mixed.nds"), DsMixed());
  EXPECT_EQ(Content(dir / "unknown.nds").size(), 0x20000u);
  // The reason goes to the error output as well as into the JSON line.
  EXPECT_NE(run.err.find("romtrim: mixed.nds: skipped: the trimmed image would not restore to the DAT's dump\n"),
            std::string::npos)
      << run.err;
}

TEST_F(CliVerify, RestorePadsToTheRomsSizeWithItsFill) {
  const CliRun run = Run({"restore", "--json", "--dat", "all.dat", "ds_ff_trim.nds", "ds_00_trim.nds", "dsi_trim.nds",
                          "gba_trim.gba", "ds_ff.nds", "unknown.nds"});
  // The one image the DAT does not list makes the status 1; the others are still restored.
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 7u) << run.out;
  // Without -i the result goes beside the input, with _Restored before the extension. Comparing
  // with the full image checks the length and the fill together.
  EXPECT_EQ(Content(dir / "ds_ff_trim_Restored.nds"), DsFull());
  EXPECT_EQ(Content(dir / "ds_00_trim_Restored.nds"), DsZeroFilled());
  EXPECT_EQ(Content(dir / "dsi_trim_Restored.nds"), DsiFull());
  EXPECT_EQ(Content(dir / "gba_trim_Restored.gba"), GbaFull());  // 32 KiB: no guess of 16 KiB
  // The size comes from the DAT's entry, so the line carries no note.
  EXPECT_FALSE(lines[3].contains("note"));
  EXPECT_EQ(lines[4]["action"], "already full");
  // An image outside the DAT is a failure for restore, where trim skips it: without an entry there
  // is no size to pad to.
  EXPECT_EQ(lines[5]["action"], "failed");
  EXPECT_EQ(lines[5]["reason"], "not in the DAT");
  // A failed restore must not leave an output behind.
  EXPECT_FALSE(PathExists(dir / "unknown_Restored.nds"));
  // The fill follows from the entry that matches, so giving --fill along with --dat is a usage
  // error.
  EXPECT_EQ(Run({"restore", "--dat", "all.dat", "--fill", "00", "gba_trim.gba"}).status, 2);
}

// The DAT commands take their inputs and write their outputs by the rules of the
// others: a FIFO is refused at once, an output that is the input only with -i.
TEST_F(CliVerify, InputsAndOutputsKeepTheRulesOfTheOtherCommands) {
  // Each case prepares the folder, runs one command, then checks the status, the whole error
  // output and the bytes of one file. In the two link cases -f allows writing over an existing
  // output, but that output is a second name of the input, so writing it would destroy the source.
  const struct {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string file;  // its bytes afterwards
    Bytes bytes;
  } cases[] = {
      {"verify of a FIFO",
       [&] { ASSERT_EQ(mkfifo((dir / "f.nds").c_str(), 0644), 0); },
       {"verify", "--dat", "all.dat", "f.nds"},
       1,
       "romtrim: f.nds: not a regular file\n",
       "ds_ff.nds",
       DsFull()},
      {"verify of a folder with a FIFO",
       [&] { ASSERT_EQ(mkfifo((dir / "f.nds").c_str(), 0644), 0); },
       {"verify", "--dat", "all.dat", "."},
       1,
       "romtrim: ./f.nds: not a regular file\n",
       "ds_ff.nds",
       DsFull()},
      {"trim --dat, the output linked to the input",
       [&] { std::filesystem::create_hard_link(dir / "ds_ff.nds", dir / "ds_ff_Trim.nds"); },
       {"trim", "-f", "--dat", "all.dat", "ds_ff.nds"},
       1,
       "romtrim: ds_ff.nds: the output is the input\n",
       "ds_ff.nds",
       DsFull()},
      {"restore --dat, the output linked to the input",
       [&] { std::filesystem::create_hard_link(dir / "ds_00_trim.nds", dir / "ds_00_trim_Restored.nds"); },
       {"restore", "-f", "--dat", "all.dat", "ds_00_trim.nds"},
       1,
       "romtrim: ds_00_trim.nds: the output is the input\n",
       "ds_00_trim.nds",
       Head(DsZeroFilled(), 0x9000)},
      {"restore --dat -i",
       [] {},
       {"restore", "-i", "--dat", "all.dat", "ds_00_trim.nds"},
       0,
       "",
       "ds_00_trim.nds",
       DsZeroFilled()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the fixture files back for each case, since a run may change them, as restore -i does
    // with ds_00_trim.nds.
    SetUp();
    c.make();
    // Opening a FIFO that has no writer can block for good; the limit of 10 s turns such a hang
    // into a failed status check.
    const CliRun run = RunRomtrim(c.args, dir.path(), {}, 10);
    EXPECT_EQ(run.status, c.status) << "killed after 10 s when -1";
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Content(dir / c.file), c.bytes);
    // Clears what the cases add and SetUp does not replace. A FIFO left behind would make the next
    // mkfifo fail, and a left link would still be tied to an input. Removing a name that is not
    // there is no error.
    for (const char* made : {"f.nds", "ds_ff_Trim.nds", "ds_00_trim_Restored.nds"}) std::filesystem::remove(dir / made);
  }
}

}  // namespace
