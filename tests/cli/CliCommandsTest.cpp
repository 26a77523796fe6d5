// romtrim check and restore as a process on real files, the order of what is printed
// with folders, -r and -j, usage errors, and the progress bar on a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "CliImages.h"
#include "RunRomtrim.h"
#include "support/Scratch.h"

namespace {

using Json = nlohmann::json;
using Names = std::vector<std::string>;

// Keeps the paths in printed order, which the order tests compare with a list of names. The
// closing summary has no path and drops out; the test with contains is needed because operator[]
// on a const Json requires the key to exist.
std::vector<std::string> Paths(const std::vector<Json>& lines) {
  std::vector<std::string> paths;
  for (const Json& line : lines)
    if (line.contains("path")) paths.push_back(line["path"]);
  return paths;
}

TEST(CliCheck, TellsTheHeaderAndWhatATrimWouldKeep) {
  ScratchFolder dir;
  // The third argument sets the chip capacity, 128 KiB shifted left by it: with 2 the header
  // promises 524288 bytes although the file holds 131072. The JSON below must show the two apart.
  Bytes ds = DsImage(0x20000, 0x9000, 2);
  // The bytes "ac" right after the used size mark a Download Play signature, which a trim has to
  // keep. That is why kept is 37000 and not 36864: 0x9000 plus the signature's 136 bytes. The tail
  // begins after it, so tail_all_fill is still true.
  ds[0x9000] = 'a';
  ds[0x9001] = 'c';
  Bytes data = DsImage(0x20000, 0x9000);
  // The one byte that is not fill is the last of the file, so a check that stopped early in the
  // tail would miss it and report "would trim".
  data[0x1FFFF] = 0x01;
  Bytes gba = FilledGbaImage(0x3000, 0x8000);
  // The GBA title field is 12 bytes at 0xA0. The length is given outright because the padding
  // zeros must be copied too; the title is then expected back without them.
  std::memcpy(gba.data() + 0xA0, "HOMEBREW\0\0\0\0", 12);
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", ds));
  ASSERT_TRUE(WriteFileBytes(dir / "b.nds", data));
  ASSERT_TRUE(WriteFileBytes(dir / "c.gba", gba));
  const CliRun run = RunRomtrim({"check", "--json", "."}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Json> lines = run.Lines();
  // One line for each image in name order, then the summary, so lines[3] is the summary here.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            Json::parse(R"({"path":"./a.nds","kind":"nds","size":131072,"kept":37000,)"
                        R"("action":"would trim","title":"ROMTRIMTEST","game_code":"ARTE","unit":"DS",)"
                        R"("header_crc_ok":true,"logo_crc_ok":true,"secure_area_crc_ok":null,"secure_area":"none",)"
                        R"("chip_capacity":524288,"used_size":36864,"dsi_total":null,)"
                        R"("download_play_signature":true,"tail_all_fill":true,)"
                        R"("already_trimmed":false,"trim":"would trim","warnings":[]})"));
  EXPECT_EQ(lines[1]["action"], "would fail");
  EXPECT_EQ(lines[1]["reason"], "the tail holds data: the bytes after its used size are not padding");
  EXPECT_EQ(lines[1]["trim"], "would fail: the tail holds data: the bytes after its used size are not padding");
  EXPECT_EQ(lines[1]["tail_all_fill"], false);
  EXPECT_EQ(lines[1]["warnings"], Json::parse(R"(["the tail holds data: trim cuts it only with --cut-data"])"));
  EXPECT_EQ(lines[2]["title"], "HOMEBREW");
  // The failed header checks do not change what is kept: the image still goes from 0x8000 to
  // 0x3000 bytes and counts as one of the two that would be trimmed.
  EXPECT_EQ(lines[2]["kept"], 0x3000);
  EXPECT_EQ(lines[2]["fixed_byte_ok"], false);
  EXPECT_EQ(lines[2]["complement_ok"], false);
  EXPECT_EQ(lines[2]["already_trimmed"], false);
  EXPECT_EQ(lines[3]["summary"]["would_trim"], 2);
  EXPECT_EQ(lines[3]["summary"]["would_fail"], 1);
  // check writes nothing: the folder holds just the three inputs afterwards.
  EXPECT_EQ(dir.List(), (Names{"a.nds", "b.nds", "c.gba"}));

