// romtrim trim as a process on real files: where outputs go, what is printed, the
// refusals that leave a file alone, and the exit status of each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;
using Names = std::vector<std::string>;

// Each test starts from a fresh scratch folder holding three known images, runs romtrim there as a
// process, and then compares status, stdout, stderr and the bytes on disk. The expected bytes are
// worked out from the same in-memory images that SetUp writes, so a test that changes a file on
// disk can still compare with the untouched member. Many tests run the tool several times on one
// folder, and later runs depend on what earlier ones left there.
class CliTrim : public ::testing::Test {
 protected:
  ScratchFolder dir;
  // 0x20000 bytes (128 KiB) with a used size of 0x9000 (36 KiB), so a trim keeps 36 KiB and saves
  // 92 KiB. The figures in the expected messages come from these two numbers.
  Bytes ds = DsImage(0x20000, 0x9000);
  // Its trimmed length is expected to be 5120, not 5000: the cut keeps a little more than the 5000
  // bytes given here. The tests compare with Head(gba, 5120) for that reason.
  Bytes gba = FilledGbaImage(5000, 0x10000, 0x00);
  // File size and used size are both 0x9000, so trim has nothing to cut here, while restore grows
  // it to 0x20000.
  Bytes trimmed = DsImage(0x9000, 0x9000, 0, 9);

  // A fatal failure here keeps the test body from running, so no test works on a half-made folder.
  // The upper-case extension of b.GBA is deliberate input: it must be recognised and carried over
  // into b_Trim.GBA.
  void SetUp() override {
    ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
    ASSERT_TRUE(WriteFileBytes(dir / "b.GBA", gba));
    ASSERT_TRUE(WriteFileBytes(dir / "c.nds", trimmed));
  }
  // The scratch folder is the working directory of the run, which is why tests can pass bare names
  // and expect those same names back in messages.
  CliRun Run(const std::vector<std::string>& args) { return RunRomtrim(args, dir.path()); }
};

