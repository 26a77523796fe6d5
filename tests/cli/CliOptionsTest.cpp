// What the command line takes and how it tells names: --size and its units, usage
// errors that are no image's failure, names that are not UTF-8 or hold control
// characters, an empty folder, and check telling what trim would do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;

// Runs the romtrim binary on small images in a fresh scratch folder and checks its exit status,
// stdout and stderr. Status 2 stands for a refused command line, 1 for an image that failed and 0
// for a run with no failure. The scratch folder is the working folder of each run, so names are
// relative and messages can be compared whole. With --json there is one line per image in argument
// order and then a summary, so index 0 is the first image.
TEST(CliSize, IecUnitsOrBytesAndAnythingElseIsAUsageError) {
  ScratchFolder dir;
  const struct {
    const char* size;
    int status;
    // Expected size in bytes, read only for rows with status 0. The limit is tested on both sides:
    // 1GiB passes and 1073741825, one byte more, does not. 17179869184GiB is 2^34 times 2^30, or
    // 2^64, which would wrap to 0 in an unchecked 64-bit product.
    size_t padded;
  } cases[] = {
      {"8192", 0, 8192},
      {"12KiB", 0, 12 * 1024},
      {"1mib", 0, 1 << 20},
      {"16K", 0, 16 * 1024},
      {"1GiB", 0, 1 << 30},
      {"1MB", 2, 0},
      {"64kb", 2, 0},
      {"0", 2, 0},
      {"2GiB", 2, 0},
      {"1073741825", 2, 0},
      {"99999999999999999999", 2, 0},
      {"17179869184GiB", 2, 0},
      {"12 KiB", 2, 0},
      {"twelve", 2, 0},
      {"-5", 2, 0},
  };
  ASSERT_TRUE(WriteFileBytes(dir / "g.gba", FilledGbaImage(5000, 5000)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // -n leaves g.gba as it is, so each row starts from the same file and the 1GiB row writes no
    // gigabyte.
    const CliRun run = RunRomtrim({"restore", "-n", "--json", "--size", c.size, "g.gba"}, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.Lines()[0]["padded"], c.padded);
    } else {
      EXPECT_EQ(run.out, "");
      // rfind from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(run.err.rfind("romtrim: ", 0), 0u) << run.err;
    }
  }
  EXPECT_NE(RunRomtrim({"restore", "--size", "1MB", "g.gba"}, dir.path()).err.find("ambiguous"), std::string::npos);
  // Over the restore limit: the core's words for it, then what was given.
  EXPECT_NE(
      RunRomtrim({"restore", "--size", "2GiB", "g.gba"}, dir.path()).err.find("the size is more than 1 GiB: 2GiB"),
      std::string::npos);
  EXPECT_EQ(RunRomtrim({"trim", "-o", "", "g.gba"}, dir.path()).status, 2);
  EXPECT_EQ(RunRomtrim({"restore", "-o", "", "g.gba"}, dir.path()).status, 2);
}

TEST(CliNames, APathThatIsNotUtf8KeepsItsBytesAndControlCharactersAreEscaped) {
  ScratchFolder dir;
  const std::string latin1 = "caf\xE9.nds";
  const std::string control = "bell\a\x1B[2J.nds";
  ASSERT_TRUE(WriteFileBytes(dir / latin1, DsImage(0x20000, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / control, Bytes(10, 1)));
  const CliRun json = RunRomtrim({"trim", "--json", latin1}, dir.path());
  EXPECT_EQ(json.status, 0) << json.err;
  const Json line = json.Lines()[0];
  // A lone 0xE9 is not valid UTF-8, so path shows U+FFFD (EF BF BD) in its place. That loses the
  // real name, which is why path_bytes goes with it.
  EXPECT_EQ(line["path"], "caf\xEF\xBF\xBD.nds");
  EXPECT_EQ(line["path_bytes"], "Y2Fm6S5uZHM=");  // base64 of the name's bytes
  EXPECT_EQ(line["output_bytes"], "Y2Fm6V9UcmltLm5kcw==");
  EXPECT_TRUE(PathExists(dir / "caf\xE9_Trim.nds"));
  const CliRun utf8 = RunRomtrim({"check", "--json", "--no-verify", "caf\xE9_Trim.nds"}, dir.path());
  EXPECT_TRUE(utf8.Lines()[0].contains("path_bytes"));

  const CliRun text = RunRomtrim({"check", control}, dir.path());
  EXPECT_EQ(text.status, 1);
  // The message holds a backslash, an x and two hex digits for each control byte: \a is 07 and ESC
  // is 1B. The printable [2J after it stays.
  EXPECT_EQ(text.err, "romtrim: bell\\x07\\x1B[2J.nds: not a DS image: its header is not valid\n");
  // ESC [2J clears a terminal, so the raw byte must not reach stdout either.
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;
}

TEST(CliFolders, AnEmptyFolderIsZeroImagesAndNoList) {
  ScratchFolder dir;
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
  const CliRun run = RunRomtrim({"trim", "empty"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0 images\n");
}

TEST(CliCheck, SaysWhatTrimWouldDoAndWhyItWouldRefuse) {
  ScratchFolder dir;
  Bytes data = DsImage(0x20000, 0x9000);
  // The last byte of the file, far past the used size of 0x9000: one byte that is not padding is
  // enough for a refusal.
  data[0x1FFFF] = 0x01;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / "b.nds", data));
  ASSERT_TRUE(WriteFileBytes(dir / "c.nds", DsImage(0x9000, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / "d.nds", DsImage(0x20000, 0x9000)));
  // This is d.nds's default output name; its mere presence is the obstacle, not its content.
  ASSERT_TRUE(WriteFileBytes(dir / "d_Trim.nds", Bytes(10, 1)));
  ASSERT_TRUE(WriteFileBytes(dir / "e.nds", Bytes(10, 1)));
  const CliRun run = RunRomtrim({"check", "--json", "a.nds", "b.nds", "c.nds", "d.nds", "e.nds"}, dir.path());
  const std::vector<Json> lines = run.Lines();
  // Five images and the summary.
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0]["trim"], "would trim");
  EXPECT_EQ(lines[1]["trim"], "would fail: the tail holds data: the bytes after its used size are not padding");
  EXPECT_EQ(lines[2]["trim"], "nothing to cut");
  EXPECT_EQ(lines[3]["trim"], "would fail: output exists (use -f to replace it)");
  EXPECT_EQ(lines[4]["trim"], "would fail: not a DS image: its header is not valid");
  // And trim does just that.
  const CliRun trim = RunRomtrim({"trim", "--json", "a.nds", "b.nds", "c.nds", "d.nds", "e.nds"}, dir.path());
  const std::vector<Json> done = trim.Lines();
  ASSERT_EQ(done.size(), 6u);
  // This also shows that check wrote nothing: an a_Trim.nds left by it would have made this trim
  // fail with "output exists".
  EXPECT_EQ(done[0]["action"], "trimmed");
  EXPECT_EQ(done[1]["reason"], "the tail holds data: the bytes after its used size are not padding");
  EXPECT_EQ(done[2]["action"], "already trimmed");
  EXPECT_EQ(done[3]["reason"], "output exists (use -f to replace it)");
  EXPECT_EQ(done[4]["reason"], "not a DS image: its header is not valid");
  const CliRun text = RunRomtrim({"check", "b.nds"}, dir.path());
  // Trim's refusal is check's first line, and is told once.
  EXPECT_EQ(text.out.rfind("would fail ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("b.nds: the tail holds data: the bytes after its used size are not padding\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("trim: would fail"), std::string::npos) << text.out;
}

}  // namespace