  const CliRun unverified = RunRomtrim({"check", "--json", "--no-verify", "b.nds"}, dir.path());
  // With --no-verify there is no verdict on the tail, and null says so; false would claim that
  // data was found there.
  EXPECT_TRUE(unverified.Lines()[0]["tail_all_fill"].is_null());
  const CliRun text = RunRomtrim({"check", "a.nds"}, dir.path());
  EXPECT_NE(text.out.find("Download Play signature yes"), std::string::npos) << text.out;
}

// A trimmed image keeps no trace of its fill, a GBA image none of its size: a restore
// without a DAT says which it guessed, on its line and in JSON.
TEST(CliRestore, ARestoreWithoutADatSaysWhatItGuessed) {
  ScratchFolder dir;
  // The image ends at its used size, as a trimmed one does. Its header still gives the size to pad
  // to, so only the fill has to be guessed; the GBA image below leaves both open.
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x9000, 0x9000, 0, 9)));
  ASSERT_TRUE(WriteFileBytes(dir / "g.gba", FilledGbaImage(5000, 5000)));
  const std::string fill =
      "the fill is a guess (a trimmed image keeps none): --fill sets it; restore --dat gives the exact dump";
  const std::string both =
      "the fill and the GBA size are guesses (no header field holds them): --fill and --size set them; restore --dat "
      "gives the exact dump";
  const std::string size = "a GBA size is a guess (no header field holds it): --size sets it";
  // Each case gives the options that settle the fill, the size, both or neither, with the note
  // that must remain. An empty note means that nothing was guessed. The dry run must tell its
  // guess as a real run does.
  const struct {
    std::vector<std::string> args;
    std::string note;
    bool fillGuessed;
  } cases[] = {
      {{"a.nds"}, fill, true},
      {{"--fill", "00", "a.nds"}, "", false},
      {{"-n", "a.nds"}, fill, true},
      {{"g.gba"}, both, true},
      {{"--fill", "ff", "g.gba"}, size, false},
      {{"--size", "8KiB", "g.gba"}, fill, true},
      {{"--fill", "ff", "--size", "8KiB", "g.gba"}, "", false},
  };
  for (const auto& c : cases) {
    // The order matters: "--json" is at index 2, where the erase further down removes it to repeat
    // the same restore with text output.
    std::vector<std::string> args = {"restore", "-f", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args.back() + " " + c.args.front());
    // Both outputs are removed before each run, so that none meets what the run before it wrote.
    // Removing a file that is not there is no error, so the case need not say which image it
    // restores.
    std::filesystem::remove(dir / "a_Restored.nds");
    std::filesystem::remove(dir / "g_Restored.gba");
    CliRun run = RunRomtrim(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Json line = run.Lines()[0];
    // value gives "" for a missing key, so a case that guesses nothing passes when the line has no
    // note and no fill at all.
    EXPECT_EQ(line.value("note", ""), c.note);
    EXPECT_EQ(line.value("fill", ""), c.fillGuessed ? "guessed" : "");
    args.erase(args.begin() + 2);  // the text line tells it too
    std::filesystem::remove(dir / "a_Restored.nds");
    std::filesystem::remove(dir / "g_Restored.gba");
    run = RunRomtrim(args, dir.path());
    // For an empty note the text searched for is just "note: ", so such a case demands that no
    // note is printed.
    EXPECT_EQ(run.out.find("note: " + c.note) != std::string::npos, !c.note.empty()) << run.out;
  }
}