TEST_F(CliTrim, WritesBesideEachInputAndTellsEachImage) {
  const CliRun run = Run({"trim", "."});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress bar off a terminal
  // c.nds gets no c_Trim.nds: beside the inputs, an image that is already trimmed produces no
  // output.
  EXPECT_EQ(dir.List(), (Names{"a.nds", "a_Trim.nds", "b.GBA", "b_Trim.GBA", "c.nds"}));
  EXPECT_EQ(Content(dir / "a_Trim.nds"), Head(ds, 0x9000));
  EXPECT_EQ(Content(dir / "b_Trim.GBA"), Head(gba, 5120));
  EXPECT_EQ(Content(dir / "a.nds"), ds);
  const std::vector<std::string> lines = run.OutLines();
  // One line for each of the three images in name order, then the summary. The ASSERT matters
  // because the indexing below would otherwise run past the end.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0].rfind("trimmed ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("128.0 KiB -> 36.0 KiB"), std::string::npos) << lines[0];
  // A walk of "." reports paths with the "./" prefix, unlike images named directly on the command
  // line.
  EXPECT_NE(lines[0].find("./a.nds"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[2].rfind("already trimmed ", 0), 0u) << lines[2];
  EXPECT_NE(lines[3].find("3 images (2 trimmed, 1 already trimmed)"), std::string::npos) << lines[3];
}

// A line whose output is not beside its input ends with where it went; one beside it
// or in place ends with the input's name.
TEST_F(CliTrim, ALineWhoseOutputIsElsewhereShowsWhere) {
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  struct Case {
    Names args;
    const char* end;  // of the image's line
  };
  // The dry run comes before the real run with the same output: once out/a.nds exists, a repeated
  // run counts as up to date and prints no line for the image.
  const std::vector<Case> cases = {
      {{"trim", "-n", "-o", "out", "a.nds"}, "  a.nds -> out/a.nds"},
      {{"trim", "-o", "out", "a.nds"}, "  a.nds -> out/a.nds"},
      {{"restore", "-o", "out", "c.nds"}, "  c.nds -> out/c.nds"},
      {{"trim", "a.nds"}, "  a.nds"},
      {{"trim", "-n", "-i", "b.GBA"}, "  b.GBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_FALSE(lines.empty());
    const std::string end = c.end;
    // Without this check a line shorter than the expected end would make the subtraction below
    // wrap around, and substr would throw instead of reporting a failure.
    ASSERT_GE(lines[0].size(), end.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - end.size()), end) << lines[0];
  }
}

TEST_F(CliTrim, JsonLinesThenASummary) {
  ASSERT_TRUE(WriteFileBytes(dir / "notes.txt", Bytes(10, 1)));
  // The lines come in the order of the arguments. A file that is no image but is named directly
  // gets its own "skipped" line, whereas those met in a walk into a folder are only counted.
  const CliRun again = Run({"trim", "--json", "a.nds", "c.nds", "notes.txt", "gone.nds"});
  EXPECT_EQ(again.status, 1);
  std::vector<Json> lines = again.Lines();
  ASSERT_EQ(lines.size(), 5u) << again.out;
  // Whether a written output is a clone depends on the scratch folder's file system.
  EXPECT_TRUE(lines[0]["cloned"].is_boolean()) << lines[0];
  // With the one varying key gone the whole object can be compared, so an extra or missing key
  // fails the test as well as a wrong value.
  lines[0].erase("cloned");
  EXPECT_EQ(lines[0], Json::parse(R"({"path":"a.nds","kind":"nds","size":131072,"kept":36864,"action":"trimmed",)"
                                  R"("output":"a_Trim.nds"})"));
  EXPECT_EQ(lines[1]["action"], "already trimmed");
  EXPECT_EQ(lines[1]["kept"], 0x9000);
  EXPECT_FALSE(lines[1].contains("reason"));
  // Kind, size and kept are present as null rather than left out, so a reader of the JSON finds
  // the same keys on a skipped file.
  EXPECT_EQ(lines[2], Json::parse(R"({"path":"notes.txt","kind":null,"size":null,"kept":null,)"
                                  R"("action":"skipped","reason":"not a .nds, .dsi, .srl or .gba file"})"));
  EXPECT_EQ(lines[3]["action"], "failed");
  EXPECT_EQ(lines[3]["reason"], "no such file or folder");
  // All four arguments count as images, but only a.nds and c.nds add bytes: size is 131072 + 36864
  // = 167936, kept is 2 * 36864 = 73728, and saved is the difference, 94208.
  EXPECT_EQ(lines[4]["summary"], Json::parse(R"({"command":"trim","images":4,"trimmed":1,"would_trim":0,)"
                                             R"("already_trimmed":1,"skipped":1,"failed":1,"size":167936,)"
                                             R"("kept":73728,"saved":94208,"exit_status":1,"up_to_date":0})"));
  // Each failure is one line on stderr naming the file, JSON or not.
  EXPECT_EQ(
      again.err,
      "romtrim: notes.txt: skipped: not a .nds, .dsi, .srl or .gba file\nromtrim: gone.nds: no such file or folder\n");
}

TEST_F(CliTrim, AnExistingOutputIsReplacedOnlyWithForceAndNeverWhenReadOnly) {
  // Content that no trim of a.nds could give, so an output that was touched is told apart from one
  // left alone.
  const Bytes old(100, 0xEE);
  ASSERT_TRUE(WriteFileBytes(dir / "a_Trim.nds", old));
  CliRun run = Run({"trim", "a.nds", "c.nds"});
  EXPECT_EQ(run.status, 1);
  // The refusal names the output that is in the way, while the read-only refusals below name the
  // input. c.nds, in the same run, adds nothing to stderr.
  EXPECT_EQ(run.err, "romtrim: a_Trim.nds: output exists (use -f to replace it)\n");
  EXPECT_EQ(Content(dir / "a_Trim.nds"), old);
  // Nothing would be written for c.nds, so its existing output is no obstacle.
  ASSERT_TRUE(WriteFileBytes(dir / "c_Trim.nds", old));
  run = Run({"trim", "c.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Content(dir / "c_Trim.nds"), old);

  // From here on -f is given or not needed, so the read-only flag alone is what stops the write.
  ASSERT_TRUE(SetReadOnly(dir / "a_Trim.nds", true));
  run = Run({"trim", "-f", "a.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: a.nds: the output is read-only\n");
  EXPECT_EQ(Content(dir / "a_Trim.nds"), old);
  ASSERT_TRUE(SetReadOnly(dir / "a.nds", true));  // in place the image itself is refused
  run = Run({"trim", "-i", "a.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: a.nds: the image is read-only\n");
  ASSERT_TRUE(SetReadOnly(dir / "a.nds", false));
  EXPECT_EQ(Content(dir / "a.nds"), ds);
  // Same command as the refused one above, with only the flag cleared: this shows that the refusal
  // came from the flag and that -f does replace the output.
  ASSERT_TRUE(SetReadOnly(dir / "a_Trim.nds", false));
  run = Run({"trim", "-f", "a.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Content(dir / "a_Trim.nds"), Head(ds, 0x9000));
}

// -f replaces outputs and nothing more: a tail that holds data goes only on --cut-data
// (or its old name --no-verify), and every such cut is told, in text and JSON alike.
TEST_F(CliTrim, ADsTailThatHoldsDataIsCutOnlyWithCutDataAndTheCutIsTold) {
  Bytes tail = ds;
  // A single byte inside the tail, which runs from 0x9000 to 0x20000, is enough to have the whole
  // cut refused. The warning still gives the full 0x17000 bytes, 92 KiB, and not just the byte
  // that holds data.
  tail[0x1F000] = 0x42;
  const std::string told = "romtrim: t.nds: warning: cut 92.0 KiB that are not padding after the used size\n";
  const std::string refused = "romtrim: t.nds: the tail holds data: the bytes after its used size are not padding\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* output;  // what is cut: the input itself (-i) or a new file
    // Whether bytes are really removed, which status alone does not tell: the dry run with
    // --cut-data succeeds with status 0 and yet leaves the file whole.
    bool cut;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"refused", {"trim", "-i", "t.nds"}, 1, "t.nds", false, refused},
      {"forced in place", {"trim", "-i", "-f", "t.nds"}, 1, "t.nds", false, refused},
      {"forced new file", {"trim", "-f", "t.nds"}, 1, "t_Trim.nds", false, refused},
      {"forced, dry run", {"trim", "-i", "-n", "--force", "t.nds"}, 1, "t.nds", false, refused},
      {"cut data, dry run",
       {"trim", "-i", "-n", "--cut-data", "t.nds"},
       0,
       "t.nds",
       false,
       "romtrim: t.nds: warning: would cut 92.0 KiB that are not padding after the used size\n"},
      {"cut data", {"trim", "-i", "--cut-data", "t.nds"}, 0, "t.nds", true, told},
      {"unverified", {"trim", "-i", "--no-verify", "t.nds"}, 0, "t.nds", true, told},
      {"cut data, new file", {"trim", "-f", "--cut-data", "t.nds"}, 0, "t_Trim.nds", true, told},
      {"quiet", {"trim", "-q", "-i", "--cut-data", "t.nds"}, 0, "t.nds", true, told},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with the full image again, because the in-place cases before it may have
    // cut t.nds. The old t_Trim.nds goes too, so that finding one afterwards proves this case
    // wrote it; remove is no error when there is none.
    ASSERT_TRUE(WriteFileBytes(dir / "t.nds", tail));
    std::filesystem::remove(dir / "t_Trim.nds");
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    // The input is shortened only when it is itself the output and a cut was made. In the other
    // cases, refusals, the dry run and new files, it must keep all its bytes.
    EXPECT_EQ(Content(dir / "t.nds"), std::string(c.output) == "t.nds" && c.cut ? Head(tail, 0x9000) : tail);
    if (std::string(c.output) == "t_Trim.nds") {
      EXPECT_EQ(std::filesystem::exists(dir / "t_Trim.nds"), c.cut);
      if (c.cut) EXPECT_EQ(Content(dir / "t_Trim.nds"), Head(tail, 0x9000));
    }
    // With -q the summary on stdout is not looked for, but the warning on stderr was still
    // required above: quiet does not hide a loss of data.
    if (c.cut && c.args[1] != "-q")
      EXPECT_NE(run.out.find("cut 92.0 KiB that were not padding from 1 image"), std::string::npos) << run.out;
  }
  // The last case of the table cut t.nds in place, so the tail must be put back before it can be
  // cut again.
  ASSERT_TRUE(WriteFileBytes(dir / "t.nds", tail));
  const CliRun json = Run({"trim", "--json", "-i", "--cut-data", "t.nds"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<Json> lines = json.Lines();
  ASSERT_EQ(lines.size(), 2u) << json.out;
  EXPECT_EQ(lines[0]["data_cut"], 0x20000 - 0x9000);
  EXPECT_EQ(lines[1]["summary"]["data_cut"], 0x20000 - 0x9000);
  EXPECT_EQ(json.err, told);
}

// As make and rsync: a second run tells only what it did, and its bytes are its own.
TEST_F(CliTrim, ASecondRunIsQuietAndItsSummaryIsItsOwn) {
  // The folder out does not exist yet; this first run makes it and fills it, which is what lets
  // the runs below find their outputs up to date.
  ASSERT_EQ(Run({"trim", "-o", "out", "a.nds", "b.GBA", "c.nds"}).status, 0);
  CliRun run = Run({"trim", "-o", "out", "a.nds", "b.GBA", "c.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "3 images (3 up to date)\n");
  EXPECT_EQ(run.err, "");
  run = Run({"trim", "-v", "-o", "out", "a.nds", "b.GBA", "c.nds"});
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // With -v the three images that the plain run only counted get a line each, followed by the
  // summary.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i].rfind("up to date", 0), 0u) << lines[i];
  run = Run({"trim", "--json", "-o", "out", "a.nds", "b.GBA", "c.nds"});
  const std::vector<Json> json = run.Lines();
  ASSERT_EQ(json.size(), 4u) << run.out;  // JSON lists every image always
  EXPECT_EQ(json[3]["summary"]["up_to_date"], 3);
  EXPECT_EQ(json[3]["summary"]["saved"], 0);
  // One input changed: only its line, and only its bytes.
  Bytes other = ds;
  // Offset 0x300 lies below the used size of 0x9000, so the change reaches the trimmed output and
  // the copy in out is stale.
  other[0x300] ^= 0xFF;
  SealDsHeader(other);
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", other));
  // The stale out/a.nds exists, and an existing output that differs is replaced only with -f. The
  // other two are up to date and stay so in spite of -f.
  run = Run({"trim", "-f", "-o", "out", "a.nds", "b.GBA", "c.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> changed = run.OutLines();
  ASSERT_EQ(changed.size(), 2u) << run.out;
  EXPECT_EQ(changed[0].rfind("trimmed", 0), 0u) << changed[0];
  // Three images are counted, but the sizes cover a.nds alone: 128 - 36 = 92 KiB.
  EXPECT_EQ(changed[1], "3 images (1 trimmed, 2 up to date): 128.0 KiB -> 36.0 KiB, saved 92.0 KiB");
}

// --exclude leaves out of a walk what the user names, trim and check alike.
TEST_F(CliTrim, ExcludedImagesOfAWalkAreLeftAlone) {
  std::filesystem::create_directory(dir / "beta");
  ASSERT_TRUE(WriteFileBytes(dir / "beta/x.nds", ds));
  // Three forms of pattern: an extension, a folder with its slash, and a name with any extension.
  // Only a.nds is left for the walk to trim.
  CliRun run = Run({"trim", "-r", "--exclude", "*.GBA", "--exclude", "beta/", "--exclude", "c.*", "."});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.List(), (Names{"a.nds", "a_Trim.nds", "b.GBA", "beta", "c.nds"}));
  // The folder listing above shows beta itself but not what is in it, so its content needs this
  // separate check.
  EXPECT_FALSE(std::filesystem::exists(dir / "beta/x_Trim.nds"));
  run = Run({"check", "--json", "-r", "--exclude", "*.nds", "."});
  const std::vector<Json> lines = run.Lines();
  // "*.nds" also leaves out a_Trim.nds from the run before and x.nds inside beta, so the patterns
  // apply to names at any depth. What remains is b.GBA and the summary.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["path"], "./b.GBA");
}

TEST_F(CliTrim, DryRunChangesNothing) {
  // Without -n both would write, one over the inputs and the other to new files, so each shows
  // that -n wins.
  for (const char* where : {"-i", "-f"}) {
    SCOPED_TRACE(where);
    const CliRun run = Run({"trim", "-n", where, "--json", "."});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["action"], "would trim");
    EXPECT_EQ(lines[0]["kept"], 0x9000);
    EXPECT_EQ(lines[2]["action"], "already trimmed");
    EXPECT_EQ(lines[3]["summary"]["would_trim"], 2);
    EXPECT_EQ(dir.List(), (Names{"a.nds", "b.GBA", "c.nds"}));
    EXPECT_EQ(Content(dir / "a.nds"), ds);
  }
}

TEST_F(CliTrim, InPlaceAndIntoAFolder) {
  ScratchFolder out;
  CliRun run = Run({"trim", "-o", out.path(), "a.nds", "b.GBA"});
  EXPECT_EQ(run.status, 0) << run.err;
  // In a separate folder the outputs keep the names of their inputs, without the _Trim that is
  // added beside them.
  EXPECT_EQ(out.List(), (Names{"a.nds", "b.GBA"}));
  EXPECT_EQ(Content(out / "a.nds"), Head(ds, 0x9000));
  run = Run({"trim", "-o", dir / "missing", "a.nds", "b.GBA"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListFolder(dir / "missing"), (Names{"a.nds", "b.GBA"}));
  std::filesystem::remove_all(dir / "missing");
  // Since names are kept under -o, giving the input's own folder makes input and output the same
  // file. That is refused, and replacing an input takes -i.
  run = Run({"trim", "-o", ".", "a.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: a.nds: the output is the input\n");
  EXPECT_EQ(Content(dir / "a.nds"), ds);

  // The in-place run comes last because it destroys the full images that the runs above read.
  run = Run({"trim", "-i", "-q", "."});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.List(), (Names{"a.nds", "b.GBA", "c.nds"}));
  EXPECT_EQ(Content(dir / "a.nds"), Head(ds, 0x9000));
  EXPECT_EQ(Content(dir / "b.GBA"), Head(gba, 5120));
  EXPECT_EQ(Content(dir / "c.nds"), trimmed);
}

// -o gives the whole set: an image that may not be cut is copied as it is, told why,
// and is no failure; the files of a walk that are not images are counted, not copied.
TEST_F(CliTrim, IntoAFolderTheWholeSetArrives) {
  Bytes data = ds;
  data[0x1F000] = 0x42;
  SealDsHeader(data);
  // The file has 0x9000 bytes but its header claims 0x20000, as in an incomplete copy. There is
  // nothing to cut, and its true end is unknown.
  Bytes shorter = DsImage(0x9000, 0x9000);
  PutU32(shorter, 0x80, 0x20000);
  SealDsHeader(shorter);
  std::filesystem::create_directory(dir / "set");
  ASSERT_TRUE(WriteFileBytes(dir / "set/a.nds", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "set/data.nds", data));
  ASSERT_TRUE(WriteFileBytes(dir / "set/short.nds", shorter));
  for (const char* other : {"set/readme.txt", "set/a.sav", "set/cover.png"})
    ASSERT_TRUE(WriteFileBytes(dir / other, Pattern(100)));
  const std::string dataTold = "the tail holds data: the bytes after its used size are not padding";
  const std::string shortTold = "the file is shorter than its header says (it may be incomplete)";

  CliRun run = Run({"trim", "-n", "-o", "card", "set"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A dry run does not even make the output folder.
  EXPECT_FALSE(PathExists(dir / "card"));
  Names lines = run.OutLines();
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1].rfind("would copy whole ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("set/data.nds -> card/data.nds: " + dataTold), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("set/short.nds -> card/short.nds: " + shortTold), std::string::npos) << lines[2];
  // Before: 128 + 128 + 36 = 292 KiB. After: 36 + 128 + 36 = 200 KiB, as only a.nds shrinks and
  // the two copies count with their full size.
  EXPECT_EQ(lines[3], "3 images (1 would trim, 2 would copy whole): 292.0 KiB -> 200.0 KiB, saves 92.0 KiB");
  EXPECT_EQ(lines[4], "3 files that are not images would not be copied");

  run = Run({"trim", "-o", "card", "set"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The reasons for copying whole stand on the images' own lines on stdout. Stderr stays empty and
  // the status 0, because nothing failed.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ListFolder(dir / "card"), (Names{"a.nds", "data.nds", "short.nds"}));
  EXPECT_EQ(Content(dir / "card/a.nds"), Head(ds, 0x9000));
  EXPECT_EQ(Content(dir / "card/data.nds"), data);
  EXPECT_EQ(Content(dir / "card/short.nds"), shorter);
  lines = run.OutLines();
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1].rfind("copied whole ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(": " + dataTold), std::string::npos) << lines[1];
  EXPECT_EQ(lines[3], "3 images (1 trimmed, 2 copied whole): 292.0 KiB -> 200.0 KiB, saved 92.0 KiB");
  EXPECT_EQ(lines[4], "3 files that are not images were not copied");

  // A second run is up to date; JSON names the action and counts the files left out.
  run = Run({"trim", "--json", "-o", "card", "set"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Json> json = run.Lines();
  ASSERT_EQ(json.size(), 4u) << run.out;
  EXPECT_EQ(json[1]["action"], "up to date");
  EXPECT_EQ(json[3]["summary"]["up_to_date"], 3);
  EXPECT_EQ(json[3]["summary"]["not_images"], 3);
  // With the folder still there both images would be reported as up to date; removing it brings
  // back "copied whole" and its reason.
  std::filesystem::remove_all(dir / "card");
  run = Run({"trim", "--json", "-o", "card", "set/data.nds", "set/short.nds"});
  EXPECT_EQ(run.status, 0) << run.err;
  json = run.Lines();
  ASSERT_EQ(json.size(), 3u) << run.out;
  EXPECT_EQ(json[0]["action"], "copied whole");
  EXPECT_EQ(json[0]["reason"], dataTold);
  EXPECT_EQ(json[0]["kept"], data.size());
  EXPECT_EQ(json[0]["output"], "card/data.nds");
  EXPECT_EQ(json[1]["reason"], shortTold);
  EXPECT_EQ(json[2]["summary"]["copied_whole"], 2);
  // The key is left out here rather than given as 0: both images were named directly, so no walk
  // passed over other files.
  EXPECT_EQ(json[2]["summary"].count("not_images"), 0u);
  EXPECT_EQ(json[2]["summary"]["exit_status"], 0);

  // Beside the inputs or in place nothing is copied: such an image is refused as before.
  run = Run({"trim", "set/data.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: set/data.nds: " + dataTold + "\n");
  EXPECT_EQ(ListFolder(dir / "set"), (Names{"a.nds", "a.sav", "cover.png", "data.nds", "readme.txt", "short.nds"}));
}

// -c: stdout holds the one image's output and nothing else; the lines go to stderr, no
// file is left anywhere, and a refusal or failure writes nothing to stdout.
TEST_F(CliTrim, ToStdoutTheOneImageAlone) {
  Bytes data = ds;
  data[0x1F000] = 0x42;
  SealDsHeader(data);
  ASSERT_TRUE(WriteFileBytes(dir / "t.nds", data));
  const std::string tail = "the tail holds data: the bytes after its used size are not padding";
  // restore pads c.nds from 0x9000 back to 0x20000 bytes with 0xFF.
  Bytes restored = trimmed;
  restored.resize(0x20000, 0xFF);  // its chip's size
  struct Case {
    Names args;
    int status;
    Bytes out;
    std::string err;  // the start of the first line on stderr
  };
  // A refused or missing image expects empty stdout, so a receiving pipe never gets part of one.
  // An image with nothing to do is still sent whole: here stdout is the only place the result
  // goes.
  const std::vector<Case> cases = {
      {{"trim", "-c", "a.nds"}, 0, Head(ds, 0x9000), "trimmed "},
      {{"trim", "--stdout", "-q", "c.nds"}, 0, trimmed, ""},
      {{"trim", "-c", "b.GBA"}, 0, Head(gba, 5120), "trimmed "},
      {{"trim", "-c", "t.nds"}, 1, {}, "romtrim: t.nds: " + tail + "\n"},
      {{"trim", "-c", "--cut-data", "t.nds"}, 0, Head(data, 0x9000), "romtrim: t.nds: warning: cut 92.0 KiB"},
      {{"restore", "-c", "c.nds"}, 0, restored, "restored "},
      {{"restore", "-c", "a.nds"}, 0, ds, "already full "},
      {{"trim", "-c", "gone.nds"}, 1, {}, "romtrim: gone.nds: no such file or folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Compared inside EXPECT_TRUE so that a mismatch prints the number of bytes received and not
    // the binary content.
    EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == c.out) << run.out.size() << " bytes";
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    EXPECT_EQ(dir.List(), (Names{"a.nds", "b.GBA", "c.nds", "t.nds"}));
  }
  const CliRun told = Run({"trim", "-c", "a.nds"});
  EXPECT_NE(told.err.find("a.nds -> stdout\n1 image (1 trimmed): 128.0 KiB -> 36.0 KiB, saved 92.0 KiB\n"),
            std::string::npos)
      << told.err;

  // A stdout that cannot take it: the image failed, with the system's reason.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  CliStdout toFull;
  toFull.fd = full;
  const CliRun failed = RunRomtrim({"trim", "-c", "a.nds"}, dir.path(), toFull);
  // The descriptor must stay open until the run has ended, and the test closes it itself.
  close(full);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "romtrim: a.nds: stdout could not be written: No space left on device\n1 image (1 failed)\n");
}

// -c's private folder is made in the temporary folder and gone after the run, sent or
// not; where it cannot be made, nothing is read or sent, and the system says why.
TEST_F(CliTrim, ToStdoutLeavesNoFolderBehind) {
  ASSERT_TRUE(std::filesystem::create_directory(dir / "tmp"));
  {
    // The inner block ends this setting before TMPDIR is set again below. A folder of its own
    // makes any leftover visible, for an image that was sent as well as for one that failed.
    ScopedEnv tmp("TMPDIR", dir / "tmp");
    for (const char* image : {"a.nds", "gone.nds"}) {
      SCOPED_TRACE(image);
      const CliRun run = Run({"trim", "-c", image});
      EXPECT_EQ(run.status, image == std::string("a.nds") ? 0 : 1) << run.err;
      EXPECT_EQ(ListFolder(dir / "tmp"), Names{});
    }
  }
  ScopedEnv missing("TMPDIR", dir / "missing");
  const CliRun run = Run({"trim", "-c", "a.nds"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "romtrim: --stdout: a folder could not be made in " + (dir / "missing") + ": No such file or directory\n");
  EXPECT_FALSE(PathExists(dir / "missing"));
}

TEST_F(CliTrim, ToStdoutIsRefusedWhereItCouldNotHoldOneImage) {
  std::filesystem::create_directory(dir / "out");
  struct Case {
    Names args;
    std::string err;  // its first line
  };
  const std::vector<Case> cases = {
      {{"trim", "-c", "-i", "a.nds"}, "romtrim: --stdout and --in-place: one or the other"},
      {{"trim", "-c", "-o", "out", "a.nds"}, "romtrim: --stdout and --output: one or the other"},
      {{"restore", "-c", "--json", "a.nds"}, "romtrim: --stdout and --json: one or the other"},
      {{"trim", "-c", "-n", "a.nds"}, "romtrim: --stdout and --dry-run: one or the other"},
      {{"trim", "-c", "a.nds", "c.nds"}, "romtrim: --stdout takes exactly one PATH"},
      {{"trim", "-c", "out"}, "romtrim: --stdout takes one image, not a folder: out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const CliRun run = Run(c.args);
    // Status 2 is for a command line that cannot be carried out, as opposed to 1 for an image that
    // failed. Stdout must stay empty, since it may be going into a file.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
  }
  // As gzip: never onto a terminal.
  const CliRun screen = RunRomtrimOnTerminal({"trim", "-c", "a.nds"}, dir.path());
  EXPECT_EQ(screen.status, 2);
  EXPECT_NE(screen.out.find("romtrim: --stdout: stdout is a terminal (send it to a file or a pipe)"), std::string::npos)
      << screen.out;
  EXPECT_EQ(dir.List(), (Names{"a.nds", "b.GBA", "c.nds", "out"}));
}

TEST_F(CliTrim, BadInputFailsThatImageAndTheOthersGoOn) {
  // Both this and save.nds have the right extension and the wrong content. At 0x100 bytes it is
  // reported as having no valid header, not as shorter than its header says.
  ASSERT_TRUE(WriteFileBytes(dir / "short.nds", Pattern(0x100)));
  ASSERT_TRUE(WriteFileBytes(dir / "save.nds", Bytes(0x8000, 0x00)));
  Bytes cut = DsImage(0x9000, 0x9000);
  PutU32(cut, 0x80, 0x20000);
  SealDsHeader(cut);
  ASSERT_TRUE(WriteFileBytes(dir / "cut.nds", cut));
  // The good image comes last, so its "trimmed" line proves that the three failures before it did
  // not end the run.
  const CliRun run = Run({"trim", "--json", "short.nds", "save.nds", "cut.nds", "a.nds"});
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["reason"], "not a DS image: its header is not valid");
  EXPECT_EQ(lines[1]["reason"], "not a DS image: its header is not valid");
  EXPECT_EQ(lines[2]["reason"], "the file is shorter than its header says (it may be incomplete)");
  EXPECT_EQ(lines[3]["action"], "trimmed");
  EXPECT_EQ(Content(dir / "cut.nds"), cut);
  EXPECT_FALSE(PathExists(dir / "cut_Trim.nds"));
}

TEST_F(CliTrim, AnUnreadableFileOrFolderFailsWithItsReason) {
  // Root ignores permission bits, so mode 0 would not make anything unreadable and the test would
  // fail for the wrong reason.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_TRUE(WriteFileBytes(dir / "locked.nds", ds));
  ASSERT_EQ(chmod((dir / "locked.nds").c_str(), 0), 0);
  ScratchFolder sealed;
  ASSERT_EQ(chmod(sealed.path().c_str(), 0), 0);
  const CliRun run = Run({"trim", "--json", "locked.nds", sealed.path(), "a.nds"});
  // Given back before the first check on the results, because an ASSERT that fails returns at once
  // and would leave a folder that cannot be read when it is cleaned up.
  chmod(sealed.path().c_str(), 0755);
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["reason"], std::string("the file could not be opened: ") + std::strerror(EACCES));
  EXPECT_EQ(lines[1]["reason"], "the folder could not be read");
  EXPECT_EQ(lines[2]["action"], "trimmed");
}

// Each refusal says what is so: an image of exactly 4 GiB (a sparse file) is not
// "larger than" it, an output whose name is longer than a name may be is told so, and
// a run whose images all failed tells no sizes.
TEST_F(CliTrim, ARefusalSaysWhatIsSo) {
  const std::string big = dir / "big.gba";
  ASSERT_TRUE(WriteFileBytes(big, {}));
  // The cast comes before the shift because 1 << 32 does not fit in an int. truncate only sets the
  // length, so the 4294967296 bytes take up almost no disk space.
  ASSERT_EQ(truncate(big.c_str(), off_t(1) << 32), 0);
  // With ".gba" this is 254 characters, which fits the usual limit of 255 for a file name, so the
  // input can be made. "_Trim" brings the output to 259, which does not fit.
  const std::string longName(250, 'n');
  ASSERT_TRUE(WriteFileBytes(dir / (longName + ".gba"), gba));
  const std::string shortOfFull(249, 's');  // 5000 bytes: restored to 8 KiB
  ASSERT_TRUE(WriteFileBytes(dir / (shortOfFull + ".gba"), Pattern(5000)));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"check", "big.gba"}, "romtrim: big.gba: 4 GiB or larger\n"},
      {{"trim", "big.gba"}, "romtrim: big.gba: 4 GiB or larger\n"},
      {{"trim", longName + ".gba"},
       "romtrim: " + longName + ".gba: the output could not be written: the name is too long\n"},
      {{"restore", shortOfFull + ".gba"},
       "romtrim: " + shortOfFull + ".gba: the output could not be written: the name is too long\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back().substr(0, 10));
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    // No image is in the sizes, which are not told: "0 B -> 0 B" is no image's size.
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), "1 image (1 failed)");
  }
  // No output and no temporary file is left by any of the failed runs.
  EXPECT_EQ(dir.List(), (Names{"a.nds", "b.GBA", "big.gba", "c.nds", longName + ".gba", shortOfFull + ".gba"}));
}

}  // namespace