// One folder holds an image that can be padded by its header, one that is larger than its header
// allows and one with no size in its header. The refusal of the second sets status 1 but does not
// keep the third from being restored. The later runs build on the files the earlier ones leave
// behind.
TEST(CliRestore, PadsBackToTheCartridgeSizeOrRefuses) {
  ScratchFolder dir;
  const Bytes full = DsImage(0x20000, 0x9000);
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", full));
  // Trimmed in place to 0x9000 bytes, so that the restore below starts from what romtrim itself
  // produces and can be compared with the full dump.
  ASSERT_EQ(RunRomtrim({"trim", "-i", "a.nds"}, dir.path()).status, 0);
  // 0x30000 is 196608 bytes, while the header's capacity is 128 KiB, 131072 bytes. Padding to the
  // capacity would mean cutting the image, so it must be refused.
  ASSERT_TRUE(WriteFileBytes(dir / "big.nds", DsImage(0x30000, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / "g.gba", FilledGbaImage(5000, 5000)));
  CliRun run = RunRomtrim({"restore", "--json", "."}, dir.path());
  EXPECT_EQ(run.status, 1);
  std::vector<Json> lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0]["cloned"].is_boolean()) << lines[0];  // as the scratch folder's file system can
  // Taken out once its type is checked, since its value depends on the machine; the rest of the
  // line can then be compared as a whole.
  lines[0].erase("cloned");
  EXPECT_EQ(lines[0], Json::parse(R"({"path":"./a.nds","kind":"nds","size":36864,"padded":131072,)"
                                  R"("action":"restored","output":"./a_Restored.nds","fill":"guessed",)"
                                  R"("note":"the fill is a guess (a trimmed image keeps none): --fill sets it; )"
                                  R"(restore --dat gives the exact dump"})"));
  EXPECT_EQ(Content(dir / "a_Restored.nds"), full);  // trim and restore give the dump back
  EXPECT_EQ(lines[1]["reason"], "the chip capacity (byte 0x14) is less than the image");
  // The 5000 bytes are padded to 8192, a guess that the note has to admit.
  EXPECT_EQ(lines[2]["padded"], 8192);
  EXPECT_EQ(lines[2]["note"],
            "the fill and the GBA size are guesses (no header field holds them): --fill and --size set them; "
            "restore --dat gives the exact dump");
  EXPECT_EQ(lines[3]["summary"]["restored"], 2);
  EXPECT_EQ(lines[3]["summary"]["failed"], 1);

  // With both values given nothing is guessed and the note is gone. 12 KiB shows that --size is
  // taken as it stands, even when it is no power of two: g.gba grows from 5000 to 12288 bytes.
  run = RunRomtrim({"restore", "-i", "--fill", "00", "--size", "12KiB", "--json", "g.gba"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(run.Lines()[0].contains("note"));
  EXPECT_EQ(Content(dir / "g.gba"), FilledGbaImage(5000, 12 * 1024, 0x00));
  // a_Restored.nds already has the 131072 bytes its header calls for, while a.nds is still cut.
  // Because of -n the second is only announced, and a.nds keeps its 0x9000 bytes even with -i.
  run = RunRomtrim({"restore", "--json", "-n", "-i", "a_Restored.nds", "a.nds"}, dir.path());
  lines = run.Lines();
  EXPECT_EQ(lines[0]["action"], "already full");
  EXPECT_EQ(lines[1]["action"], "would restore");
  EXPECT_EQ(Content(dir / "a.nds"), Head(full, 0x9000));
  // A second restore finds its output up to date; one that differs is in the way.
  run = RunRomtrim({"restore", "--json", "a.nds"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Lines()[0]["action"], "up to date");
  // The output now holds the trimmed bytes, equal to the input but not to the padded result. It
  // therefore counts as different and must not be replaced without -f.
  ASSERT_TRUE(WriteFileBytes(dir / "a_Restored.nds", Head(full, 0x9000)));
  run = RunRomtrim({"restore", "a.nds"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "romtrim: a_Restored.nds: output exists (use -f to replace it)\n");
}

// Inputs keep the order of the command line, and what a folder holds is sorted by name and put in
// that folder's place. The number of jobs must not show in the output.
TEST(CliOrder, FoldersByNameRecursionOnAskAndJobsKeepTheOrder) {
  ScratchFolder dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "sub/deeper").c_str(), 0755), 0);
  // Large images first, so that with four jobs the small ones finish before them.
  const char* const names[] = {"m.nds", "b.gba", "sub/z.nds", "sub/deeper/k.gba", "sub/a.nds", "x.txt", "c.NDS"};
  // The first two files are 4 MiB, matching the capacity set by 5 (128 KiB shifted left by 5), and
  // the others 36 KiB. All hold DS images whatever their names say, as only the paths are
  // compared.
  for (size_t i = 0; i < 7; ++i)
    ASSERT_TRUE(WriteFileBytes(dir / names[i], DsImage(i < 2 ? 4 << 20 : 0x9000, 0x8000, 5, static_cast<uint32_t>(i))));
  // Without -r neither folder is searched deeper, so k.gba is missing. "sub" comes first because
  // it was named first, c.NDS is found despite its capitals, and x.txt is left out as no image
  // name.
  CliRun run = RunRomtrim({"check", "--json", "--no-verify", "sub", "."}, dir.path());
  EXPECT_EQ(Paths(run.Lines()), (Names{"sub/a.nds", "sub/z.nds", "./b.gba", "./c.NDS", "./m.nds"}));
  // Files and subfolders are sorted together: deeper/k.gba stands between a.nds and z.nds, and sub
  // comes after m.nds.
  const Names recursive{"./b.gba", "./c.NDS", "./m.nds", "./sub/a.nds", "./sub/deeper/k.gba", "./sub/z.nds"};
  // "" is the default: as many jobs as cores, as -j 0 is.
  for (const std::string jobs : {"1", "4", "0", ""}) {
    SCOPED_TRACE(jobs);
    Names args{"check", "--json", "-r", "."};
    // Inserted before the last argument, so that the options come ahead of the path ".".
    if (!jobs.empty()) args.insert(args.end() - 1, {"-j", jobs});
    run = RunRomtrim(args, dir.path());
    EXPECT_EQ(Paths(run.Lines()), recursive);
  }
  // Files named directly are not sorted, and x.txt, which a folder search passes over, gets a line
  // of its own when named.
  run = RunRomtrim({"trim", "--json", "-j", "4", "-r", "-n", "m.nds", "sub", "b.gba", "x.txt", "c.NDS"}, dir.path());
  EXPECT_EQ(Paths(run.Lines()),
            (Names{"m.nds", "sub/a.nds", "sub/deeper/k.gba", "sub/z.nds", "b.gba", "x.txt", "c.NDS"}));
  EXPECT_EQ(run.status, 1);  // x.txt was named and skipped
}

// stdout is written image by image in batches while stderr is not buffered: a failure's
// line on stderr must still come after every line of the images before it, and before
// its own. An input named again (the folder, a file, a hard link) is told once, where
// first met, though its claim is made while the workers already read the images.
TEST(CliOrder, AFailureOnStderrFollowsTheLinesBeforeItAndRepeatsAreToldOnce) {
  ScratchFolder dir;
  Names expected;
  for (uint32_t i = 0; i < 120; ++i) {
    char name[32];
    // Three digits with leading zeros make the order by name the order by number, so expected can
    // be filled as the files are written.
    std::snprintf(name, sizeof name, "%03u.nds", i);
    // True for 5, 22, 39, 56, 73, 90 and 107: the 7 failures counted below, which leave 113 of the
    // 120 images to trim.
    const bool bad = i % 17 == 5;  // no DS header: failed, told on stderr
    ASSERT_TRUE(WriteFileBytes(dir / name, bad ? Pattern(0x9000, i) : DsImage(0x9000, 0x4000 + i * 8, 0, i)));
    expected.push_back(name);
  }
  // The link is a second name for the same file. It sorts after all the numbers, so 003.nds is met
  // first and the link is the repeat that must not be told; it is therefore not in expected.
  ASSERT_EQ(link((dir / "003.nds").c_str(), (dir / "zz-same-as-003.nds").c_str()), 0);
  CliStdout merged;
  // Both streams go into one, since two separate captures could not show which line came first.
  merged.stderrToo = true;
  for (const std::string jobs : {"1", "4", "16"}) {
    SCOPED_TRACE(jobs);
    const CliRun run = RunRomtrim({"check", "-j", jobs, ".", "./007.nds", "."}, dir.path(), merged);
    EXPECT_EQ(run.status, 1);
    // Each line's image: "romtrim: ./NAME: ..." on stderr, the first line of an image on
    // stdout ends with ./NAME (or "./NAME: REASON" when refused); indented lines follow.
    Names order;
    std::set<std::string> headed;  // the images whose first line on stdout came
    size_t failures = 0;
    std::string summary;
    for (const std::string& line : run.OutLines()) {
      if (line.rfind("    ", 0) == 0) continue;
      // The summary is the one line without "./", which is how it is told from the image lines.
      const size_t at = line.find("./");
      if (at == std::string::npos) {
        summary = line;
        continue;
      }
      // The search for the colon starts at the "./", past the one in "romtrim: ". For "romtrim:
      // ./005.nds: not a DS image" the path starts at 9 and the colon is at 18, so 7 characters
      // from 11 give 005.nds. Without a colon the name runs to the end of the line.
      const std::string name = line.substr(
          at + 2, line.find(':', at) == std::string::npos ? std::string::npos : line.find(':', at) - at - 2);
      if (line.rfind("romtrim: ", 0) == 0) {
        ++failures;
        EXPECT_EQ(headed.count(name), 0u) << "a failure told after its own lines: " << line;
      } else {
        // insert reports false when the name is already there, which catches a repeated input that
        // was printed again.
        EXPECT_TRUE(headed.insert(name).second) << "an image told twice: " << line;
      }
      // Neighbouring lines of one image count once, so a failure on stderr and its refused line on
      // stdout make one entry. If another image came between them, the name would appear twice and
      // the comparison with expected would fail.
      if (order.empty() || order.back() != name) order.push_back(name);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(failures, 7u);
    EXPECT_EQ(summary.rfind("120 images (113 would trim, 7 failed)", 0), 0u) << summary;
  }
}

// The cases range from no command at all to values just out of range, such as 65 jobs where 64 is
// the most. Nothing may reach stdout, so a program reading it gets no usage text as data.
TEST(CliUsage, AUsageErrorIsOneLineThenTheUsageAndStatusTwo) {
  ScratchFolder dir;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"shrink", "."},
      {"trim"},
      {"trim", "--bogus", "."},
      {"trim", "-i", "-o", "out", "."},
      {"trim", "-j", "65", "."},
      {"check", "-i", "."},
      {"restore", "--fill", "aa", "."},
      {"restore", "--size", "0", "."},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    SCOPED_TRACE(joined);
    const CliRun run = RunRomtrim(args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("romtrim: ", 0), 0u) << run.err;
    const size_t firstLine = run.err.find('\n');
    // The 15 characters are the length of "usage: romtrim ". Were there no newline, npos + 1 would
    // wrap to 0 and the comparison would fail on the error line itself instead of throwing.
    EXPECT_EQ(run.err.compare(firstLine + 1, 15, "usage: romtrim "), 0) << run.err;
  }
}

// The first line is compared whole and the second only by its beginning. A known command gets its
// own usage, even when the error is in an option's value; without one the usage starts at trim.
// "compress" is too far from every command to get a suggestion.
TEST(CliUsage, AMistypedCommandNamesTheNearestAndAUsageErrorItsOwnCommand) {
  ScratchFolder dir;
  struct Case {
    Names args;
    const char* firstLine;
    const char* usage;  // the second line begins so
  };
  const std::vector<Case> cases = {
      {{"trimm", "x"}, "romtrim: unknown command 'trimm' (did you mean 'trim'?)", "usage: romtrim trim "},
      {{"chekc", "x"}, "romtrim: unknown command 'chekc' (did you mean 'check'?)", "usage: romtrim trim "},
      {{"restor"}, "romtrim: unknown command 'restor' (did you mean 'restore'?)", "usage: romtrim trim "},
      {{"compress", "x"}, "romtrim: unknown command 'compress'", "usage: romtrim trim "},
      {{"help", "trimm"}, "romtrim: unknown command 'trimm' (did you mean 'trim'?)", "usage: romtrim trim "},
      {{"verify", "x.nds"}, "romtrim: no --dat given", "usage: romtrim verify "},
      {{"check"}, "romtrim: no PATH given", "usage: romtrim check "},
      {{"restore", "--fill", "aa", "."}, "romtrim: --fill: aa is not ff or 00", "usage: romtrim restore "},
      {{"trim", "--reflink", "x", "."}, "romtrim: --reflink: x is not auto, always or never", "usage: romtrim trim "},
      {{"trim", "-j", "x", "."}, "romtrim: --jobs: x is not a number from 0 to 64", "usage: romtrim trim "},
      {{"trim", "--bogus", "."}, "romtrim: unknown option: --bogus", "usage: romtrim trim "},
      {{"--json", "check", "."},
       "romtrim: unknown option: --json (a command's options follow it)",
       "usage: romtrim trim "},
      {{"trim", "-j", "1", "-j", "2", "."}, "romtrim: --jobs is given 2 times (at most 1)", "usage: romtrim trim "},
      {{"check", "--json=x", "."}, "romtrim: --json: x is no value it takes", "usage: romtrim check "},
      {{"check", "-o", "out", "."}, "romtrim: unknown option: -o", "usage: romtrim check "},
      {{"trim", "-o"}, "romtrim: --output needs its DIR", "usage: romtrim trim "},
      {{"restore", "-i", "-o", "out", "."},
       "romtrim: --in-place and --output: one or the other",
       "usage: romtrim restore "},
      {{"trim", "--progress", "--no-progress", "."},
       "romtrim: --progress and --no-progress: one or the other",
       "usage: romtrim trim "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const CliRun run = RunRomtrim(c.args, dir.path());
    EXPECT_EQ(run.status, 2);
    const size_t end = run.err.find('\n');
    EXPECT_EQ(run.err.substr(0, end), c.firstLine);
    EXPECT_EQ(run.err.compare(end + 1, std::strlen(c.usage), c.usage), 0) << run.err;
  }
}

TEST(CliUsage, HelpCommandIsItsHelpVIsVersionAndEachHelpEndsWithTheExitStatus) {
  ScratchFolder dir;
  // The empty string stands for no command, so the general help goes through the same checks as
  // the four commands' own.
  for (const char* command : {"", "trim", "check", "restore", "verify"}) {
    SCOPED_TRACE(command);
    const Names help = *command ? Names{command, "--help"} : Names{"--help"};
    const CliRun asked = RunRomtrim(*command ? Names{"help", command} : Names{"help"}, dir.path());
    const CliRun run = RunRomtrim(help, dir.path());
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.out, run.out);
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Exit status: 0 ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(", 2 usage error, 130/143 stopped"), std::string::npos) << lines.back();
  }
  const CliRun version = RunRomtrim({"--version"}, dir.path());
  EXPECT_EQ(RunRomtrim({"-V"}, dir.path()).out, version.out);
}

// The limits are 24 lines, the height of a classic terminal, and 120 characters a line. A new
// option that lengthens a help text can break this test.
TEST(CliUsage, HelpFitsAScreenAndVersionNamesTheProgram) {
  ScratchFolder dir;
  for (const char* command : {"", "trim", "check", "restore", "verify"}) {
    SCOPED_TRACE(command);
    const CliRun run = RunRomtrim(*command ? std::vector<std::string>{command, "--help"} : Names{"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_LE(lines.size(), 24u) << run.out;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 120u) << line;
  }
  const CliRun version = RunRomtrim({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("romtrim ", 0), 0u) << version.out;
}

// The redraws (a carriage return, then the bar) on a terminal.
std::vector<std::string> Redraws(const std::string& out) {
  // A wipe is a carriage return followed by spaces, so asking for "[" as well picks out only the
  // bars. Each one ends before the next carriage return or newline, or at the end of the output if
  // neither follows.
  std::vector<std::string> draws;
  for (size_t at = out.find("\r["); at != std::string::npos; at = out.find("\r[", at + 1))
    draws.push_back(out.substr(at + 1, out.find_first_of("\r\n", at + 1) - at - 1));
  return draws;
}

// Measures elapsed time on a clock that cannot be set back. The progress tests derive their limits
// from it, so a slow machine raises the number of draws allowed.
double SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CliProgress, OnATerminalBytesOfAllRateTimeLeftAndTheImageAtMostTenTimesASecond) {
  if (const std::string why = NoTerminal(); !why.empty()) GTEST_SKIP() << why;
  ScratchFolder dir;
  // 400 images of 128 KiB are 51200 KiB, the "50.0 MiB" that the pattern below expects as the
  // total.
  const int images = 400;
  for (int i = 0; i < images; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "game%03d.nds", i);
    ASSERT_TRUE(WriteFileBytes(dir / name, DsImage(0x20000, 0x9000, 0, static_cast<uint32_t>(i))));
  }
  CliRun run;
  const double seconds = SecondsOf([&] { run = RunRomtrimOnTerminal({"check", "-j", "2", "."}, dir.path()); });
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> draws = Redraws(run.out);
  ASSERT_FALSE(draws.empty()) << run.out;
  // Never two redraws within 100 ms: a loaded machine only makes the run longer.
  EXPECT_LE(draws.size(), static_cast<size_t>(seconds * 10) + 2) << seconds << " s";
  // The rate and the time left may each be "-" while there is nothing to measure them by, and the
  // image name may be absent. Trailing spaces are allowed, but remains of a longer bar drawn
  // before are not, since the whole text has to match.
  const std::regex line(
      R"(\[[#.]{10}\] \d+/400  [0-9.]+ (B|KiB|MiB) of 50\.0 MiB  (-|[0-9.]+ (B|KiB|MiB|GiB)/s)  (-|\d+:\d\d) left)"
      R"((  game\d{3}\.nds)? *)");
  for (const std::string& draw : draws) EXPECT_TRUE(std::regex_match(draw, line)) << "[" << draw << "]";
  // Each image line is printed on a wiped line, never after the bar.
  EXPECT_NE(run.out.find("\r" + std::string(10, ' ')), std::string::npos);
  EXPECT_EQ(run.out.find("left  game000.nds  already"), std::string::npos);
}

// --progress asks for progress outright, so it works without a terminal and even with -q. The
// lines go to stderr without carriage returns, which would make a log unreadable.
TEST(CliProgress, ProgressDrawsOffATerminalAsPlainLinesAndNoProgressNever) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
  ASSERT_TRUE(WriteFileBytes(dir / "b.nds", DsImage(0x20000, 0x9000)));
  for (const Names& args : {Names{"check", "--progress", "."}, Names{"check", "-q", "--progress", "."}}) {
    CliRun run;
    const double seconds = SecondsOf([&] { run = RunRomtrim(args, dir.path()); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    size_t count = 0;
    std::istringstream err(run.err);
    // Rate and time left are optional here: where the bar shows "-", a plain line leaves the part
    // out, as the search for " -" below confirms. The total is two images of 128 KiB, 256.0 KiB.
    const std::regex plain(
        R"(romtrim: \d/2 images, [0-9.]+ KiB of 256\.0 KiB(, [0-9.]+ \S+/s)?(, \d+:\d\d left)?(: .*)?)");
    std::string last;
    for (std::string text; std::getline(err, text); ++count) {
      EXPECT_TRUE(std::regex_match(text, plain)) << text;
      EXPECT_EQ(text.find(" -"), std::string::npos) << "nothing unmeasured is shown: " << text;
      last = text;
    }
    EXPECT_GE(count, 1u) << run.err;
    // A line a second, and the last one: the run's end is always told.
    EXPECT_LE(count, static_cast<size_t>(seconds) + 2) << run.err;
    EXPECT_EQ(last.rfind("romtrim: 2/2 images, 256.0 KiB of 256.0 KiB", 0), 0u) << run.err;
    // At 2/2 there is no time left to tell, so the last line must drop that part.
    EXPECT_EQ(last.find(" left"), std::string::npos) << last;
  }
  EXPECT_EQ(RunRomtrim({"check", "--no-progress", "."}, dir.path()).err, "");
  // The skip ends the test here, so it comes after the checks that need no terminal; those still
  // run on a machine without one.
  if (const std::string why = NoTerminal(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(Redraws(RunRomtrimOnTerminal({"check", "--no-progress", "."}, dir.path()).out).size(), 0u);
}

// With neither --progress nor --no-progress the terminal decides: no terminal means an empty
// stderr, a terminal means a bar, and -q turns that bar off.
TEST(CliProgress, ABarOnlyOnATerminalAndNotWhenQuiet) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteFileBytes(dir / "a.nds", DsImage(0x20000, 0x9000)));
  EXPECT_EQ(RunRomtrim({"check", "a.nds"}, dir.path()).err, "");
  if (const std::string why = NoTerminal(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_NE(RunRomtrimOnTerminal({"check", "a.nds"}, dir.path()).out.find("] 1/1"), std::string::npos);
  EXPECT_EQ(RunRomtrimOnTerminal({"check", "-q", "a.nds"}, dir.path()).out.find("] 1/1"), std::string::npos);
}

}  // namespace
